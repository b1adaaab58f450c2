#include "scenes.h"

#include <gtk/gtk.h>

#include <set>
#include <string>

#include "base/diag.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "signed_in.h"
#include "views/account_menu.h"
#include "views/main_window.h"
#include "views/palette_view.h"
#include "views/record_view.h"
#include "views/settings_window.h"

namespace tvn::shots {
namespace {

bool showRoute(AppModel& model, Route route) {
  model.navigation.route = route;
  return true;
}

// A window action, activated as its menu item or shortcut would; false when the window
// does not offer it.
bool activate(Gtk::Window& window, const char* action) {
  if (gtk_widget_activate_action(GTK_WIDGET(window.gobj()), action, nullptr)) return true;
  diag(std::string("screenshots: the window has no action ") + action + "; scene skipped");
  return false;
}

void closePopovers(GtkWidget* widget) {
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_POPOVER(child) && gtk_widget_get_visible(child))
      gtk_popover_popdown(GTK_POPOVER(child));
    closePopovers(child);
  }
}

// The application's settings window, once it has been opened (shown or hidden).
SettingsWindow* settingsWindow() {
  SettingsWindow* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* each = toplevels; each && !found; each = each->next)
    found = dynamic_cast<SettingsWindow*>(Glib::wrap(GTK_WINDOW(each->data)));
  g_list_free(toplevels);
  return found;
}

Scene settingsPane(const char* pane) {
  return {std::string("settings-") + pane,
          [pane](AppModel& model, Gtk::Window&) {
            model.navigation.openSettings();
            SettingsWindow* window = settingsWindow();
            if (window) window->showPane(pane);
            return window != nullptr;
          },
          [](Gtk::Window&) -> Gtk::Window* { return settingsWindow(); }};
}

// The statistics page of a signed-in account, on a period.
Scene signedInRecord(const char* name, RecordPeriod period) {
  return {name, [period](AppModel& model, Gtk::Window& window) {
            if (!signIn(model)) return false;
            model.navigation.route = Route::record;
            RecordView* page = nullptr;
            std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& widget) {
              if (!page) page = dynamic_cast<RecordView*>(&widget);
              for (auto* child = widget.get_first_child(); child && !page;
                   child = child->get_next_sibling())
                find(*child);
            };
            find(window);
            if (!page) {
              diag("screenshots: the record route shows no statistics page; scene skipped");
              return false;
            }
            if (period != page->state().period()) page->state().choose(period);
            return true;
          }};
}

// The palette open with a query typed into it.
bool paletteWith(AppModel& model, Gtk::Window& window, const char* query) {
  model.navigation.showPalette = true;
  auto* main = dynamic_cast<MainWindow*>(&window);
  auto* palette = main ? dynamic_cast<PaletteView*>(main->view().palette()) : nullptr;
  if (palette) palette->field().set_text(query);
  return palette != nullptr;
}

// The account menu of a signed-in account on a plan with a limited quota. The usage counts
// as just read, so opening the menu asks the service for nothing.
bool accountMenu(AppModel& model) {
  auto& sync = model.sync;
  sync.account = AccountInfo{"", 1, 1, "Maren Holt", "maren@example.com"};
  sync.planId = "free";
  sync.planName = "Free";
  sync.quota = Json{{"limit", 1500}, {"used", 1126}};
  sync.lastSync = static_cast<double>(g_get_real_time()) / G_USEC_PER_SEC - 300;
  sync.usageAt = AccountSync::monotonicSeconds();
  return AccountMenuView::show(model) != nullptr;
}

}  // namespace

const std::vector<Scene>& scenes() {
  static const std::vector<Scene> table = {
      {"editor", [](AppModel& model, Gtk::Window&) { return showRoute(model, Route::doc); }},
      {"display-options",
       [](AppModel&, Gtk::Window& window) { return activate(window, "win.display-options"); }},
      {"notice-undo",
       [](AppModel& model, Gtk::Window&) {
         model.say(t("library.toast.archived"), std::nullopt, [] {});
         return true;
       }},
      {"drafts", [](AppModel& model, Gtk::Window&) { return showRoute(model, Route::drafts); }},
      {"drafts-chosen",
       [](AppModel& model, Gtk::Window&) {
         // Three drafts of the list chosen: the bulk bar floats over the bottom.
         std::set<std::string> three;
         for (const auto& d : model.library.listedDocs()) {
           if (three.size() == 3) break;
           if (!d.pinned) three.insert(d.uid);
         }
         model.library.chosen = three;
         return showRoute(model, Route::drafts);
       }},
      {"drafts-empty",
       [](AppModel& model, Gtk::Window&) {
         model.library.draftsFilter = DraftsFilter::trash;
         return showRoute(model, Route::drafts);
       }},
      {"log", [](AppModel& model, Gtk::Window&) { return showRoute(model, Route::log); }},
      {"templates",
       [](AppModel& model, Gtk::Window&) { return showRoute(model, Route::templates); }},
      {"record", [](AppModel& model, Gtk::Window&) { return showRoute(model, Route::record); }},
      signedInRecord("record-week", RecordPeriod::week),
      signedInRecord("record-year", RecordPeriod::year),
      {"sidebar-folder-closed",
       [](AppModel& model, Gtk::Window&) {
         if (model.library.folders().empty()) return false;
         model.library.closedFolders = std::set<std::string>{model.library.folders().front().uid};
         return true;
       }},
      {"sidebar-rename",
       [](AppModel& model, Gtk::Window&) {
         if (model.library.folders().empty()) return false;
         model.library.renamingFolder = model.library.folders().back().uid;
         return true;
       }},
      {"shortcuts",
       [](AppModel& model, Gtk::Window&) {
         model.navigation.showShortcuts = true;
         return true;
       }},
      {"feedback",
       [](AppModel& model, Gtk::Window&) {
         model.navigation.feedbackSheet = true;
         return true;
       },
       [](Gtk::Window& main) -> Gtk::Window* {
         auto* window = dynamic_cast<MainWindow*>(&main);
         return window ? window->feedbackSheet() : nullptr;
       }},
      {"palette-query",
       [](AppModel& model, Gtk::Window& window) { return paletteWith(model, window, "review"); }},
      {"account-menu", [](AppModel& model, Gtk::Window&) { return accountMenu(model); }},
      settingsPane("general"),
      settingsPane("account"),
      settingsPane("sync"),
      settingsPane("about"),
  };
  return table;
}

void resetScene(AppModel& model, Gtk::Window& window) {
  closePopovers(GTK_WIDGET(window.gobj()));
  model.notice = std::nullopt;
  model.noticeUndo = nullptr;
  model.navigation.route = Route::doc;
  model.library.renamingFolder = std::nullopt;
  model.library.closedFolders = std::set<std::string>{};
  model.navigation.showShortcuts = false;
  model.navigation.feedbackSheet = false;
  model.navigation.showPalette = false;
  model.sync.account = std::nullopt;
  model.sync.quota = std::nullopt;
  if (SettingsWindow* settings = settingsWindow()) settings->hide();
  model.library.chosen = std::set<std::string>{};
  model.library.draftsFilter = DraftsFilter::all;
  signOut(model);
}

}  // namespace tvn::shots
