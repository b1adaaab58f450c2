#include "views/drafts/drafts_view.h"

#include <algorithm>
#include <chrono>

#include <gdkmm/frameclock.h>
#include <giomm/menu.h>
#include <giomm/simpleaction.h>
#include <glibmm/main.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/image.h>
#include <gtkmm/noselection.h>
#include <gtkmm/root.h>
#include <gtkmm/shortcutcontroller.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/window.h>

#include "model/app_model.h"
#include "model/draft_search.h"
#include "model/l10n.h"
#include "views/shared/accessible.h"
#include "views/shared/doc_menu.h"
#include "views/statistics/record_strip.h"

namespace tvn {
namespace {

double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void setClass(Gtk::Widget& widget, const char* name, bool on) {
  if (on)
    widget.add_css_class(name);
  else
    widget.remove_css_class(name);
}

std::string folderName(const FolderRow& folder) {
  return folder.name.empty() ? t("app.folder.untitled") : folder.name;
}

// A pull-down's face: the label, then a small chevron.
void pullFace(Gtk::MenuButton& button, Gtk::Label& label) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
  label.add_css_class("tvn-secondary");
  row->append(label);
  auto* chevron = Gtk::make_managed<Gtk::Image>();
  accessible::decorative(*chevron);
  chevron->set_from_icon_name("pan-down-symbolic");
  chevron->add_css_class("tvn-tertiary");
  row->append(*chevron);
  button.set_child(*row);
  button.set_has_frame(false);
  button.add_css_class("tvn-pull");
}

// The row a list item shows, inside its column.
DraftsRow* rowIn(Gtk::ListItem& item) {
  auto* column = dynamic_cast<PageColumn*>(item.get_child());
  return column ? dynamic_cast<DraftsRow*>(column->content().get_first_child()) : nullptr;
}

// The first frame of a page lists no more rows than a tall window shows; the list takes the
// rest a few at a time over the next frames, as many as a frame's time for rows allows, so
// that opening the page never waits on rows out of sight and typing into its search never
// waits on a frame full of them. The list keeps up to about 200 rows made whatever it shows;
// past those, more places cost nothing.
constexpr guint kRowsPerStep = 1;
constexpr guint kRowsMade = 220;
// A row's height before any was laid out, and how many rows past the edges count as in sight.
constexpr int kRowGuess = 66;
constexpr guint kMargin = 3;
// Scrollable room under the last row, above which the bulk bar floats.
constexpr int kEndSpace = 110;

const char* sortName(LibrarySort sort) {
  switch (sort) {
    case LibrarySort::updated:
      return "updated";
    case LibrarySort::created:
      return "created";
    case LibrarySort::title:
      return "title";
    case LibrarySort::words:
      return "words";
  }
  return "updated";
}

}  // namespace

