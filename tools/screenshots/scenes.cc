/*
 * Builds the table of scenes that the screenshots are taken from, and the reset that undoes them.
 * Each row pairs a picture name with a function that puts the model, and where needed the widgets,
 * into one state; the rows for settings and feedback also say which other window to take. Helpers
 * find widgets by walking the GTK tree, because some states can only be reached through the view
 * itself. Model, store and windows are shared by the scenes, so what one leaves behind is there
 * for the next until resetScene runs. Notes seeded into the store stay even then.
 */
#include "scenes.h"

#include <gtk/gtk.h>

#include <functional>
#include <set>
#include <string>

#include "base/diag.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "pointer.h"
#include "signed_in.h"
#include "store/outbox.h"
#include "views/log/log_view.h"
#include "views/log/note_field.h"
#include "views/palette/palette_view.h"
#include "views/settings/settings_window.h"
#include "views/sidebar/account_menu.h"
#include "views/sidebar/side_row_view.h"
#include "views/statistics/record_view.h"
#include "views/window/main_window.h"

namespace tvn::shots {
namespace {

bool showRoute(AppModel& model, Route route) {
  model.navigation.route = route;
  return true;
}

// A window action, activated as its menu item or shortcut would; false when the window
// does not offer it.
bool activate(Gtk::Window& window, const char* action) {
  // The null format string means that the action takes no parameter. GTK looks the name up from
  // the window's own widget, so the "win." prefix has to be part of it.
  if (gtk_widget_activate_action(GTK_WIDGET(window.gobj()), action, nullptr)) return true;
  diag(std::string("screenshots: the window has no action ") + action + "; scene skipped");
  return false;
}

// Walks the whole tree below the widget, since in GTK 4 a popover is a child of the widget it is
// attached to and not a toplevel. The starting widget itself is not tested.
void closePopovers(GtkWidget* widget) {
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_POPOVER(child) && gtk_widget_get_visible(child))
      gtk_popover_popdown(GTK_POPOVER(child));
    // Goes into a popover as well, so that one opened from inside another is also closed.
    closePopovers(child);
  }
}

// The application's settings window, once it has been opened (shown or hidden).
SettingsWindow* settingsWindow() {
  // The list of toplevels includes hidden windows, which is why resetScene can hide the settings
  // window and a later scene still finds it here.
  SettingsWindow* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* each = toplevels; each && !found; each = each->next)
    found = dynamic_cast<SettingsWindow*>(Glib::wrap(GTK_WINDOW(each->data)));
  // Frees the list alone; the windows in it are not owned by the caller.
  g_list_free(toplevels);
  return found;
}

