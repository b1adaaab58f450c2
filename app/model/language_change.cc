// The interface language chosen anew: the question, the editor's place kept for the next
// start, the picture of the editor for the launch, and the new process.
#include "model/language_change.h"

#include "base/diag.h"
#include "model/app_language.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "platform/defaults.h"
#include "platform/process_restart.h"

namespace tvn {
void Preferences::chooseLanguage(std::optional<std::string> code) {
  if (code == AppLanguage::choice()) return;
  Question question{t("mac.lang.confirm",
                      {{"app", t("brand.name")},
                       {"language", AppLanguage::name(code ? *code : AppLanguage::system())}}),
                    t("mac.lang.confirm_body"), t("mac.lang.reopen"), t("app.action.cancel")};
  if (!app_.ask) return;
  app_.ask(question, [this, code] { reopen(code).detach(); });
}

Task<void> Preferences::reopen(std::optional<std::string> code) {
  if (app_.navigation.route() == Route::doc && app_.session.editor) {
    if (auto place = co_await app_.session.editor->place()) Defaults::setJson("resume", *place);
  }
  if (app_.session.editor) co_await app_.session.editor->flush();
  co_await app_.session.takeSnapshot();
  AppLanguage::set(code);
  // The application quits as usual (flushing the page again and saving the launch picture)
  // and only then starts itself again.
  if (app_.relaunch) app_.relaunch();
}

}  // namespace tvn
