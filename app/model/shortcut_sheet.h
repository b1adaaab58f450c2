// What the shortcut sheet lists and how it closes, without the widgets. The sheet shows the
// command table's "keys" surface, in which "-" entries divide the commands into groups.
#pragma once

#include <string>
#include <vector>

#include "model/command_table.h"

namespace tvn {

class AppModel;

// The groups of the keys list: split at every "-", ids the table does not know skipped, and
// empty groups dropped (so leading, trailing or repeated separators make no group).
std::vector<std::vector<const Cmd*>> shortcutGroups(const std::vector<std::string>& keys,
                                                    const CommandTable& table);

// Hides the sheet; on a draft the keyboard goes back to the editor, elsewhere it is left be.
void closeShortcuts(AppModel& model);

}  // namespace tvn