// Thirty notes over the last four days, three of them threads, with tags, decisions and a
// done note; written once, straight into the store as a sync would bring them.
void seedLogNotes(AppModel& model) {
  // Keeps a second scene from writing the notes again. The 30 is the length of the seeds below:
  // with a shorter list the count might stay under it, and each call would add another set.
  if (model.log.notes().size() >= 30) return;
  struct Seed {
    const char* body;
    int thread;  // 1 to 3: the thread it belongs to (its first note opens it); 0: none
    bool decision = false;
    bool done = false;
  };
  // Oldest first. Thread 1 has six notes, threads 2 and 3 have five each, and fourteen stand
  // alone. The six of thread 1 are also the ones tagged #harbour, which logChip filters by.
  const Seed seeds[] = {
      {"Harbour piece: open with the night shift, not the gulls. #harbour", 1},
      {"Call the harbour master before Friday about the tide tables.", 0},
      {"Maren wants 1,800 words, not 2,500. Cut the history section. #harbour", 1, true},
      {"Lentil soup for twelve: double the cumin next time.", 0},
      {"Chapter 4 needs a map, or at least a list of the islands. #novel", 2},
      {"Ilse counts the islands because her hands are empty. Keep that line. #novel", 2},
      {"Ask Dr Okafor about the second winter of the survey.", 0, false, true},
      {"Decided: the talk ends on the Leeds question, not the notebook story.", 0, true},
      {"Grant report sent. Keep a copy of the budget table. #admin", 0},
      {"The salt pans scene is too long by half. #novel", 2},
      {"Newsletter: readers' questions column, first issue in March.", 3},
      {"Book the venue for the reading: ask about the upstairs room. #admin", 0},
      {"Photos of old shop fronts for the newsletter: ask the library.", 3},
      {"Diesel prices then and now: find the 1985 figure. #harbour", 1},
      {"Waterproofs, two notebooks, the good pen.", 0},
      {"Newsletter map of the walks: three routes, one under five miles.", 3, true},
      {"Storehouse fire: nobody speaks of it; keep it that way until chapter 6. #novel", 2},
      {"Printer wants the files by the 14th.", 0},
      {"Review of The Quiet Year: the middle drifts, say so kindly.", 0},
      {"The closing image of the harbour piece should not be a sunset. #harbour", 1},
      {"Newsletter: a short piece on the allotment water butts?", 3},
      {"Answer the allotment committee by Thursday.", 0},
      {"Chapter 4: the wind is behind them, so no rowing. #novel", 2},
      {"Interview questions: add one on budget.", 0},
      {"Harbour piece: one voice from the night shift, recorded. #harbour", 1},
      {"Reversed: no second draft of the talk before the venue is booked.", 0, true},
      {"Newsletter name: keep \u201cField Notes\u201d for now.", 3},
      {"Weekly review: three chapters of edits done.", 0},
      {"Ask Maren whether the photo credit needs the full name. #harbour", 1},
      {"Start the harbour piece again tomorrow, shorter.", 0},
  };
  const auto now = NotesLog::nowMilliseconds();
  // 345,600,000 ms over 30 notes gives 11,520,000 ms, or 3.2 hours, between one note and the next.
  const std::int64_t step = 4 * 24 * 3600 * 1000LL / 30;  // four days, oldest first
  // Indexed by thread number, so slot 0 stays unused. A fourth thread would need a larger array.
  std::string firstOf[4];
  // A local copy, raised before each write, so that every note gets a higher clock value than the
  // one before it.
  std::int64_t clock = model.clock();
  for (size_t i = 0; i < std::size(seeds); ++i) {
    const Seed& seed = seeds[i];
    const std::string uid = Store::newUid();
    NoteChange change;
    change.body = seed.body;
    if (seed.decision) change.decision = true;
    if (seed.done) change.done = true;
    // Index 25 is the note that begins "Reversed:". It is picked by position, so adding or
    // removing a seed above it means changing this number too.
    if (i == 25) change.reversed = true;
    if (seed.thread) {
      // The first note of a thread only records its uid; later ones point to that uid and not to
      // the note just before them. For thread 1, seed 0 opens it, and seeds 2 and 13 both get the
      // uid of seed 0 as their line.
      if (firstOf[seed.thread].empty())
        firstOf[seed.thread] = uid;
      else
        change.line = firstOf[seed.thread];
    }
    // Seed 0 lands 30 steps back, four days ago, and seed 29 one step back, 3.2 hours ago, so no
    // note is dated now or later. The subtraction is done before the cast and cannot wrap, as i
    // stays below the size.
    const auto at = now - static_cast<std::int64_t>(std::size(seeds) - i) * step;
    model.store->writeNote(uid, change, ++clock, at);
  }
  // The notes went to the store past the log model, which has to read them again before a scene or
  // the guard above can count on them.
  model.log.reload();
}

// The lambda keeps the pointer and not a copy of the text, so the pane name must live as long as
// the table; the string literals passed below do.
Scene settingsPane(const char* pane) {
  return {std::string("settings-") + pane,
          [pane](AppModel& model, Gtk::Window&) {
            model.navigation.openSettings();
            // Looked up only after openSettings, since before the first opening there is no such
            // window to find.
            SettingsWindow* window = settingsWindow();
            if (window) window->showPane(pane);
            return window != nullptr;
          },
          [](Gtk::Window&) -> Gtk::Window* { return settingsWindow(); }};
}

// The statistics page of a signed-in account, on a period.
Scene signedInRecord(const char* name, RecordPeriod period) {
  // The account comes first, so that the page is shown with someone signed in. A failure further
  // on leaves the account and route as they are, for resetScene to take back.
  return {name, [period](AppModel& model, Gtk::Window& window) {
            if (!signIn(model)) return false;
            model.navigation.route = Route::record;
            RecordView* page = nullptr;
            // A std::function, because a plain lambda cannot call itself by name. Once page is set
            // the loops end at every level, so the first match in depth-first order wins.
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
            // The page may already be on this period, in which case there is nothing to choose.
            if (period != page->state().period()) page->state().choose(period);
            return true;
          }};
}

// The palette open with a query typed into it.
bool paletteWith(AppModel& model, Gtk::Window& window, const char* query) {
  // This has to take effect before the lookup below, which expects the window to hold the palette
  // already. If it does not, the scene returns false.
  model.navigation.showPalette = true;
  auto* main = dynamic_cast<MainWindow*>(&window);
  auto* palette = main ? dynamic_cast<PaletteView*>(main->view().palette()) : nullptr;
  if (palette) palette->field().set_text(query);
  return palette != nullptr;
}

