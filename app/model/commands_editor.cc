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
  if (m.session.editor) m.session.editor->call(std::move(expression), Json::object()).detach();
}

// Typing goes on in the editor after a command that changes the text.
void keepKeyboard(AppModel& m) {
  if (m.navigation.window) m.navigation.window->focusEditorView();
}

}  // namespace

void Commands::pencil() {
  if (app_.navigation.route() != Route::doc) return;
  if (!app_.sync.account()) return app_.say(t("mac.pencil.account"));
  firePage(app_, "window.tvnMac.pencil()");
}

void Commands::panel(const std::string& name) {
  if (app_.navigation.route() != Route::doc || !acceptable(name)) return;
  if (!app_.sync.account())
    return app_.say(name == "history" ? t("mac.history.account") : t("mac.pencil.account"));
  firePage(app_, "window.tvnMac.panel('" + name + "')");
}

void Commands::page(const std::string& tool) {
  if (app_.navigation.route() != Route::doc || !acceptable(tool)) return;
  keepKeyboard(app_);
  firePage(app_, "window.tvnMac." + tool + "()");
}

void Commands::format(const std::string& kind) {
  if (app_.navigation.route() != Route::doc || !acceptable(kind)) return;
  keepKeyboard(app_);
  firePage(app_, "window.tvnMac.format('" + kind + "')");
}

void Commands::rename() {
  if (app_.navigation.route() != Route::doc) return;
  keepKeyboard(app_);
  firePage(app_, "window.tvnMac.rename()");
}

void Commands::saveVersion() {
  if (app_.navigation.route() != Route::doc) return;
  firePage(app_, "window.tvnMac.saveVersion()");
}

void Commands::tidy() {
  if (app_.navigation.route() != Route::doc || !app_.session.editor) return;
  [](AppModel& m) -> Task<void> {
    auto answer = co_await m.session.editor->call("window.tvnMac.tidy()", Json::object());
    // Only a plain true means the page changed something; no answer counts as clean.
    bool changed = answer && answer->is_boolean() && answer->get<bool>();
    m.say(changed ? t("editor.tidy.done") : t("editor.tidy.clean"));
  }(app_)
                         .detach();
}

}  // namespace tvn
