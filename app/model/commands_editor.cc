// The editor commands: the pencil, the side panels, the page tools, block formats, renaming,
// saving a version and tidying. Each is a guarded, fire-and-forget call of the editor page;
// the work itself happens in the page. All do nothing unless the window shows a draft.
#include <algorithm>

#include "base/diag.h"
#include "model/app_model.h"
#include "model/l10n.h"

namespace tvn {
namespace {

// Names and kinds are written into page expressions. Only plain words pass, so text from
// anywhere else can never become script in the page.
bool plainWord(const std::string& word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

bool acceptable(const std::string& word) {
  if (plainWord(word)) return true;
  diag("refused editor command argument: " + word);
  return false;
}

void firePage(AppModel& m, std::string expression) {
  if (m.editor) m.editor->call(std::move(expression), Json::object()).detach();
}

// Typing goes on in the editor after a command that changes the text.
void keepKeyboard(AppModel& m) {
  if (m.window) m.window->focusEditorView();
}

}  // namespace

void AppModel::pencil() {
  if (route() != Route::doc) return;
  if (!account()) return say(t("mac.pencil.account"));
  firePage(*this, "window.tvnMac.pencil()");
}

void AppModel::panel(const std::string& name) {
  if (route() != Route::doc || !acceptable(name)) return;
  if (!account())
    return say(name == "history" ? t("mac.history.account") : t("mac.pencil.account"));
  firePage(*this, "window.tvnMac.panel('" + name + "')");
}

void AppModel::page(const std::string& tool) {
  if (route() != Route::doc || !acceptable(tool)) return;
  keepKeyboard(*this);
  firePage(*this, "window.tvnMac." + tool + "()");
}

void AppModel::format(const std::string& kind) {
  if (route() != Route::doc || !acceptable(kind)) return;
  keepKeyboard(*this);
  firePage(*this, "window.tvnMac.format('" + kind + "')");
}

void AppModel::rename() {
  if (route() != Route::doc) return;
  keepKeyboard(*this);
  firePage(*this, "window.tvnMac.rename()");
}

void AppModel::saveVersion() {
  if (route() != Route::doc) return;
  firePage(*this, "window.tvnMac.saveVersion()");
}

void AppModel::tidy() {
  if (route() != Route::doc || !editor) return;
  [](AppModel& m) -> Task<void> {
    auto answer = co_await m.editor->call("window.tvnMac.tidy()", Json::object());
    // Only a plain true means the page changed something; no answer counts as clean.
    bool changed = answer && answer->is_boolean() && answer->get<bool>();
    m.say(changed ? t("editor.tidy.done") : t("editor.tidy.clean"));
  }(*this)
                         .detach();
}

}  // namespace tvn