// The account menu of a signed-in account on a plan with a limited quota. The usage counts
// as just read, so opening the menu asks the service for nothing.
bool accountMenu(AppModel& model) {
  // The menu is filled from these fields, so they are all set before it is shown. No service is
  // involved, unlike in signedInRecord.
  auto& sync = model.sync;
  sync.account = AccountInfo{"", 1, 1, "Maren Holt", "maren@example.com"};
  sync.planId = "free";
  sync.planName = "Free";
  // Leaves 374 of 1500, so the quota shows as about three quarters used.
  sync.quota = Json{{"limit", 1500}, {"used", 1126}};
  // Microseconds of wall-clock time turned into seconds, less 300: a last sync five minutes ago.
  // The usage time below is on the monotonic clock instead, and the two must not be mixed.
  sync.lastSync = static_cast<double>(g_get_real_time()) / G_USEC_PER_SEC - 300;
  sync.usageAt = AccountSync::monotonicSeconds();
  return AccountMenuView::show(model) != nullptr;
}

// The first widget of a type under a widget, depth first.
template <typename T>
T* findIn(Gtk::Widget& widget, const std::function<bool(T&)>& wanted = {}) {
  // The starting widget counts too, and an empty predicate accepts any T. A T that the predicate
  // turns down is still searched for others below it.
  if (auto* found = dynamic_cast<T*>(&widget); found && (!wanted || wanted(*found))) return found;
  for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
    if (T* found = findIn<T>(*child, wanted)) return found;
  return nullptr;
}

// The sidebar's first draft row on screen; none, said on the log, when it shows no draft.
SideRowView* firstDraftRow(Gtk::Window& window) {
  auto* row = findIn<SideRowView>(window, [](SideRowView& r) {
    // Rows can exist without being on screen; only a mapped one can have a menu opened on it or be
    // seen swiped.
    return r.row().kind == SidebarRow::Kind::doc && r.get_mapped();
  });
  if (!row) diag("screenshots: the sidebar shows no draft; scene skipped");
  return row;
}

// The context menu of the sidebar's first recent draft, opened where a right click on its
// title would open it.
bool sidebarMenu(Gtk::Window& window) {
  auto* row = firstDraftRow(window);
  // A missing row has already been logged by firstDraftRow, so the scene just returns false.
  return row && row->showMenuAt(40);
}

// A draft row swiped to the left, its archive and trash buttons shown.
bool sidebarSwipe(Gtk::Window& window) {
  auto* row = firstDraftRow(window);
  // Negative is to the left, by one and a half button widths. The release must follow the drag,
  // and its result decides whether the scene counts as shown.
  return row && row->swipeBy(-1.5 * RowSwipe::kButtonWidth) && row->swipeReleased();
}

// The log filtered by a tag, with a note being written in the composer.
bool logChip(AppModel& model, Gtk::Window& window) {
  seedLogNotes(model);
  showRoute(model, Route::log);
  auto* log = findIn<LogView>(window);
  if (!log) return false;
  // Changing the state does not redraw the page, hence the refresh after it.
  log->state().addTag("harbour");
  log->refresh();
  if (NoteField* field = log->composerField()) field->setText("Ask about the night shift rota");
  return true;
}

}  // namespace

