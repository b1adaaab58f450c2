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

// The dialog's button that gives this response.
Gtk::Widget* buttonFor(Gtk::MessageDialog& dialog, int response) {
  GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog.gobj()), response);
  return button ? Glib::wrap(button) : nullptr;
}

TEST(LanguageAlert, OnlyTheConfirmingButtonGoesOn) {
  struct Case {
    const char* name;
    int response;
    int confirmations;
    bool destructive;  // a deletion for good: its confirming button is styled so
  };
  const Case cases[] = {
      {"confirm", GTK_RESPONSE_ACCEPT, 1, false},
      {"cancel", GTK_RESPONSE_CANCEL, 0, false},
      {"closed", GTK_RESPONSE_DELETE_EVENT, 0, false},
      {"confirm for good", GTK_RESPONSE_ACCEPT, 1, true},
  };
  Gtk::Window over;
  over.present();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Question question{"Reopen Tavrin in Español?", "Drafts are saved first.", "Reopen",
                            "Cancel", c.destructive};
    int confirmations = 0;
    LanguageAlert::ask(&over, question, [&] { ++confirmations; });
    Gtk::MessageDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->get_modal());
    EXPECT_EQ(dialog->get_transient_for(), &over);
    EXPECT_EQ(dialog->property_text().get_value().raw(), question.message);
    EXPECT_EQ(dialog->property_secondary_text().get_value().raw(), question.detail);
    Gtk::Widget* confirm = buttonFor(*dialog, GTK_RESPONSE_ACCEPT);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->has_css_class("destructive-action"), c.destructive);
    EXPECT_FALSE(buttonFor(*dialog, GTK_RESPONSE_CANCEL)->has_css_class("destructive-action"));
    dialog->response(c.response);
    EXPECT_EQ(confirmations, c.confirmations);
    test::runUntil([] { return shownDialog() == nullptr; }, 2000);
    EXPECT_EQ(shownDialog(), nullptr);
  }
}

}  // namespace
}  // namespace tvn