DraftsView::DraftsView(AppModel& model)
    : model_(model),
      bulkBar_(model, {.chosenRows = [this] { return chosenRows(); },
                       .cancel = [this] { clearChoice(); },
                       .confirmDelete = [this] { confirmDelete(); }}),
      answers_(
          [this](const Question& question) {
            return DraftSearch::shared().searchUids(*model_.store, question.first,
                                                    question.second, DraftsList::kSearchLimit);
          },
          [this](const Question& question, std::vector<std::string> uids) {
            showFound(question, std::move(uids));
          }),
      budget_(list_, {kRowGuess, kMargin, kRowsPerStep, kRowsMade}) {
  add_css_class("tvn-paper");
  add_css_class("tvn-drafts");
  rowPage_ = {
      .click = [this](const std::string& uid, Gdk::ModifierType held) { click(uid, held); },
      .choose = [this](const std::string& uid, bool range) { choose(uid, range); },
      .hover =
          [this](const std::string& uid, bool inside) {
            const auto before = hover_;
            if (inside)
              hover_ = uid;
            else if (hover_ == uid)
              hover_.reset();
            if (before == hover_) return;
            // Only the rows the pointer left and entered look different.
            for (auto& [row, position] : bound_)
              if (row->uid() == before || row->uid() == hover_) showRow(*row);
          },
      .menu =
          [this](const std::string& uid, Gtk::Widget& at, double x, double) {
            const auto position = positionOf(uid);
            if (!position) return;
            const DocRow doc = *rows_[*position];
            if (x < 0)
              DocMenu::pop(model_, doc, false, SideGroup{}, at);
            else
              DocMenu::popAt(model_, doc, false, SideGroup{}, at, x);
          },
      .deleteForever =
          [this](const std::string& uid) {
            model_.library.chosen = std::set<std::string>{uid};
            confirmDelete();
          },
      .dragItem = [this](const std::string& uid) -> std::optional<RowDragKind> {
        const auto position = positionOf(uid);
        if (!position) return std::nullopt;
        RowDragKind item;
        item.doc = *rows_[*position];
        // The chosen drafts go with a chosen row, in the list's order.
        if (model_.library.chosen().contains(uid)) item.others = DraftsList::uids(chosenRows());
        return item;
      },
  };

  actions_ = Gio::SimpleActionGroup::create();
  auto sort = Gio::SimpleAction::create("sort", Glib::VARIANT_TYPE_STRING,
                                        Glib::Variant<Glib::ustring>::create("updated"));
  sort->signal_activate().connect([this](const Glib::VariantBase& value) {
    const auto name = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
    for (auto s : kLibrarySorts)
      if (name == sortName(s)) setSort(s);
  });
  actions_->add_action(sort);
  auto folder = Gio::SimpleAction::create("folder", Glib::VARIANT_TYPE_STRING,
                                          Glib::Variant<Glib::ustring>::create(""));
  folder->signal_activate().connect([this](const Glib::VariantBase& value) {
    const auto uid = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
    model_.library.draftsFolder =
        uid.empty() ? std::nullopt : std::optional<std::string>(uid.raw());
  });
  actions_->add_action(folder);
  insert_action_group("drafts", actions_);

  buildHeader();
  buildBar();
  note_.set_xalign(0);
  note_.set_wrap(true);
  note_.add_css_class("tvn-drafts-note");
  top_.append(note_);
  top_.set_margin_start(44);
  top_.set_margin_end(44);
  top_.set_margin_top(12);
  top_.set_margin_bottom(12);
  page_box_.append(top_);
  buildList();
  buildEmpty();
  body_.set_vexpand(true);
  page_box_.append(body_);
  set_child(page_box_);

  bulkRevealer_.set_transition_type(Gtk::RevealerTransitionType::CROSSFADE);
  bulkRevealer_.set_transition_duration(120);
  bulkRevealer_.set_halign(Gtk::Align::CENTER);
  bulkRevealer_.set_valign(Gtk::Align::END);
  bulkRevealer_.set_margin_bottom(6);  // with the bar's own 16 for its shadow: 22
  bulkRevealer_.set_child(bulkBar_);
  bulkRevealer_.set_reveal_child(false);
  // A hidden bar takes no clicks from the rows beneath it.
  bulkRevealer_.property_child_revealed().signal_changed().connect(
      [this] { bulkRevealer_.set_can_target(bulkRevealer_.get_reveal_child()); });
  add_overlay(bulkRevealer_);

  // The page's keys reach it from anywhere in the window while it is shown: a click on the
  // sidebar's Drafts row, or a menu, leaves the keyboard where it was, and the sidebar's
  // list would take Control-A for itself. They are the window's first, before the widget
  // with the focus; a text field elsewhere keeps its own.
  auto anywhere = Gtk::ShortcutController::create();
  anywhere->set_scope(Gtk::ShortcutScope::MANAGED);
  anywhere->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  const std::pair<guint, Gdk::ModifierType> pageKeys[] = {
      {GDK_KEY_f, Gdk::ModifierType::CONTROL_MASK},
      {GDK_KEY_a, Gdk::ModifierType::CONTROL_MASK},
      {GDK_KEY_BackSpace, Gdk::ModifierType::CONTROL_MASK},
      {GDK_KEY_Delete, Gdk::ModifierType{}},
      {GDK_KEY_KP_Delete, Gdk::ModifierType{}},
      {GDK_KEY_Escape, Gdk::ModifierType{}}};
  for (const auto& [key, held] : pageKeys)
    anywhere->add_shortcut(Gtk::Shortcut::create(
        Gtk::KeyvalTrigger::create(key, held),
        Gtk::CallbackAction::create(
            [this, key, held](Gtk::Widget&, const Glib::VariantBase&) {
              return !typingElsewhere() && onKey(key, held);
            })));
  add_controller(anywhere);

  // The page takes the keyboard when it comes, unless it is somewhere outside the detail
  // column (the sidebar keeps it).
  signal_map().connect([this] {
    auto* root = get_root();
    auto* focus = root ? root->get_focus() : nullptr;
    auto* detail = get_parent();
    if (!focus || (detail && (focus == detail || focus->is_ancestor(*detail)))) list_.grab_focus();
  });

  reload();
  showChoice();
  connectModel();
}

