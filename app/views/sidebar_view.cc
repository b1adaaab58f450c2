/*
 * Feeds a GTK list with rows computed from the model. Change signals lead to one idle callback,
 * which computes the full set of rows anew, compares it with rows_, the set of the last rebuild,
 * and splices the differences into store_; the list's factory then binds the new items to row
 * widgets. Activating a row leaves the list alone and hands the row and the model to SideRowView.
 * The rename draft is shared with the row widgets, so it does not depend on which widget shows the
 * row.
 */
#include "views/sidebar_view.h"

#include <gtkmm/accelerator.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/noselection.h>
#include <gtkmm/root.h>
#include <gtkmm/settings.h>
#include <gtkmm/signallistitemfactory.h>

#include "model/app_model.h"
#include "model/l10n.h"
#include "views/accessible.h"
#include "views/account_footer.h"
#include "views/side_row_view.h"

namespace tvn {

// One row of the list model.
class SidebarView::Item : public Glib::Object {
 public:
  static Glib::RefPtr<Item> create(const SidebarRow& row) {
    // The new object comes with one reference, which the RefPtr takes over without adding another.
    return Glib::make_refptr_for_instance(new Item(row));
  }
  // A copy, so later model changes do not reach it; a row that differs comes in as a new Item.
  SidebarRow row;

 protected:
  explicit Item(const SidebarRow& r) : Glib::ObjectBase(typeid(Item)), row(r) {}
};

SidebarView::SidebarView(AppModel& model) : Gtk::Box(Gtk::Orientation::VERTICAL), model_(model) {
  add_css_class("tvn-sidebar-view");

  // The search button opens the command palette.
  auto* face = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  auto* glass = Gtk::make_managed<Gtk::Image>();
  glass->set_from_icon_name("system-search-symbolic");
  auto* words = Gtk::make_managed<Gtk::Label>(t("app.nav.search"));
  words->set_hexpand(true);
  words->set_xalign(0);
  auto* keys = Gtk::make_managed<Gtk::Label>(
      Gtk::Accelerator::get_label(GDK_KEY_k, Gdk::ModifierType::CONTROL_MASK));
  keys->add_css_class("tvn-search-keys");
  face->append(*glass);
  face->append(*words);
  face->append(*keys);
  search_.set_child(*face);
  search_.set_has_frame(false);
  search_.add_css_class("tvn-search-button");
  search_.add_css_class("tvn-secondary");
  accessible::label(search_, t("app.nav.search"));
  search_.signal_clicked().connect([this] { model_.navigation.showPalette = true; });
  append(search_);

  store_ = Gio::ListStore<Glib::Object>::create();
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    // Runs once per widget the list makes, not per row: the widget is reused for other rows, so
    // whatever belongs to one row is set in the bind handler.
    item->set_child(*Gtk::make_managed<SideRowView>(model_, rename_));
  });
  factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto row = std::dynamic_pointer_cast<Item>(item->get_item());
    auto* view = dynamic_cast<SideRowView*>(item->get_child());
    if (!row || !view) return;
    view->bind(row->row);
    // A drop row cannot be activated, so a click or Enter on it never reaches the activate handler
    // below.
    item->set_activatable(row->row.kind != SidebarRow::Kind::drop);
  });
  list_.set_factory(factory);
  // GTK tracks no selection here; the selected look travels in row.selected, which rebuildNow
  // sets.
  list_.set_model(Gtk::NoSelection::create(store_));
  list_.set_single_click_activate(true);
  list_.add_css_class("tvn-side-list");
  accessible::label(list_, t("app.nav.drafts"));
  list_.signal_activate().connect([this](guint position) {
    auto row = std::dynamic_pointer_cast<Item>(store_->get_item(position));
    if (!row) return;
    SideRowView::activate(model_, row->row);
  });
  // The Menu key and Shift+F10 open the focused row's menu, as a right click does.
  auto menuKeys = Gtk::EventControllerKey::create();
  menuKeys->signal_key_pressed().connect(
      [this](guint key, guint, Gdk::ModifierType state) {
        // Keeps just the four modifiers that matter, so Caps Lock or Num Lock does not stop the
        // shortcut, while Ctrl+Shift+F10 still fails the exact comparison.
        const auto held = state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK |
                                   Gdk::ModifierType::ALT_MASK | Gdk::ModifierType::SUPER_MASK);
        const bool menuKey = key == GDK_KEY_Menu && held == Gdk::ModifierType(0);
        const bool shiftF10 = key == GDK_KEY_F10 && held == Gdk::ModifierType::SHIFT_MASK;
        if (!menuKey && !shiftF10) return false;
        auto* row = focusedRow();
        // With no focused row, or when showMenu gives false, the key counts as unhandled and goes
        // on to other handlers.
        return row && row->showMenu();
      },
      false);
  list_.add_controller(menuKeys);
  scroller_.set_child(list_);
  scroller_.set_vexpand(true);
  scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  append(scroller_);
  footer_.add_css_class("tvn-sidebar-footer");
  footer_.append(*Gtk::make_managed<AccountFooter>(model_));
  append(footer_);

  auto& library = model_.library;
  auto& nav = model_.navigation;
  auto later = [this] { scheduleRebuild(); };
  // All of these share one handler, so a model change that raises several signals still ends in a
  // single rebuild.
  for (auto* signal : {&library.docs.changed(), &library.folders.changed(),
                       &library.closedGroups.changed(), &library.closedFolders.changed(),
                       &library.renamingFolder.changed(), &library.dragging.changed(),
                       &nav.route.changed(), &nav.currentUid.changed(), &nav.liveTitle.changed()})
    watching_.push_back(signal->connect(later));

  // Each rename starts afresh. The rows are rebound for it even when the list has not been
  // rebuilt since the last one ended.
  watching_.push_back(library.renamingFolder.changed().connect([this] {
    const auto& renaming = model_.library.renamingFolder();
    // A signal for the folder already being renamed keeps the draft as it is.
    if (renaming && *renaming == rename_->uid) return;
    *rename_ = RenameDraft{};
    if (renaming) {
      rename_->uid = *renaming;
      rename_->focused = true;
    }
    for (auto& row : rows_) row.renaming = false;
  }));

  auto settings = Gtk::Settings::get_default();
  if (settings)
    watching_.push_back(
        settings->property_gtk_xft_dpi().signal_changed().connect([this] { followMetrics(); }));
  followMetrics();
  rebuildNow();
}