const std::vector<Scene>& scenes() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  // Where rows run in this order, "log" comes before the scenes that seed notes, and moving it
  // below them would change its picture.
  static const std::vector<Scene> table = {
      {"editor", [](AppModel& model, Gtk::Window&) { return showRoute(model, Route::doc); }},
      {"display-options",
       [](AppModel&, Gtk::Window& window) { return activate(window, "win.display-options"); }},
      {"notice-undo",
       [](AppModel& model, Gtk::Window&) {
         // The undo callback does nothing, so running it would change no draft.
         model.say(t("library.toast.archived"), std::nullopt, [] {});
         return true;
       }},
      {"drafts", [](AppModel& model, Gtk::Window&) { return showRoute(model, Route::drafts); }},
      {"drafts-chosen",
       [](AppModel& model, Gtk::Window&) {
         // Three drafts of the list chosen: the bulk bar floats over the bottom.
         std::set<std::string> three;
         // Pinned drafts are passed over: with A pinned and B to E not, B, C and D are chosen.
         // With fewer than three unpinned drafts the scene still goes ahead with those it finds.
         for (const auto& d : model.library.listedDocs()) {
           if (three.size() == 3) break;
           if (!d.pinned) three.insert(d.uid);
         }
         model.library.chosen = three;
         return showRoute(model, Route::drafts);
       }},
      {"drafts-chosen-pinned",
       [](AppModel& model, Gtk::Window&) {
         // The pinned drafts chosen: the bulk bar offers to unpin them.
         std::set<std::string> pinned;
         for (const auto& d : model.library.pinned()) pinned.insert(d.uid);
         model.library.draftsFilter = DraftsFilter::pinned;
         model.library.chosen = pinned;
         // Without a pinned draft there is nothing to choose, and the scene gives up before
         // changing the route.
         return !pinned.empty() && showRoute(model, Route::drafts);
       }},
      {"drafts-empty",
       [](AppModel& model, Gtk::Window&) {
         // Relies on the trash holding no drafts; the picture is of an empty list only as long as
         // that is true.
         model.library.draftsFilter = DraftsFilter::trash;
         return showRoute(model, Route::drafts);
       }},
      {"log", [](AppModel& model, Gtk::Window&) { return showRoute(model, Route::log); }},
      {"log-notes",
       [](AppModel& model, Gtk::Window&) {
         seedLogNotes(model);
         return showRoute(model, Route::log);
       }},
      {"log-thread",
       [](AppModel& model, Gtk::Window&) {
         seedLogNotes(model);
         const auto threads = NotesLog::matters(model.log.notes());
         // Checked first because begin() of an empty container must not be dereferenced.
         if (threads.empty()) return false;
         model.log.logMatter = threads.begin()->first;
         return showRoute(model, Route::log);
       }},
      {"templates",
       [](AppModel& model, Gtk::Window&) { return showRoute(model, Route::templates); }},
      {"record", [](AppModel& model, Gtk::Window&) { return showRoute(model, Route::record); }},
      signedInRecord("record-week", RecordPeriod::week),
      signedInRecord("record-month", RecordPeriod::month),
      signedInRecord("record-year", RecordPeriod::year),
      {"sidebar-folder-closed",
       [](AppModel& model, Gtk::Window&) {
         // front() on an empty list is undefined, so a library without folders skips the scene.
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
         // The sheet is a window of its own, so the picture is taken of it and not of the main
         // window. The cast gives null for any other kind of window, and then there is no target.
         auto* window = dynamic_cast<MainWindow*>(&main);
         return window ? window->feedbackSheet() : nullptr;
       }},
      {"palette-query",
       [](AppModel& model, Gtk::Window& window) { return paletteWith(model, window, "review"); }},
      {"palette-editor",
       [](AppModel& model, Gtk::Window& window) {
         showRoute(model, Route::doc);
         return paletteWith(model, window, "");
       }},
      {"sidebar-menu", [](AppModel&, Gtk::Window& window) { return sidebarMenu(window); }},
      {"sidebar-swipe", [](AppModel&, Gtk::Window& window) { return sidebarSwipe(window); }},
      {"log-chip", [](AppModel& model, Gtk::Window& window) { return logChip(model, window); }},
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
  // Used as a visitor: the predicate turns every row down, so the search never stops early and
  // closes the swipe on each row it reaches. The null result is ignored.
  findIn<SideRowView>(window, [](SideRowView& r) {
    r.closeSwipe();
    return false;
  });
  model.notice = std::nullopt;
  model.noticeUndo = nullptr;
  model.navigation.route = Route::doc;
  model.log.logMatter = std::nullopt;
  model.library.renamingFolder = std::nullopt;
  model.library.closedFolders = std::set<std::string>{};
  model.navigation.showShortcuts = false;
  model.navigation.feedbackSheet = false;
  model.navigation.showPalette = false;
  model.sync.account = std::nullopt;
  model.sync.quota = std::nullopt;
  model.sync.planId = std::nullopt;
  model.sync.planName = std::nullopt;
  model.sync.lastSync = std::nullopt;
  model.sync.usageAt = std::nullopt;
  // The log page without a tag filter or a note being written.
  if (auto* log = findIn<LogView>(window)) {
    // Replaces the whole page state, which drops the tag filter along with anything else set
    // there; the refresh below then shows it.
    log->state() = LogPageState{};
    if (NoteField* field = log->composerField()) field->setText("");
    log->refresh();
  }
  // Hidden and not destroyed, so settingsWindow still finds it for the next pane.
  if (SettingsWindow* settings = settingsWindow()) settings->hide();
  model.library.chosen = std::set<std::string>{};
  model.library.draftsFilter = DraftsFilter::all;
  signOut(model);
  // Comes last, after the popovers and the settings window are gone, because hiding a window over
  // the pointer can leave the main window with a hover that this then clears.
  movePointerAway(window);
}

}  // namespace tvn::shots