DraftsView::~DraftsView() {
  for (auto& c : connections_) c.disconnect();
  if (staleTick_) list_.remove_tick_callback(staleTick_);
}

void DraftsView::buildHeader() {
  title_.set_text(t("library.title"));
  title_.add_css_class("tvn-drafts-title");
  count_.add_css_class("tvn-drafts-count");
  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
  titles->append(title_);
  titles->append(count_);
  title_.set_valign(Gtk::Align::BASELINE);
  count_.set_valign(Gtk::Align::BASELINE);
  titles->set_hexpand(true);
  header_.append(*titles);

  searchBox_.add_css_class("tvn-search");
  searchBox_.set_size_request(240, 32);
  searchBox_.set_valign(Gtk::Align::CENTER);
  auto* glass = Gtk::make_managed<Gtk::Image>();
  accessible::decorative(*glass);
  glass->set_from_icon_name("system-search-symbolic");
  glass->add_css_class("tvn-tertiary");
  searchBox_.append(*glass);
  search_.set_placeholder_text(t("library.search"));
  search_.set_hexpand(true);
  accessible::label(search_, t("library.search"));
  searchBox_.append(search_);
  hint_.set_text("Ctrl+F");
  hint_.add_css_class("tvn-search-hint");
  searchBox_.append(hint_);
  clear_.set_icon_name("edit-clear-symbolic");
  clear_.set_has_frame(false);
  clear_.add_css_class("tvn-search-clear");
  clear_.set_tooltip_text(t("app.action.cancel"));
  accessible::label(clear_, t("app.action.cancel"));
  clear_.signal_clicked().connect([this] { search_.set_text(""); });
  searchBox_.append(clear_);
  header_.append(searchBox_);
  header_.set_margin_top(4);
  top_.append(header_);

  // The field's border follows its focus. The window may keep the field as its focus after
  // the page went and tell it of a later move: the page lets go of these in its destructor.
  auto focus = Gtk::EventControllerFocus::create();
  connections_.push_back(
      focus->signal_enter().connect([this] { searchBox_.add_css_class("tvn-focused"); }));
  connections_.push_back(
      focus->signal_leave().connect([this] { searchBox_.remove_css_class("tvn-focused"); }));
  search_.add_controller(focus);
  // The text's notice rather than each edit's: setting the whole text at once is one change,
  // not an emptied field followed by a filled one.
  search_.property_text().signal_changed().connect([this] {
    const std::string text = search_.get_text();
    if (text == page_.query) return;
    page_.query = text;
    clearChoice();
    relist(true);
  });

  recordSlot_.add_css_class("tvn-record-strip-slot");
  recordSlot_.append(*Gtk::make_managed<RecordStrip>(model_));
  top_.append(recordSlot_);
}

