// The entries of one draft's menu, as plain data: what the sidebar's draft rows and the
// drafts list offer for a draft, chosen by its state (in the trash, pinned, archived, filed)
// and, in the sidebar's pinned group, by its place among the pinned drafts. Each entry calls
// one library operation. The views turn the list into a GTK menu.
#pragma once

#include <vector>

#include "model/commands_port.h"
#include "model/state_types.h"
#include "store/rows.h"

namespace tvn {

class AppModel;

struct DocMenuEntry {
  ActionItem item;
  bool destructive = false;
  std::vector<ActionItem> submenu;  // "Move to Folder": the folders, then remove and new
};

// `doc` is the row as it was when the menu was asked for; `sidebar` and `group` say where
// the menu opens (the drafts list passes false and the recent group).
std::vector<DocMenuEntry> docMenuEntries(AppModel& model, const DocRow& doc, bool sidebar,
                                         const SideGroup& group);

}  // namespace tvn
