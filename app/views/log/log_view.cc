#include "views/log/log_view.h"

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtkmm/image.h>
#include <gtkmm/noselection.h>
#include <gtkmm/root.h>
#include <gtkmm/shortcutcontroller.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "base/common_ends.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "views/shared/accessible.h"
#include "views/log/chip.h"
#include "views/log/log_fonts.h"
#include "views/log/matter_view.h"
#include "views/log/note_field.h"
#include "views/shared/stylesheet.h"

namespace tvn {
namespace {

constexpr int kHeadBelow = 26;
constexpr int kChipsBelow = 28;
constexpr int kPickBelow = 22;
constexpr int kComposerBelow = 44;
// Room to scroll under the last row, so that the choose bar never covers it.
constexpr int kEndSpace = 120;
// The first frame of the page lists no more notes than a tall window shows; the list takes
// the rest a few at a time over the next frames, as many as a frame's time for rows allows,
// so that opening the page never waits on rows out of sight and a frame making them stays
// short while the page is scrolled. The list keeps about 200 rows made whatever it shows;
// past those, more notes cost nothing.
constexpr guint kRowsPerStep = 4;
constexpr guint kRowsMade = 220;
// A note row's height before any was laid out, and the rows listed past the window's edge.
constexpr int kRowGuess = 60;
constexpr guint kMargin = 3;

Gtk::Image* icon(const char* name, int size) {
  // Each stands beside words that say the same, or in a button named for what it does.
  auto* image = Gtk::make_managed<Gtk::Image>();
  accessible::decorative(*image);
  image->set_from_icon_name(name);
  image->set_pixel_size(size);
  return image;
}

// Takes the keyboard from a widget about to go, so that the window keeps no hold of it.
void releaseFocus(Gtk::Widget& going) {
  auto* root = going.get_root();
  if (!root) return;
  auto* focus = root->get_focus();
  if (focus && (focus == &going || focus->is_ancestor(going))) root->unset_focus();
}

}  // namespace

// An item of the list: the uid of the note its row shows ("" for the head).
class LogView::Item : public Glib::Object {
 public:
  static Glib::RefPtr<Item> create(std::string uid) {
    return Glib::make_refptr_for_instance(new Item(std::move(uid)));
  }
  std::string uid;