void DraftsView::buildBar() {
  const std::pair<DraftsFilter, const char*> filters[] = {
      {DraftsFilter::all, "library.filter.all"},
      {DraftsFilter::pinned, "library.filter.pinned"},
      {DraftsFilter::archived, "library.filter.archived"},
      {DraftsFilter::trash, "library.filter.trash"}};
  for (const auto& [filter, key] : filters) {
    auto tab = std::make_unique<Tab>();
    tab->filter = filter;
    tab->label.set_text(t(key));
    tab->count.add_css_class("tvn-tab-count");
    tab->box.append(tab->label);
    tab->box.append(tab->count);
    tab->button.set_child(tab->box);
    accessible::label(tab->button, t(key));
    tab->button.set_has_frame(false);
    tab->button.add_css_class("tvn-tab");
    tab->button.signal_clicked().connect([this, filter] {
      if (model_.library.draftsFilter() != filter) model_.library.draftsFilter = filter;
    });
    tabs_.append(tab->button);
    tabList_.push_back(std::move(tab));
  }
  bar_.append(tabs_);
  auto* space = Gtk::make_managed<Gtk::Box>();
  space->set_hexpand(true);
  bar_.append(*space);

  emptyTrash_.set_label(t("library.empty_trash"));
  emptyTrash_.set_has_frame(false);
  emptyTrash_.add_css_class("tvn-danger");
  emptyTrash_.add_css_class("tvn-bar-text");
  emptyTrash_.signal_clicked().connect([this] { confirmEmpty(); });
  bar_.append(emptyTrash_);
  pullFace(folderPull_, folderLabel_);
  folderPull_.set_create_popup_func([this] {
    if (!folderPull_.get_menu_model()) folderPull_.set_menu_model(folderModel_);
  });
  bar_.append(folderPull_);
  pullFace(sortPull_, sortLabel_);
  auto sorts = Gio::Menu::create();
  for (auto s : kLibrarySorts) {
    auto item = Gio::MenuItem::create(label(s), "");
    item->set_action_and_target("drafts.sort", Glib::Variant<Glib::ustring>::create(sortName(s)));
    sorts->append_item(item);
  }
  sortPull_.set_menu_model(sorts);
  bar_.append(sortPull_);
  top_.append(bar_);
}

void DraftsView::buildList() {
  auto factory = Gtk::SignalListItemFactory::create();
  // A row is made once and kept: when the list lets go of it, the next place takes it again.
  factory->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    PageColumn* column = nullptr;
    // A list item the list let go of without a teardown (places taken away) leaves its
    // row without a parent: that row is free again too.
    if (spare_.empty())
      for (auto& made : made_)
        if (!made->get_parent()) spare_.push_back(made.get());
    if (!spare_.empty()) {
      column = spare_.back();
      spare_.pop_back();
    } else {
      column = made_.emplace_back(std::make_unique<PageColumn>(kColumn)).get();
      auto* row = Gtk::make_managed<DraftsRow>(model_, rowPage_);
      // The row's circle hangs in the margin before the column's text.
      row->set_margin_end(32);
      column->append(*row);
    }
    item->set_child(*column);
  });
  factory->signal_teardown().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* column = dynamic_cast<PageColumn*>(item->get_child());
    if (!column) return;
    gtk_list_item_set_child(item->gobj(), nullptr);
    spare_.push_back(column);
  });
  factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* row = rowIn(*item);
    const guint position = item->get_position();
    if (!row || position >= rows_.size()) return;
    // Place n shows rows_[n]; out of sight, a little later.
    bound_[row] = position;
    if (settling_) fresh_.push_back(row);
    markEnd(*row, position);
    showOrDefer(*row, position, inSight());
    catchUp();
  });
  factory->signal_unbind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* row = rowIn(*item);
    bound_.erase(row);
    stale_.erase(row);
  });
  // The first rows come when the list is shown, as many as its window can show.
  list_.signal_map().connect([this] { fitSlots(); });
  scroller_.get_vadjustment()->signal_value_changed().connect([this] {
    if (!stale_.empty()) showStale(0);
  });
  list_.set_factory(factory);
  list_.set_model(Gtk::NoSelection::create(slots_.model()));
  list_.add_css_class("tvn-drafts-list");
  // Return on a row, or a double click, does what a plain click does.
  list_.signal_activate().connect([this](guint position) {
    if (position < rows_.size()) click(rows_[position]->uid, Gdk::ModifierType{});
  });
  scroller_.set_child(list_);
  scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller_.set_vexpand(true);
  body_.add(scroller_, "list");
}

void DraftsView::buildEmpty() {
  empty_.add_css_class("tvn-drafts-empty");
  emptyTitle_.add_css_class("tvn-empty-title");
  emptyBody_.add_css_class("tvn-empty-body");
  emptyBody_.set_wrap(true);
  emptyBody_.set_justify(Gtk::Justification::CENTER);
  emptyBody_.set_max_width_chars(48);
  empty_.append(emptyTitle_);
  empty_.append(emptyBody_);
  empty_.set_valign(Gtk::Align::START);
  empty_.set_hexpand(true);
  body_.add(empty_, "empty");
}

