// The editor commands: the pencil, the side panels, the page tools, block formats, renaming,
// saving a version and tidying. Each is a guarded, fire-and-forget call of the editor page;
// the work itself happens in the page. All do nothing unless the window shows a draft.
// Panels, tools and kinds are fixed words of the page contract, so no text from elsewhere
// can reach the page as script.
#include "model/app_model.h"
#include "model/l10n.h"
#include "platform/sound_output.h"

namespace tvn {
namespace {

// Typing goes on in the editor after a command that changes the text.
void keepKeyboard(AppModel& m) {
  if (m.navigation.window) m.navigation.window->focusEditorView();
}

}  // namespace

void Commands::pencil() {
  if (app_.navigation.route() != Route::doc) return;
  if (!app_.sync.account()) return app_.say(t("mac.pencil.account"));
  if (app_.session.editor) app_.session.editor->pencil();
}

void Commands::panel(PagePanel name) {
  if (app_.navigation.route() != Route::doc) return;
  if (!app_.sync.account())
    return app_.say(name == PagePanel::history ? t("mac.history.account")
                                               : t("mac.pencil.account"));
  if (app_.session.editor) app_.session.editor->panel(name);
}

void Commands::page(PageTool tool) {
  if (app_.navigation.route() != Route::doc) return;
  keepKeyboard(app_);
  if (app_.session.editor) app_.session.editor->tool(tool);
}

void Commands::readAloud() {
  if (app_.navigation.route() != Route::doc) return;
  // The engine plays speech into nothing where there is no sound output and reports neither
  // an error nor silence, so the machine is asked first.
  if (!app_.session.reading() && !(soundOutput ? soundOutput() : soundOutputPresent()))
    return app_.say(t("editor.read_aloud_no_sound"));
  page(PageTool::aloud);
}

void Commands::format(BlockKind kind) {
  if (app_.navigation.route() != Route::doc) return;
  keepKeyboard(app_);
  if (app_.session.editor) app_.session.editor->format(kind);
}

void Commands::rename() {
  if (app_.navigation.route() != Route::doc) return;
  keepKeyboard(app_);
  if (app_.session.editor) app_.session.editor->rename();
}

void Commands::saveVersion() {
  if (app_.navigation.route() != Route::doc) return;
  if (app_.session.editor) app_.session.editor->saveVersion();
}

void Commands::tidy() {
  if (app_.navigation.route() != Route::doc || !app_.session.editor) return;
  [](AppModel& m) -> Task<void> {
    bool changed = co_await m.session.editor->tidy();
    m.say(changed ? t("editor.tidy.done") : t("editor.tidy.clean"));
  }(app_)
                         .detach();
}

}  // namespace tvn
