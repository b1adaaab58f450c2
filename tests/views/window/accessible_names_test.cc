// What a screen reader says for the main window's controls: every control a user can reach
// carries a name (GTK reads a nameless one by its class, "gtkmm__GtkButton"), the named ones
// say what they do, and pictures that only decorate are left out of the reading.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <string>
#include <string_view>
#include <vector>

#include "../../gui/gui_support.h"
#include "../../gui/main_window_fixture.h"
#include "model/l10n.h"
#include "views/window/main_window.h"
#include "views/window/window_toolbar.h"

namespace tvn {
namespace {

GtkAccessibleRole roleOf(GtkWidget* widget) {
  return gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget));
}

// The name assistive technologies are given: the label property, else the text of the
// widgets that label it (GTK's own buttons and labels set one of the two); empty for none.
std::string nameOf(GtkWidget* widget) {
  auto* accessible = GTK_ACCESSIBLE(widget);
  if (gtk_test_accessible_has_property(accessible, GTK_ACCESSIBLE_PROPERTY_LABEL)) {
    // The check answers with the value it found when that is not the one given.
    char* found = gtk_test_accessible_check_property(accessible, GTK_ACCESSIBLE_PROPERTY_LABEL,
                                                     "\x01");
    std::string name = found ? found : "";
    g_free(found);
    return name;
  }
  if (gtk_test_accessible_has_relation(accessible, GTK_ACCESSIBLE_RELATION_LABELLED_BY)) {
    if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget)))
      return gtk_button_get_label(GTK_BUTTON(widget));
    return "(labelled by another widget)";
  }
  return "";
}

// The roles of what a user acts on or is shown as a picture: each needs a name.
bool needsName(GtkAccessibleRole role) {
  switch (role) {
    case GTK_ACCESSIBLE_ROLE_BUTTON:
    case GTK_ACCESSIBLE_ROLE_CHECKBOX:
    case GTK_ACCESSIBLE_ROLE_SWITCH:
    case GTK_ACCESSIBLE_ROLE_IMG:
    case GTK_ACCESSIBLE_ROLE_LINK:
    case GTK_ACCESSIBLE_ROLE_SEARCH_BOX:
    case GTK_ACCESSIBLE_ROLE_TEXT_BOX:
    case GTK_ACCESSIBLE_ROLE_COMBO_BOX:
    case GTK_ACCESSIBLE_ROLE_SPIN_BUTTON:
      return true;
    default:
      return false;
  }
}

// A widget's place in the tree, by class names, for the failure messages.
std::string pathOf(GtkWidget* widget) {
  std::string path;
  for (GtkWidget* w = widget; w; w = gtk_widget_get_parent(w))
    path = std::string(G_OBJECT_TYPE_NAME(w)) + (path.empty() ? "" : "/" + path);
  return path;
}

// The shown controls under a widget that would be read without a name. A presentation
// picture and everything a hidden widget holds are not read.
void collectNameless(GtkWidget* widget, std::vector<std::string>& out) {
  if (!gtk_widget_get_visible(widget)) return;
  // The web view's insides are WebKit's: the page is read through WebKit's own tree.
  if (std::string_view(G_OBJECT_TYPE_NAME(widget)) == "WebKitWebView") return;
  const GtkAccessibleRole role = roleOf(widget);
  if (role == GTK_ACCESSIBLE_ROLE_PRESENTATION || role == GTK_ACCESSIBLE_ROLE_NONE) return;
  if (needsName(role) && nameOf(widget).empty()) out.push_back(pathOf(widget));
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child))
    collectNameless(child, out);
}

class AccessibleNamesTest : public test::MainWindowFixture {};

TEST_F(AccessibleNamesTest, EveryControlOfTheWindowHasANameAScreenReaderSays) {
  auto& bar = window_->toolbar();
  struct Case {
    const char* what;
    Gtk::Widget& widget;
    std::string name;
  };
  const Case named[] = {
      {"primary menu", bar.primaryButton(), t("mac.menu.main")},
      {"pencil", bar.pencilButton(), t("pencil.name")},
      {"display options", bar.displayButton(), t("editor.display.title")},
      {"focus", bar.focusButton(), t("mac.menu.focus")},
      {"more", bar.moreButton(), t("editor.more")},
  };
  for (const auto& c : named) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(nameOf(c.widget.gobj()), c.name);
  }

  // Every route's page, as the sidebar and the menus open them.
  for (Route route : {Route::doc, Route::drafts, Route::templates, Route::log}) {
    model_->navigation.route = route;
    test::runUntil([] { return !g_main_context_pending(nullptr); }, 2000);
    std::vector<std::string> nameless;
    collectNameless(GTK_WIDGET(window_->gobj()), nameless);
    std::string list;
    for (const auto& each : nameless) list += "\n  " + each;
    EXPECT_TRUE(nameless.empty()) << "read by class name on route " << int(route) << ":" << list;
  }
}

}  // namespace
}  // namespace tvn