void DraftsView::connectModel() {
  Library& library = model_.library;
  connections_.push_back(library.docs.changed().connect([this] {
    foundStale_ = true;  // a draft written, trashed or restored may match or no longer
    showTabs();
    relist();
  }));
  connections_.push_back(library.folders.changed().connect([this] {
    showFolders();
    relist();
  }));
  connections_.push_back(library.draftsFilter.changed().connect([this] {
    clearChoice();
    showTabs();
    relist();
  }));
  connections_.push_back(library.draftsFolder.changed().connect([this] {
    clearChoice();
    showFolders();
    relist();
  }));
  connections_.push_back(library.chosen.changed().connect([this] { showChoice(); }));
}

void DraftsView::reload() {
  showTabs();
  showFolders();
  relist();
}

void DraftsView::relist(bool queryOnly) {
  Library& library = model_.library;
  // A query is searched off the main loop; until its answer comes the list shows the last
  // one's matches (or, before any, no query's list), each among the drafts there are now.
  const std::string q(DraftsList::trimQuery(page_.query));
  const bool amongTrashed = library.draftsFilter() == DraftsFilter::trash;
  const bool answered = found_ && found_->trash == amongTrashed;
  if (q.empty()) {
    answers_.drop();
  } else if (!answered || found_->query != q || foundStale_) {
    foundStale_ = false;
    answers_.want({q, amongTrashed});
  }
  const std::string listedQuery = q.empty() || !answered ? std::string() : found_->query;
  // Only a change of the query keeps what the list was made from.
  if (!queryOnly) lister_.forget();
  if (listedQuery != listed_.query) lister_.forgetMatches();
  listed_ = {listedQuery, page_.sort};
  rows_ = lister_.rows(library, listed_, [this](std::string_view, bool) {
    return found_ ? found_->uids : std::vector<std::string>{};
  });
  // The rows that kept their places show what is there now (showChoice, at the end).
  fitSlots();
  for (auto& [row, position] : bound_) markEnd(*row, position);

  // The right of the filter bar.
  const DraftsFilter filter = library.draftsFilter();
  const bool trash = filter == DraftsFilter::trash;
  emptyTrash_.set_visible(trash && !rows_.empty());
  sortPull_.set_visible(!trash);
  folderPull_.set_visible(!trash && !library.folders().empty());
  sortLabel_.set_text(label(page_.sort));
  accessible::labelSoon(sortPull_, label(page_.sort));
  actions_->lookup_action("sort")->change_state(
      Glib::Variant<Glib::ustring>::create(sortName(page_.sort)));

  // Note, list or empty state.
  const auto note = DraftsList::note(filter, rows_.empty());
  note_.set_visible(note.has_value());
  note_.set_text(note.value_or(""));
  if (rows_.empty()) {
    const auto empty = DraftsList::emptyState(filter, page_.query);
    emptyTitle_.set_visible(empty.title.has_value());
    emptyTitle_.set_text(empty.title.value_or(""));
    emptyBody_.set_text(empty.body);
    body_.set_visible_child("empty");
  } else {
    body_.set_visible_child("list");
  }
  showChoice();
}

void DraftsView::showFound(const Question& question, std::vector<std::string> uids) {
  found_ = Found{question.first, question.second, std::move(uids)};
  lister_.forgetMatches();  // the same query may have new matches
  // The rows in sight show other drafts: their frame draws them, and makes none besides.
  budget_.rest();
  relist(true);
}

void DraftsView::showTabs() {
  Library& library = model_.library;
  const auto counts = DraftsList::tabCounts(library);
  count_.set_text(t("library.count", {}, counts.listed));
  const DraftsFilter filter = library.draftsFilter();
  for (auto& tab : tabList_) {
    const bool selected = tab->filter == filter;
    setClass(tab->button, "tvn-selected", selected);
    accessible::selected(tab->button, selected);
    int64_t n = 0;
    if (tab->filter == DraftsFilter::pinned) n = counts.pinned;
    if (tab->filter == DraftsFilter::archived) n = counts.archived;
    if (tab->filter == DraftsFilter::trash) n = counts.trash;
    tab->count.set_visible(n > 0);
    tab->count.set_text(L10n::number(n));
  }
}

