// The menu of actions on one draft, as entries: the sidebar's draft rows and the drafts
// page's rows show it as their context menu, the page also under a row's "more" button.
// What it offers depends on the draft's state and, in the sidebar's pinned group, on its
// place among the pinned drafts. Every entry calls one library operation.
#pragma once

#include <vector>

#include "model/commands_port.h"
#include "model/state_types.h"
#include "store/rows.h"

namespace tvn {

class AppModel;

// `doc` as the row showed it; `sidebar` and `group` say which row the menu belongs to.
std::vector<ActionItem> docMenuItems(AppModel& model, const DocRow& doc, bool sidebar,
                                     const SideGroup& group);

}  // namespace tvn
