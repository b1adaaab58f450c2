/*
 * Builds a window around a real model and its editor page, waits until both are on screen, and
 * signs the model in with a fake keyring. The model comes first because making it sets the host,
 * whose widget is then placed in the window's editor pane. A test calls present() before it relies
 * on the page.
 */
#include "shown_main_window.h"

#include <giomm/menu.h>

#include "account/account.h"
#include "gui_support.h"
#include "platform/keyring_fake.h"
#include "shown_model.h"

namespace tvn::test {

ShownMainWindow::ShownMainWindow(Glib::RefPtr<Gio::MenuModel> menu)
    : model(modelWithEditorHost(host)) {
  model->noticeSecond = std::chrono::milliseconds(60000);
  if (!menu) menu = Gio::Menu::create();
  window = std::make_unique<MainWindow>(*model, menu);
  holder = std::make_unique<WebViewHost>(host->widget());
  window->editorPane().append(*holder);
}

ShownMainWindow::~ShownMainWindow() {
  if (window) window->hide();
  // Takedown runs against the order of making: the holder wraps the editor's widget and the window
  // refers to the model, so the model goes last.
  holder.reset();
  window.reset();
  model.reset();
}

::testing::AssertionResult ShownMainWindow::present() {
  window->present();
  if (!runUntil([&] { return model->navigation.editorShown(); }))
    return ::testing::AssertionFailure() << "the page never reported loaded";
  if (!runUntil([&] { return window->get_mapped(); }))
    return ::testing::AssertionFailure() << "the window was never mapped";
  return ::testing::AssertionSuccess();
}

AccountInfo ShownMainWindow::signIn(testing::StandInService& service, const std::string& name,
                                    const std::string& device) {
  Account::useServer(service.url());
  auto grant = service.issueToken({{"name", name}, {"device_name", device}});
  AccountInfo info{grant.token, grant.device, grant.userId, name, "ann@example.com"};
  Account::useKeyring(std::make_shared<FakeKeyring>(info.toJson()));
  model->sync.account = info;
  return info;
}

}  // namespace tvn::test