void DraftsView::showFolders() {
  Library& library = model_.library;
  // The entries are made again only when the folders they list changed. A popover of them
  // costs a widget and an action watcher per folder, so it is made when the pull-down is
  // opened, not with the page; one made before that change goes, to be made anew.
  std::vector<std::pair<std::string, std::string>> listed;
  listed.reserve(library.folders().size());
  for (const auto& f : library.folders()) listed.emplace_back(f.uid, folderName(f));
  if (listed != folderMenu_ || !folderModel_) {
    folderModel_ = Gio::Menu::create();
    auto all = Gio::MenuItem::create(t("library.folder.all"), "");
    all->set_action_and_target("drafts.folder", Glib::Variant<Glib::ustring>::create(""));
    folderModel_->append_item(all);
    for (const auto& [uid, name] : listed) {
      auto item = Gio::MenuItem::create(name, "");
      item->set_action_and_target("drafts.folder", Glib::Variant<Glib::ustring>::create(uid));
      folderModel_->append_item(item);
    }
    if (folderPull_.get_menu_model()) folderPull_.set_menu_model({});
    folderMenu_ = std::move(listed);
  }
  std::string folderText = t("library.folder.all");
  for (const auto& [uid, name] : folderMenu_)
    if (library.draftsFolder() == uid) folderText = name;
  folderLabel_.set_text(folderText);
  accessible::labelSoon(folderPull_, folderText);
  actions_->lookup_action("folder")->change_state(
      Glib::Variant<Glib::ustring>::create(library.draftsFolder().value_or("")));
}

void DraftsView::fitSlots(bool step) {
  if (!budget_.sized() && !list_.get_mapped()) return;
  const guint now = slots_.size();
  // Many more rows at once (an answer with more matches, the drafts back after an undo):
  // the places past those in sight come a step at a time, as when the page opens, rather
  // than all their rows made in one turn.
  if (!step && rows_.size() > now) budget_.resume(std::max(now, inSight().second + 1));
  const guint cap = budget_.cap();
  // While nothing is listed the empty state hides the list, which keeps its places and rows
  // for the drafts coming back (the undo of a trash, a query erased) rather than making
  // them again; its rows show nothing meanwhile.
  const guint wanted = rows_.empty() ? now : std::min<guint>(static_cast<guint>(rows_.size()), cap);
  if (wanted != now) {
    // The list keeps the keyboard when the row that had it goes.
    auto* root = get_root();
    auto* focus = root ? root->get_focus() : nullptr;
    const bool inList = focus && (focus == &list_ || focus->is_ancestor(list_));
    // A step of the budget finishes the rows its places bind, shown and laid out, within
    // the time the step is given.
    settling_ = step;
    slots_.resize(wanted);
    settling_ = false;
    for (auto* row : fresh_) {
      stale_.erase(row);
      showRow(*row);
      settle(*row);
    }
    fresh_.clear();
    focus = root ? root->get_focus() : nullptr;
    if (inList && !(focus && (focus == &list_ || focus->is_ancestor(list_)))) list_.grab_focus();
  }
  if (!rows_.empty()) budget_.grow([this] { return rows_.size(); }, [this] { fitSlots(true); });
}

std::optional<size_t> DraftsView::positionOf(const std::string& uid) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i]->uid == uid) return i;
  return std::nullopt;
}

std::pair<guint, guint> DraftsView::inSight() const {
  int high = kRowGuess;
  for (auto& [row, position] : bound_)
    if (const int h = row->get_height(); h > 0) {
      high = h;
      break;
    }
  auto adjustment = scroller_.get_vadjustment();
  const double top = adjustment->get_value();
  double page = adjustment->get_page_size();
  if (page <= 0) page = scroller_.get_height() > 0 ? scroller_.get_height() : 1000;
  const auto first = static_cast<guint>(std::max(0.0, top / high));
  const auto last = static_cast<guint>((top + page) / high);
  return {first > kMargin ? first - kMargin : 0, last + kMargin};
}

void DraftsView::markEnd(DraftsRow& row, guint position) {
  // The column's room below its last row, so that the bulk bar never covers it; a margin of
  // the row, as the list lays its rows out only within its own content box.
  row.set_margin_bottom(position + 1 == rows_.size() ? kEndSpace : 0);
}