 private:
  explicit Item(std::string id) : Glib::ObjectBase(typeid(Item)), uid(std::move(id)) {}
};

LogView::LogView(AppModel& model)
    : model_(model),
      send_([this] { save(); }),
      budget_(list_, {kRowGuess, kMargin, kRowsPerStep, kRowsMade}) {
  handlers_.onTag = [this](const std::string& tag) {
    state_.addTag(tag);
    refresh();
  };
  handlers_.onChoose = [this](const std::string& uid) {
    state_.toggle(uid);
    refresh();
  };
  handlers_.onAdd = [this](const std::string& uid) {
    for (const auto& note : model_.log.notes())
      if (note.uid == uid) state_.compose = NotesLog::threadKey(note);
    refresh();
  };
  handlers_.onPut = [this](const std::string& uid) {
    state_.pickFor = uid;
    refresh();
  };
  handlers_.onOpen = [this](const std::string& key) {
    state_.compose.reset();
    state_.pickFor.reset();
    model_.log.logMatter = key;
    refresh();
  };
  handlers_.onPicked = [this](const std::string& uid) {
    if (!state_.pickFor) return;
    const std::string moved = *state_.pickFor;
    state_.pickFor.reset();
    model_.log.setNoteLine(moved, uid);
    refresh();
  };
  build();

  connections_.push_back(model_.log.notes.changed().connect([this] {
    notesChanged_ = true;
    refresh();
  }));
  connections_.push_back(model_.log.logMatter.changed().connect([this] { refresh(); }));
  connections_.push_back(LogFonts::shared().changed().connect([this] { refresh(); }));
  connections_.push_back(Glib::signal_timeout().connect_seconds(
      [this] {
        updateComposer();
        if (matter_) matter_->tick();
        return true;
      },
      15));
  signal_map().connect([] { LogFonts::shared().load(); });
  // Leaving the window (the route changed), the page gives up the keyboard while it still
  // knows the window: the window must not keep pointing at a field that is about to go.
  signal_unmap().connect([this] { releaseFocus(*this); });
  refresh();
}

LogView::~LogView() {
  *alive_ = false;
  for (auto& c : connections_) c.disconnect();
  // The rows and the head belong to this page, not to the list items that show them: the
  // list lets go of them before they go.
  list_.set_factory(nullptr);
  if (headerItem_) headerItem_->unset_child();
  headerItem_ = nullptr;
  bound_.clear();
  for (auto& [item, row] : rows_) item->unset_child();
  dropField();
  dropMatter();
}

void LogView::build() {
  add_css_class("tvn-paper");
  add_css_class("tvn-log");
  set_child(stack_);

  // ---- The head ----
  title_.set_text(t("log.title"));
  title_.add_css_class("tvn-log-title");
  title_.set_halign(Gtk::Align::START);
  search_.set_placeholder_text(t("log.search"));
  search_.add_css_class("tvn-log-search");
  search_.set_has_frame(false);
  // The text's notice rather than each edit's: setting the whole text at once is one change,
  // not an emptied field followed by a filled one.
  search_.property_text().signal_changed().connect([this] {
    if (settingQuery_) return;
    state_.filter.query = search_.get_text();
    refresh();
  });
  headContent_.set_valign(Gtk::Align::CENTER);
  headContent_.set_size_request(-1, 40);
  headContent_.append(title_);
  headContent_.append(search_);
  headRow_.setContent(headContent_);
  searchButton_.add_css_class("flat");
  searchButton_.add_css_class("tvn-log-tool");
  searchButton_.set_size_request(28, 28);
  searchButton_.set_valign(Gtk::Align::CENTER);
  searchButton_.signal_clicked().connect([this] {
    if (state_.searching)
      closeSearch();
    else
      openSearch();
  });
  headRow_.setTrailing(searchButton_);
  headRow_.trailingColumn().set_valign(Gtk::Align::CENTER);
  header_.append(headRow_);

  chipsRow_.setContent(chips_);
  header_.append(chipsRow_);

  // ---- The pick bar ----
  auto* pickText = Gtk::make_managed<Gtk::Label>(t("log.pick"));
  pickText->set_wrap(true);
  pickText->set_xalign(0);
  pickBox_.append(*pickText);
  pickCancel_.set_label(t("log.cancel"));
  pickCancel_.add_css_class("flat");
  pickCancel_.add_css_class("tvn-underline");
  pickCancel_.signal_clicked().connect([this] {
    state_.pickFor.reset();
    refresh();
  });
  pickBox_.append(pickCancel_);
  pickBox_.add_css_class("tvn-pick-bar");
  pickRow_.setContent(pickBox_);
  header_.append(pickRow_);

  // ---- The composer ----
  composerRow_.setMargin(composerMargin_);
  replyLine_.add_css_class("tvn-reply-line");
  auto* arrow = icon("go-jump-symbolic", 10);
  arrow->add_css_class("tvn-tertiary");
  replyLine_.append(*arrow);
  replyName_.set_ellipsize(Pango::EllipsizeMode::END);
  replyName_.set_single_line_mode(true);
  replyName_.add_css_class("tvn-secondary");
  replyLine_.append(replyName_);
  replyClear_.set_child(*icon("window-close-symbolic", 9));
  replyClear_.add_css_class("flat");
  replyClear_.add_css_class("tvn-reply-clear");
  replyClear_.set_size_request(18, 18);
  replyClear_.set_tooltip_text(t("log.not_addition"));
  accessible::label(replyClear_, t("log.not_addition"));
  accessible::label(replyClear_, t("log.not_addition"));
  replyClear_.signal_clicked().connect([this] {
    state_.compose.reset();
    refresh();
  });
  replyLine_.append(replyClear_);
  composerBox_.append(replyLine_);
  sendHint_.set_text(t("log.send_hint"));
  sendHint_.set_xalign(0);
  sendHint_.add_css_class("tvn-send-hint");
  composerBox_.append(sendHint_);
  composerRow_.setContent(composerBox_);
  composerRow_.setTrailing(send_);
  composerRow_.set_margin_bottom(kComposerBelow);
  header_.append(composerRow_);

  empty_.add_css_class("tvn-tertiary");
  empty_.set_wrap(true);
  empty_.set_xalign(0);
  emptyRow_.setContent(empty_);
  header_.append(emptyRow_);
  header_.set_margin_top(30);

  // ---- The list ----
  items_ = Gio::ListStore<Item>::create();
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect(
      [this](const Glib::RefPtr<Gtk::ListItem>& item) { setupItem(item); });
  factory->signal_teardown().connect(
      [this](const Glib::RefPtr<Gtk::ListItem>& item) { teardownItem(item); });
  factory->signal_bind().connect(
      [this](const Glib::RefPtr<Gtk::ListItem>& item) { bindItem(item); });
  factory->signal_unbind().connect(
      [this](const Glib::RefPtr<Gtk::ListItem>& item) { unbindItem(item); });
  list_.set_model(Gtk::NoSelection::create(items_));
  list_.set_factory(factory);
  list_.add_css_class("tvn-log-list");
  scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller_.set_child(list_);
  stack_.add(scroller_, "log");

  // ---- The choose bar ----
  chosenCount_.add_css_class("tvn-tnum");
  chooseBar_.append(chosenCount_);
  chooseDone_.set_label(t("log.done_mark"));
  chooseDone_.add_css_class("suggested-action");
  chooseDone_.add_css_class("tvn-choose-done");
  chooseDone_.signal_clicked().connect([this] { markChosenDone(); });
  chooseBar_.append(chooseDone_);
  chooseGather_.set_label(t("log.gather"));
  chooseGather_.signal_clicked().connect([this] { gatherChosen(); });
  chooseBar_.append(chooseGather_);
  chooseClear_.set_child(*icon("window-close-symbolic", 12));
  chooseClear_.add_css_class("flat");
  chooseClear_.set_size_request(24, 24);
  chooseClear_.set_tooltip_text(t("log.clear_selection"));
  accessible::label(chooseClear_, t("log.clear_selection"));
  chooseClear_.signal_clicked().connect([this] {
    state_.chosen.clear();
    refresh();
  });
  chooseBar_.append(chooseClear_);
  chooseBar_.add_css_class("tvn-choose-bar");
  floatingGlass(chooseBar_, 16);
  chooseBar_.set_halign(Gtk::Align::CENTER);
  chooseBar_.set_valign(Gtk::Align::END);
  chooseBar_.set_margin_bottom(24);
  add_overlay(chooseBar_);

  // Escape ends the innermost mode; in a thread it goes back to the log.
  auto keys = Gtk::ShortcutController::create();
  keys->add_shortcut(Gtk::Shortcut::create(
      Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
      Gtk::CallbackAction::create(
          [this](Gtk::Widget&, const Glib::VariantBase&) { return escape(); })));
  add_controller(keys);
}

void LogView::later(std::function<void()> work) {
  Glib::signal_idle().connect_once([alive = alive_, work = std::move(work)] {
    if (*alive) work();
  });
}

// ---- Actions ----

void LogView::openSearch() {
  state_.searching = true;
  refresh();
  // The field exists once the page has been laid out again.
  later([this] {
    if (state_.searching) search_.grab_focus();
  });
}

void LogView::closeSearch() {
  state_.closeSearch();
  refresh();
}

bool LogView::escape() {
  if (matter_) {
    matter_->back();
    return true;
  }
  if (!state_.escape()) return false;
  refresh();
  return true;
}

void LogView::save() {
  if (!field_) return;
  const auto uid = model_.log.addNote(state_.text, state_.decision, state_.compose);
  if (!uid) return;
  state_.text.clear();
  state_.decision = false;
  state_.compose.reset();
  field_->setText("");
  refresh();
}

void LogView::markChosenDone() {
  // The uids first: marking reloads the notes and the page while it runs.
  const std::vector<std::string> uids(state_.chosen.begin(), state_.chosen.end());
  state_.chosen.clear();
  model_.log.markNotesDone(uids);
  refresh();
}

void LogView::gatherChosen() {
  const std::vector<std::string> uids(state_.chosen.begin(), state_.chosen.end());
  state_.chosen.clear();
  model_.log.gatherNotes(uids);
  refresh();
}

void LogView::gatherShown() {
  std::vector<std::string> uids;
  for (const auto& note : shown_) uids.push_back(note.uid);
  model_.log.gatherNotes(uids);
}

// ---- The page from the model ----

void LogView::refresh() {
  const auto& notes = model_.log.notes();
  // What follows from the notes alone is found again only when they change, not on each
  // letter of a query.
  if (notesChanged_) {
    threads_ = NotesLog::matters(notes);
    off_ = NotesLog::offNotes(notes);
    index_ = NotesLog::noteTagIndex(notes);
    notesChanged_ = false;
  }
  if (const auto& key = model_.log.logMatter(); key) {
    if (auto it = threads_.find(*key); it != threads_.end()) return showMatter(it->second);
  }
  if (matter_) dropMatter();

  filtering_ = state_.filter.filtering();
  shown_ = state_.filter.shown(notes);
  auto calendar = model_.log.logCalendar();
  days_ = calendar ? newDays(shown_, *calendar) : std::vector<bool>(shown_.size(), false);
  picked_.reset();
  if (state_.pickFor)
    for (const auto& note : notes)
      if (note.uid == *state_.pickFor) picked_ = note;

  refreshHeader(notes);
  if (listedFilter_ != state_.filter) {
    // Another filter lists other notes: a screenful of them first, as when the page opens.
    listedFilter_ = state_.filter;
    budget_.restart();
  }
  refreshList();

  chooseBar_.set_visible(!state_.chosen.empty());
  const auto chosen = static_cast<std::int64_t>(state_.chosen.size());
  chosenCount_.set_text(t("log.selected", {}, chosen));
}

void LogView::dropMatter() {
  if (!matter_) return;
  releaseFocus(*matter_);
  stack_.set_visible_child(scroller_);
  stack_.remove(*matter_);
  matter_.reset();
}

void LogView::showMatter(const Matter& matter) {
  if (matter_ && matter_->matter().key != matter.key) dropMatter();
  if (matter_) return matter_->setMatter(matter);
  matter_ = std::make_unique<MatterView>(model_, matter, [this] {
    // Leaving goes through the model; the page follows its change.
    later([this] { model_.log.logMatter = std::nullopt; });
  });
  stack_.add(*matter_, "matter");
  stack_.set_visible_child(*matter_);
  chooseBar_.set_visible(false);
}

void LogView::refreshHeader(const std::vector<NoteRow>& notes) {
  const bool searching = state_.searching;
  title_.set_visible(!searching);
  search_.set_visible(searching);
  if (!searching && !search_.get_text().empty()) {
    settingQuery_ = true;
    search_.set_text("");
    settingQuery_ = false;
  }
  searchButton_.set_icon_name(searching ? "window-close-symbolic" : "system-search-symbolic");
  const std::string tip = t(searching ? "log.close_search" : "log.search");
  searchButton_.set_tooltip_text(tip);
  accessible::label(searchButton_, tip);

  const bool chipsShown = searching || filtering_;
  const bool pickShown = picked_.has_value();
  chipsRow_.set_visible(chipsShown);
  if (chipsShown) refreshChips(notes);
  pickRow_.set_visible(pickShown);
  // The chips row sits 12 pixels into the head's space, the pick bar 10 into the row above.
  headRow_.set_margin_bottom(kHeadBelow - (chipsShown ? 12 : pickShown ? 10 : 0));
  chipsRow_.set_margin_bottom(kChipsBelow - (pickShown ? 10 : 0));
  pickRow_.set_margin_bottom(kPickBelow);

  composerRow_.set_visible(!searching);
  if (!searching) {
    if (!field_ || !fieldShown_ || fieldFor_ != state_.compose) makeField();
    std::vector<std::string> labels;
    for (const auto& tag : index_) labels.push_back(tag.label);
    field_->setTagLabels(std::move(labels));
  }
  fieldShown_ = !searching;
  replyLine_.set_visible(state_.compose.has_value());
  if (state_.compose) {
    std::string name;
    if (auto it = threads_.find(*state_.compose); it != threads_.end()) {
      name = it->second.name;
    } else {
      for (const auto& note : notes)
        if (note.uid == *state_.compose) name = NotesLog::matterName(note.body);
    }
    replyName_.set_text(name);
  }
  updateComposer();

  std::string empty;
  if (notes.empty() && !filtering_)
    empty = t("log.empty");
  else if (shown_.empty() && filtering_)
    empty = t("log.none");
  else if (shown_.empty())
    empty = t("log.all_done");
  empty_.set_text(empty);
  emptyRow_.set_visible(!empty.empty());
}

void LogView::refreshChips(const std::vector<NoteRow>& notes) {
  // The chips stay while they read the same (a query's letters change only the count).
  auto chips = state_.chips(notes, index_);
  if (!chipsBuilt_ || chips != chipsShown_) {
    chips_.clear();
    for (const auto& chip : chips) {
      auto action = [this, kind = chip.kind, key = chip.key] {
        later([this, kind, key] {
          if (kind == LogChip::Kind::done)
            state_.filter.onlyDone = !state_.filter.onlyDone;
          else if (kind == LogChip::Kind::decision)
            state_.filter.onlyDecisions = !state_.filter.onlyDecisions;
          else
            state_.switchTag(key);
          refresh();
        });
      };
      chips_.append(*Gtk::make_managed<Chip>(chip.label, chip.n, chip.on, chip.removable, action));
    }
    countText_ = Gtk::make_managed<Gtk::Label>();
    countText_->add_css_class("tvn-log-count");
    countText_->set_margin_start(6);
    countText_->set_valign(Gtk::Align::CENTER);
    chips_.append(*countText_);
    gather_ = Gtk::make_managed<Gtk::Button>(t("log.gather"));
    gather_->add_css_class("flat");
    gather_->add_css_class("tvn-underline");
    gather_->add_css_class("tvn-log-gather");
    gather_->set_valign(Gtk::Align::CENTER);
    gather_->signal_clicked().connect([this] { later([this] { gatherShown(); }); });
    chips_.append(*gather_);
    chipsShown_ = std::move(chips);
    chipsBuilt_ = true;
  }
  const auto count = static_cast<std::int64_t>(shown_.size());
  countText_->set_visible(filtering_);
  if (filtering_) countText_->set_text(t("log.count", {}, count));
  gather_->set_visible(filtering_ && count > 0);
}

void LogView::dropField() {
  if (!field_) return;
  releaseFocus(*field_);
  field_->onFocusChange = nullptr;
  composerBox_.remove(*field_);
  field_.reset();
}

void LogView::makeField() {
  dropField();
  field_ = std::make_unique<NoteField>();
  // At least one line high before the text view has laid out its first line.
  field_->set_size_request(-1, LogFonts::shared().lineHeight(field_->get_pango_context()));
  fieldFor_ = state_.compose;
  field_->setText(state_.text);
  field_->setPlaceholder(t(state_.compose ? "log.ph_add" : "log.ph"));
  field_->focusOnAppear();
  // Saving may replace the field, so not from within its own key handler.
  field_->onSave = [this] { later([this] { save(); }); };
  field_->onToggleDecision = [this] {
    state_.decision = !state_.decision;
    updateComposer();
  };
  field_->onFocusChange = [this](bool focused) {
    state_.composing = focused;
    updateWriting();
  };
  field_->textChanged().connect([this] {
    if (!field_) return;
    state_.text = field_->text();
    updateComposer();
  });
  composerBox_.prepend(*field_);
}

void LogView::updateComposer() {
  composerMargin_.set(model_.log.shortTime(NotesLog::nowMilliseconds()), state_.decision, false,
                      false);
  send_.set_visible(!NotesLog::trimmedText(state_.text).empty());
  sendHint_.set_visible(send_.get_visible());
  updateWriting();
}

void LogView::updateWriting() {
  if (state_.writing())
    list_.add_css_class("tvn-log-writing");
  else
    list_.remove_css_class("tvn-log-writing");
}

// ---- The list ----

NoteLineArgs LogView::argsAt(size_t index) const {
  NoteLineArgs args;
  const NoteRow& note = shown_[index];
  args.note = note;
  args.newDay = index < days_.size() && days_[index];
  args.first = index == 0;
  args.chosen = state_.chosen.contains(note.uid);
  args.off = off_.contains(note.uid);
  args.showDone = filtering_ && args.off;
  args.pick = pickState(note, picked_ ? &*picked_ : nullptr, threads_);
  return args;
}

void LogView::refreshList(bool rowsChanged) {
  // The head, then the shown notes by uid; only the part that changed is replaced, so the
  // list keeps its place and its rows.
  const size_t listed = listedNotes();
  std::vector<std::string> ids;
  ids.reserve(listed + 1);
  ids.emplace_back();
  for (size_t i = 0; i < listed; ++i) ids.push_back(shown_[i].uid);
  const CommonEnds ends = commonEnds(itemIds_, ids);
  const size_t front = ends.head, back = ends.tail;
  const size_t removedEnd = itemIds_.size() - back;
  const size_t addedEnd = ids.size() - back;
  if (front < removedEnd || front < addedEnd) {
    // Rows show the note at their position, whatever the item. The list keeps a row for an
    // item it finds again after the change, so within the changed part the positions where
    // the list has rows now take items that have rows: the note's own where it has one, else
    // one of a note that leaves those positions. Elsewhere a note keeps its item, or gets a
    // new one.
    std::set<GObject*> onScreen;
    size_t low = SIZE_MAX, high = 0;
    for (auto& [item, line] : bound_) {
      if (auto object = item->get_item()) onScreen.insert(object->gobj());
      const guint position = item->get_position();
      if (position == GTK_INVALID_LIST_POSITION) continue;
      low = std::min<size_t>(low, position);
      high = std::max<size_t>(high, position);
    }
    auto hasRow = [&](const Glib::RefPtr<Item>& item) {
      return onScreen.contains(G_OBJECT(item->gobj()));
    };
    auto inView = [&](size_t position) { return position >= low && position <= high; };
    std::map<std::string_view, Glib::RefPtr<Item>> before;
    for (size_t i = front; i < removedEnd; ++i) before.emplace(itemIds_[i], itemObjects_[i]);
    std::vector<Glib::RefPtr<Item>> added(addedEnd - front);
    std::set<Item*> taken;
    for (size_t i = front; i < addedEnd; ++i) {
      auto it = before.find(ids[i]);
      if (inView(i) && it != before.end() && hasRow(it->second)) {
        added[i - front] = it->second;
        taken.insert(it->second.get());
      }
    }
    std::vector<Glib::RefPtr<Item>> free;
    for (size_t i = front; i < removedEnd; ++i)
      if (hasRow(itemObjects_[i]) && !taken.contains(itemObjects_[i].get()))
        free.push_back(itemObjects_[i]);
    auto nextFree = free.begin();
    for (size_t i = front; i < addedEnd && nextFree != free.end(); ++i) {
      if (!inView(i) || added[i - front]) continue;
      added[i - front] = *nextFree++;
      taken.insert(added[i - front].get());
    }
    for (size_t i = front; i < addedEnd; ++i) {
      if (added[i - front]) continue;
      auto it = before.find(ids[i]);
      if (it != before.end() && !taken.contains(it->second.get()))
        added[i - front] = it->second;
      else
        added[i - front] = Item::create(ids[i]);
    }
    for (size_t i = 0; i < added.size(); ++i) added[i]->uid = ids[front + i];
    std::vector<Glib::RefPtr<Item>> objects(
        itemObjects_.begin(), itemObjects_.begin() + static_cast<std::ptrdiff_t>(front));
    objects.insert(objects.end(), added.begin(), added.end());
    objects.insert(objects.end(), itemObjects_.begin() + static_cast<std::ptrdiff_t>(removedEnd),
                   itemObjects_.end());
    itemIds_ = std::move(ids);
    itemObjects_ = std::move(objects);
    items_->splice(static_cast<guint>(front), static_cast<guint>(removedEnd - front), added);
  }
  // Rows show the note at their position: rows that stayed, and rows whose item now stands
  // for another note, are given what the page says about it now.
  if (headerItem_) markEnd(*headerItem_);
  for (auto& [item, line] : bound_) {
    markEnd(*item);
    if (!rowsChanged) continue;
    const guint position = item->get_position();
    if (position == GTK_INVALID_LIST_POSITION || position == 0 || position > shown_.size())
      continue;
    line->set(argsAt(position - 1), threads_);
  }
}

size_t LogView::listedNotes() {
  const guint cap = budget_.cap();
  budget_.grow([this] { return shown_.size(); }, [this] { refreshList(false); });
  return std::min<size_t>(cap, shown_.size());
}

void LogView::markEnd(Gtk::ListItem& item) {
  // The column's room below its last row is that row's margin: the list lays its rows out
  // only within its own content box, so padding there would never scroll.
  auto* child = item.get_child();
  if (!child) return;
  child->set_margin_bottom(item.get_position() == shown_.size() ? kEndSpace : 0);
}

void LogView::setupItem(const Glib::RefPtr<Gtk::ListItem>& item) {
  item->set_activatable(false);
  item->set_selectable(false);
  Row row;
  if (!spare_.empty()) {
    row = std::move(spare_.back());
    spare_.pop_back();
  } else {
    row.line = std::make_unique<NoteLine>(model_, handlers_);
    row.column = std::make_unique<LogColumn>(*row.line);
  }
  rows_[item.get()] = std::move(row);
}

void LogView::teardownItem(const Glib::RefPtr<Gtk::ListItem>& item) {
  if (item.get() == headerItem_) headerItem_ = nullptr;
  bound_.erase(item.get());
  item->unset_child();
  auto found = rows_.find(item.get());
  if (found == rows_.end()) return;
  if (spare_.size() < kSpareRows && found->second.line) {
    found->second.line->setHovering(false);
    spare_.push_back(std::move(found->second));
  }
  rows_.erase(found);
}

void LogView::bindItem(const Glib::RefPtr<Gtk::ListItem>& item) {
  const guint position = item->get_position();
  if (position == 0) {
    if (headerItem_ && headerItem_ != item.get()) headerItem_->unset_child();
    headerItem_ = item.get();
    item->set_child(headerColumn_);
    markEnd(*item);
    return;
  }
  auto found = rows_.find(item.get());
  if (found == rows_.end()) return;
  Row& row = found->second;
  if (item->get_child() != row.column.get()) item->set_child(*row.column);
  markEnd(*item);
  bound_[item.get()] = row.line.get();
  if (position <= shown_.size()) row.line->set(argsAt(position - 1), threads_);
}

void LogView::unbindItem(const Glib::RefPtr<Gtk::ListItem>& item) {
  if (item.get() == headerItem_) {
    item->unset_child();
    headerItem_ = nullptr;
    return;
  }
  bound_.erase(item.get());
}

std::vector<NoteLine*> LogView::lines() {
  std::vector<std::pair<guint, NoteLine*>> byPosition;
  for (auto& [item, line] : bound_) byPosition.emplace_back(item->get_position(), line);
  std::sort(byPosition.begin(), byPosition.end());
  std::vector<NoteLine*> out;
  for (auto& [position, line] : byPosition) out.push_back(line);
  return out;
}

}  // namespace tvn
