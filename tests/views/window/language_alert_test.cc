#include "views/window/language_alert.h"

#include <gtest/gtest.h>

#include <gtkmm/messagedialog.h>

#include "../../gui/gui_support.h"

namespace tvn {
namespace {

// The message dialog the alert put on screen, or null.
Gtk::MessageDialog* shownDialog() {
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    auto* dialog = dynamic_cast<Gtk::MessageDialog*>(window);
    if (dialog && dialog->get_visible()) return dialog;
  }
  return nullptr;
}

TEST(LanguageAlert, OnlyTheConfirmingButtonGoesOn) {
  const Question question{"Reopen Tavrin in Español?", "Drafts are saved first.", "Reopen",
                          "Cancel"};
  struct Case {
    const char* name;
    int response;
    int confirmations;
  };
  const Case cases[] = {
      {"confirm", GTK_RESPONSE_ACCEPT, 1},
      {"cancel", GTK_RESPONSE_CANCEL, 0},
      {"closed", GTK_RESPONSE_DELETE_EVENT, 0},
  };
  Gtk::Window over;
  over.present();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int confirmations = 0;
    LanguageAlert::ask(&over, question, [&] { ++confirmations; });
    Gtk::MessageDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->get_modal());
    EXPECT_EQ(dialog->get_transient_for(), &over);
    EXPECT_EQ(dialog->property_text().get_value().raw(), question.message);
    EXPECT_EQ(dialog->property_secondary_text().get_value().raw(), question.detail);
    dialog->response(c.response);
    EXPECT_EQ(confirmations, c.confirmations);
    test::runUntil([] { return shownDialog() == nullptr; }, 2000);
    EXPECT_EQ(shownDialog(), nullptr);
  }
}

}  // namespace
}  // namespace tvn