void DraftsView::refreshRows() {
  const auto sight = inSight();
  for (auto& [row, position] : bound_) showOrDefer(*row, position, sight);
  catchUp();
}

void DraftsView::showOrDefer(DraftsRow& row, guint position, std::pair<guint, guint> sight) {
  if (position >= sight.first && position <= sight.second) {
    stale_.erase(&row);
    showRow(row);
  } else {
    stale_.insert(&row);
  }
}

void DraftsView::catchUp() {
  if (stale_.empty() || staleTick_) return;
  staleTick_ = list_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    // The nearest first, for as long as the frame has time for rows; each is laid out at
    // once, so the frame's layout finds it done.
    const auto order = staleOrder();
    size_t next = 0;
    budget_.spend(clock, [&] {
      if (next >= order.size()) return false;
      DraftsRow* row = order[next++].second;
      stale_.erase(row);
      showRow(*row);
      settle(*row);
      return next < order.size();
    });
    if (!stale_.empty()) return true;
    staleTick_ = 0;
    return false;
  });
}

std::vector<std::pair<guint, DraftsRow*>> DraftsView::staleOrder() const {
  const auto [first, last] = inSight();
  auto distance = [&, first = first, last = last](guint position) -> guint {
    if (position < first) return first - position;
    return position > last ? position - last : 0;
  };
  std::vector<std::pair<guint, DraftsRow*>> order;
  order.reserve(stale_.size());
  for (auto* row : stale_) order.emplace_back(distance(bound_.at(row)), row);
  std::sort(order.begin(), order.end());
  return order;
}

void DraftsView::showStale(size_t most) {
  // Those in sight first, then the nearest to it; with `most` 0 only those in sight.
  size_t shown = 0;
  for (auto& [away, row] : staleOrder()) {
    if (away > 0 && shown >= most) break;
    stale_.erase(row);
    showRow(*row);
    ++shown;
  }
}

void DraftsView::settle(DraftsRow& row) {
  // The list measures each row it holds across, then for its own width: measured here
  // first, the sizes wait in the rows' caches until something in them changes.
  const int width = list_.get_width();
  auto* column = row.get_parent() ? row.get_parent()->get_parent() : nullptr;
  auto* item = column ? column->get_parent() : nullptr;
  if (width <= 0 || !item) return;
  int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
  item->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline,
                naturalBaseline);
  item->measure(Gtk::Orientation::VERTICAL, width, minimum, natural, minimumBaseline,
                naturalBaseline);
}

void DraftsView::showChoice() {
  // Told of a choice before being told of new drafts: list them first, which shows the
  // choice too.
  if (!lister_.current(model_.library)) {
    relist();
    return;
  }
  refreshRows();
  const bool any = !model_.library.chosen().empty();
  if (any) bulkBar_.update();
  bulkRevealer_.set_reveal_child(any);
  bulkRevealer_.set_can_target(any);
  // The search field's end: the hint while empty, else the clear button.
  hint_.set_visible(search_.get_text().empty());
  clear_.set_visible(!search_.get_text().empty());
}

void DraftsView::showRow(DraftsRow& row) {
  auto at = bound_.find(&row);
  if (at == bound_.end() || at->second >= rows_.size()) return;
  const DocRow& doc = *rows_[at->second];
  const auto& chosen = model_.library.chosen();
  row.show(doc, {.chosen = chosen.contains(doc.uid),
                 .hovered = hover_ == doc.uid,
                 .anyChosen = !chosen.empty(),
                 .now = nowSeconds()});
}

DraftsList::Refs DraftsView::chosenRows() const {
  return DraftsList::chosenRows(rows_, model_.library.chosen());
}

void DraftsView::clearChoice() {
  anchor_.reset();
  model_.library.chosen = std::set<std::string>{};
}

