// The main window as the application makes it, with the real model, the real web view and
// the stand-in editor page, for tests on a private home (the caller's TempHome).
#pragma once

#include <memory>

#include <giomm/menumodel.h>
#include <gtest/gtest.h>

#include "../common/stand_in_service.h"
#include "account/account_info.h"
#include "editor/editor_host.h"
#include "model/app_model.h"
#include "views/window/main_window.h"
#include "views/window/web_view_host.h"

namespace tvn::test {

struct ShownMainWindow {
  // Notices stay until the test acts on them.
  explicit ShownMainWindow(Glib::RefPtr<Gio::MenuModel> menu = {});
  ~ShownMainWindow();

  // Presents the window and waits until the page has reported "loaded" and the window is
  // mapped; says which did not happen. Use it as ASSERT_TRUE(shown.present()).
  ::testing::AssertionResult present();

  // Signs in with a device token made by the service, kept as the sign-in keeps it (in a
  // fake keyring, which the caller puts back), with this name and device name.
  AccountInfo signIn(testing::StandInService& service, const std::string& name = "Ann",
                     const std::string& device = "This laptop");

  EditorHost* host = nullptr;  // made with the model, which points it at its editor
  std::unique_ptr<AppModel> model;
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<WebViewHost> holder;
};

}  // namespace tvn::test
