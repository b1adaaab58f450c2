/*
 * Resolves the ids of the keys list into groups of commands for the sheet, and hides the sheet,
 * giving focus to the editor where one is open on the document route.
 */
#include "model/shortcut_sheet.h"

#include "model/app_model.h"

namespace tvn {

std::vector<std::vector<const Cmd*>> shortcutGroups(const std::vector<std::string>& keys,
                                                    const CommandTable& table) {
  // Starts with one empty group, because the loop fills groups.back(), which needs a group to
  // exist.
  std::vector<std::vector<const Cmd*>> groups(1);
  for (const auto& id : keys) {
    if (id == "-") {
      if (!groups.back().empty()) groups.emplace_back();
      continue;
    }
    if (const Cmd* command = table.byId(id)) groups.back().push_back(command);
  }
  if (groups.back().empty()) groups.pop_back();
  return groups;
}

void closeShortcuts(AppModel& model) {
  model.navigation.showShortcuts = false;
  if (model.navigation.route() == Route::doc && model.session.editor) model.session.editor->focus();
}

}  // namespace tvn