void DraftsView::click(const std::string& uid, Gdk::ModifierType held) {
  const auto at = positionOf(uid);
  if (!at) return;
  const bool shift = static_cast<bool>(held & Gdk::ModifierType::SHIFT_MASK);
  const bool control = static_cast<bool>(held & Gdk::ModifierType::CONTROL_MASK);
  switch (DraftsList::click(*rows_[*at], shift, control, !model_.library.chosen().empty())) {
    case DraftsList::Click::open:
      // Opening leaves the drafts route, which takes this page away: not inside its own
      // click handler.
      Glib::signal_idle().connect_once(
          model_.whileAlive([&navigation = model_.navigation, uid] { navigation.open(uid); }));
      break;
    case DraftsList::Click::choose:
      choose(uid, shift);
      break;
    case DraftsList::Click::nothing:
      break;
  }
}

void DraftsView::choose(const std::string& uid, bool range) {
  auto chosen = DraftsList::choose(rows_, model_.library.chosen(), anchor_, uid, range);
  anchor_ = uid;
  model_.library.chosen = std::move(chosen);
}

void DraftsView::setSort(LibrarySort sort) {
  if (sort == page_.sort) return;
  page_.sort = sort;
  relist();
}

bool DraftsView::typingElsewhere() {
  // The palette and the shortcut sheet over the page take the keys they need themselves.
  if (model_.navigation.showPalette() || model_.navigation.showShortcuts()) return true;
  auto* root = get_root();
  auto* focus = root ? root->get_focus() : nullptr;
  if (!focus || focus == this || focus->is_ancestor(*this)) return false;
  GtkWidget* widget = focus->gobj();
  return GTK_IS_EDITABLE(widget) || GTK_IS_TEXT_VIEW(widget);
}

bool DraftsView::onKey(guint key, Gdk::ModifierType state) {
  const bool control = static_cast<bool>(state & Gdk::ModifierType::CONTROL_MASK);
  const bool searching = search_.has_focus();
  Library& library = model_.library;
  if (control && (key == GDK_KEY_f || key == GDK_KEY_F)) {
    search_.grab_focus();
    return true;
  }
  if (control && (key == GDK_KEY_a || key == GDK_KEY_A) && !searching) {
    const auto all = DraftsList::uids(rows_);
    library.chosen = std::set<std::string>(all.begin(), all.end());
    return true;
  }
  const bool deleteKey =
      key == GDK_KEY_Delete || key == GDK_KEY_KP_Delete || (control && key == GDK_KEY_BackSpace);
  if (deleteKey && !searching) {
    if (library.chosen().empty() || library.draftsFilter() == DraftsFilter::trash) return false;
    library.trashMany(DraftsList::uids(chosenRows()));
    return true;
  }
  if (key == GDK_KEY_Escape) {
    if (!library.chosen().empty()) {
      clearChoice();
      return true;
    }
    if (searching) {
      list_.grab_focus();
      return true;
    }
  }
  return false;
}

void DraftsView::confirmDelete() {
  if (!model_.ask) return;
  const auto count = static_cast<int64_t>(chosenRows().size());
  model_.ask({t("library.confirm.many_title", {}, count), t("library.confirm.many_body"),
              t("library.action.delete_forever"), t("app.action.cancel"), true},
             model_.whileAlive([this, alive = std::weak_ptr<bool>(alive_)] {
               if (alive.expired()) return;
               // The drafts chosen when the button is clicked, not when the question came.
               model_.library.deleteForeverMany(DraftsList::uids(chosenRows()));
             }));
}

void DraftsView::confirmEmpty() {
  if (!model_.ask) return;
  Library& library = model_.library;
  model_.ask({t("library.confirm.empty_title"), t("library.confirm.many_body"),
              t("mac.trash.empty"), t("app.action.cancel"), true},
             model_.whileAlive([&library] { library.emptyTrash(); }));
}

Gtk::Button& DraftsView::tab(DraftsFilter filter) {
  for (auto& tab : tabList_)
    if (tab->filter == filter) return tab->button;
  return tabList_.front()->button;
}

Gtk::Label& DraftsView::tabCount(DraftsFilter filter) {
  for (auto& tab : tabList_)
    if (tab->filter == filter) return tab->count;
  return tabList_.front()->count;
}

bool DraftsView::showsList() const {
  return body_.get_visible_child_name() == "list";
}

DraftsRow* DraftsView::rowOf(const std::string& uid) {
  showStale(stale_.size());
  for (auto& [row, position] : bound_)
    if (position < rows_.size() && row->uid() == uid) return row;
  return nullptr;
}

}  // namespace tvn