// The handlers capture this, and the model, the settings and the main loop can outlive the view,
// so the queued rebuild and each watched signal are cut here.
SidebarView::~SidebarView() {
  pending_.disconnect();
  for (auto& c : watching_) c.disconnect();
}

void SidebarView::scheduleRebuild() {
  // A rebuild already queued will read the model as it is when it runs, so it covers this change
  // too.
  if (pending_.connected()) return;
  // Before the next frame's layout, so that a frame never shows the rows of a state the
  // model has left, and never starved by a run of busy frames (a spinner, a loading page).
  pending_ = Glib::signal_idle().connect(
      [this] {
        rebuildNow();
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

void SidebarView::rebuildNow() {
  // Drops a queued rebuild that this one makes needless. It comes first so that a change signalled
  // during the splices below can queue a further rebuild.
  pending_.disconnect();
  auto rows = sidebarRows(sidebarInput(model_));
  const SidebarSel selected = sidebarSelection(model_);
  // Set before the comparison, so a new route counts as a difference: going from one draft to
  // another, each listed once, replaces the row that loses the mark and the row that gains it.
  for (auto& row : rows)
    row.selected = (row.kind == SidebarRow::Kind::nav || row.kind == SidebarRow::Kind::doc) &&
                   row.sel == selected;
  // Rows rebound now may take a rename field away from under the keyboard focus; that is
  // not the user leaving it.
  rename_->rebuilding = true;
  // The caret position is read before the splices, which may take the field away, and only if the
  // focused row belongs to the rename the draft describes.
  if (auto* row = focusedRow(); row && row->row().renaming && row->row().uid == rename_->uid)
    rename_->position = row->renameField().get_position();
  // Each edit takes out `removed` rows at `at` and puts in `count` new ones starting at `from`: at
  // 3, removed 1, from 3, count 1 replaces the fourth row. The edits are applied in turn, so each
  // `at` must fit the store as the edits before it left it.
  for (const auto& edit : listSplices(rows_, rows)) {
    std::vector<Glib::RefPtr<Glib::Object>> added;
    added.reserve(edit.count);
    for (size_t i = edit.from; i < edit.from + edit.count; ++i)
      added.push_back(Item::create(rows[i]));
    store_->splice(static_cast<guint>(edit.at), static_cast<guint>(edit.removed), added);
  }
  rename_->rebuilding = false;
  // Replaced last, since the comparison needs the old rows and the new items are copied from the
  // new ones.
  rows_ = std::move(rows);
}

SideRowView* SidebarView::focusedRow() {
  // There is no root while the view is outside a window; focus is then null and the result is
  // null.
  auto* root = get_root();
  Gtk::Widget* focus = root ? root->get_focus() : nullptr;
  // The list focuses the row's item widget, which holds the row; or the focus is inside it.
  if (focus && focus != &list_)
    if (auto* row = dynamic_cast<SideRowView*>(focus->get_first_child())) return row;
  // Climbs from, say, a field within a row to the row itself. Focus elsewhere in the window climbs
  // to the top without meeting a row and gives null.
  for (auto* at = focus; at && at != &list_; at = at->get_parent())
    if (auto* row = dynamic_cast<SideRowView*>(at)) return row;
  return nullptr;
}

// The desktop's text scaling picks the row sizes; the stylesheet holds each size's rules.
void SidebarView::followMetrics() {
  double factor = 1;
  if (auto settings = Gtk::Settings::get_default()) {
    const int dpi = settings->property_gtk_xft_dpi().get_value();
    // The setting counts 1024ths of a dot per inch, with 96 dpi as unscaled: 98304 gives 1, 122880
    // gives 1.25. A value of zero or below means it is not set and leaves the factor at 1.
    if (dpi > 0) factor = dpi / (96.0 * 1024);
  }
  // This runs again whenever the text scale changes, so the former size class must go or two sizes
  // would apply at once.
  for (const char* size : {"tvn-side-small", "tvn-side-medium", "tvn-side-large"})
    remove_css_class(size);
  switch (SideMetrics::forScale(factor)) {
    case SideMetrics::Size::small:
      add_css_class("tvn-side-small");
      break;
    case SideMetrics::Size::medium:
      add_css_class("tvn-side-medium");
      break;
    case SideMetrics::Size::large:
      add_css_class("tvn-side-large");
      break;
  }
}

}  // namespace tvn
