/*
 * Turns the typed text into one list of drafts and commands and runs the row chosen from it. Each
 * edit goes through search(), which sets the drafts at once or asks answers_ for them, and
 * refill(), which rebuilds rows_ and the list model; a late answer calls refill() again. The list
 * model holds only indices into rows_, so the two must be replaced together. Selection is kept in
 * index_ as a position that counts hits and commands but not headings, and keyboard and pointer
 * both go through it.
 */
#include "views/palette/palette_view.h"

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/image.h>
#include <gtkmm/listitem.h>
#include <gtkmm/separator.h>
#include <gtkmm/signallistitemfactory.h>

#include <utility>

#include "model/app_model.h"
#include "model/draft_search.h"
#include "model/l10n.h"
#include "views/shared/accessible.h"
#include "views/shared/cover_layer.h"
#include "views/shared/stylesheet.h"

namespace tvn {
namespace {

constexpr int kPanelWidth = 560;
constexpr int kPanelTop = 64;
constexpr int kListHeight = 380;

// The widgets of one list row; a heading uses only the title.
class RowView : public Gtk::Box {
 public:
  // Makes the widgets for every kind of row at once, since the list reuses a row view for
  // different items; bind() then shows the ones it needs.
  RowView() : Gtk::Box(Gtk::Orientation::HORIZONTAL, 10) {
    accessible::decorative(icon_);
    icon_.add_css_class("tvn-secondary");
    icon_.set_valign(Gtk::Align::START);
    append(icon_);
    auto* middle = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    middle->set_hexpand(true);
    title_.set_xalign(0);
    title_.set_ellipsize(Pango::EllipsizeMode::END);
    middle->append(title_);
    // The snippet is three labels side by side so that the middle one can have its own style; only
    // the last is cut with an ellipsis when space runs out.
    for (auto* part : {&before_, &mark_, &after_}) {
      part->add_css_class("tvn-caption");
      snippet_.append(*part);
    }
    before_.add_css_class("tvn-secondary");
    after_.add_css_class("tvn-secondary");
    mark_.add_css_class("tvn-palette-mark");
    after_.set_ellipsize(Pango::EllipsizeMode::END);
    after_.set_xalign(0);
    after_.set_hexpand(true);
    middle->append(snippet_);
    append(*middle);
    trailing_.add_css_class("tvn-caption");
    trailing_.add_css_class("tvn-tertiary");
    trailing_.set_margin_start(8);
    trailing_.set_valign(Gtk::Align::START);
    append(trailing_);
  }

  void bind(const PaletteView::Row& row) {
    using Kind = PaletteView::Row::Kind;
    // A reused view still carries the classes and snippet of its previous row, so these are taken
    // off before the new kind sets its own.
    remove_css_class("tvn-palette-heading");
    remove_css_class("tvn-palette-row");
    title_.remove_css_class("tvn-secondary");
    title_.remove_css_class("tvn-palette-title");
    snippet_.set_visible(false);
    switch (row.kind) {
      case Kind::heading:
        add_css_class("tvn-palette-heading");
        icon_.set_visible(false);
        trailing_.set_visible(false);
        title_.set_text(row.text);
        break;
      case Kind::hit: {
        add_css_class("tvn-palette-row");
        icon_.set_visible(true);
        icon_.set_from_icon_name("text-x-generic-symbolic");
        const auto& doc = row.hit.row;
        title_.set_text(doc.displayTitle(t("editor.new")));
        title_.add_css_class("tvn-palette-title");
        if (doc.title.empty()) title_.add_css_class("tvn-secondary");
        if (!row.hit.snippet.empty()) {
          const auto parts = Palette::split(row.hit.snippet);
          before_.set_text(parts.before);
          mark_.set_text(parts.mark);
          after_.set_text(parts.after);
          mark_.set_visible(parts.marked);
          snippet_.set_visible(true);
        }
        trailing_.set_visible(true);
        trailing_.set_text(L10n::when(doc.updatedAt));
        break;
      }
      case Kind::command:
        add_css_class("tvn-palette-row");
        icon_.set_visible(true);
        icon_.set_from_icon_name(row.command.icon);
        title_.set_text(row.command.title);
        trailing_.set_visible(!row.command.hint.empty());
        trailing_.set_text(row.command.hint);
        break;
    }
  }

 private:
  Gtk::Image icon_;
  Gtk::Label title_;
  Gtk::Box snippet_{Gtk::Orientation::HORIZONTAL};
  Gtk::Label before_, mark_, after_;
  Gtk::Label trailing_;
};

}  // namespace

// One row of the list model: its place in rows().
class PaletteView::Item : public Glib::Object {
 public:
  static Glib::RefPtr<Item> create(std::size_t at) {
    return Glib::make_refptr_for_instance(new Item(at));
  }
  std::size_t at;

 protected:
  explicit Item(std::size_t n) : Glib::ObjectBase(typeid(Item)), at(n) {}
};

PaletteView::PaletteView(AppModel& model)
    : model_(model),
      answers_(
          [this](const std::string& query) {
            return DraftSearch::shared().search(*model_.store, query, Palette::kFoundLimit);
          },
          [this](const std::string& query, std::vector<SearchHit> hits) {
            hits_ = std::move(hits);
            hitsQuery_ = query;
            refill();
            // The waiting position is emptied before it is used, so one Return runs one row. This
            // comes after refill(), when hits_ already belongs to the new query.
            if (auto position = std::exchange(runWhenFound_, std::nullopt)) runShown(*position);
          }) {
  CoverLayer::setUp(*this, backdrop_, [this] { close(); });

  floatingGlass(panel_, 16);
  panel_.add_css_class("tvn-palette");
  panel_.set_size_request(kPanelWidth, -1);
  panel_.set_halign(Gtk::Align::CENTER);
  panel_.set_valign(Gtk::Align::START);
  panel_.set_margin_top(kPanelTop);

  auto* searchRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
  searchRow->add_css_class("tvn-palette-search");
  field_.set_hexpand(true);
  field_.set_property("placeholder-text", Glib::ustring(t("app.palette.placeholder")));
  field_.add_css_class("tvn-palette-field");
  accessible::label(field_, t("app.palette.placeholder"));
  searchRow->append(field_);
  auto* esc = Gtk::make_managed<Gtk::Label>("esc");
  esc->add_css_class("tvn-caption");
  esc->add_css_class("tvn-tertiary");
  searchRow->append(*esc);
  panel_.append(*searchRow);
  panel_.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));

  store_ = Gio::ListStore<Glib::Object>::create();
  selection_ = Gtk::SingleSelection::create(store_);
  // With autoselect on, the selection would settle on a row by itself after a refill, and the
  // first row is a heading. Here select() does the choosing.
  selection_->set_autoselect(false);
  selection_->set_can_unselect(true);
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    item->set_child(*Gtk::make_managed<RowView>());
  });
  factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto row = std::dynamic_pointer_cast<Item>(item->get_item());
    auto* view = dynamic_cast<RowView*>(item->get_child());
    // An item is only a number, so it is checked against the current rows_ before use.
    if (!row || !view || row->at >= rows_.size()) return;
    const bool heading = rows_[row->at].kind == Row::Kind::heading;
    item->set_selectable(!heading);
    item->set_activatable(!heading);
    view->bind(rows_[row->at]);
  });
  list_.set_factory(factory);
  list_.set_model(selection_);
  // One click runs a row, and the pointer over a row selects it.
  list_.set_single_click_activate(true);
  // The keyboard focus stays in the search field even after a click in the list, so typing can go
  // on.
  list_.set_can_focus(false);
  list_.add_css_class("tvn-palette-list");
  list_.signal_activate().connect([this](guint at) {
    if (at < rows_.size() && rows_[at].kind != Row::Kind::heading) runShown(rows_[at].position);
  });
  // Takes over a selection made by the pointer. Changes made by the view itself are skipped
  // through selecting_, and "nothing selected" is the largest guint, which fails the size check.
  selection_->property_selected().signal_changed().connect([this] {
    if (selecting_) return;
    const guint at = selection_->get_selected();
    if (at < rows_.size() && rows_[at].kind != Row::Kind::heading) index_ = rows_[at].position;
  });
  scroller_.set_child(list_);
  scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller_.set_max_content_height(kListHeight);
  // The list is as tall as its rows up to kListHeight and scrolls beyond that, so a short result
  // gives a short panel.
  scroller_.set_propagate_natural_height(true);
  panel_.append(scroller_);
  empty_.set_text(t("app.palette.empty"));
  empty_.add_css_class("tvn-secondary");
  empty_.add_css_class("tvn-palette-empty");
  empty_.set_xalign(0);
  panel_.append(empty_);
  add_overlay(panel_);

  // The order matters: for an empty query search() fills hits_ at once and refill() shows it. For
  // other text refill() already matches the commands to it, beside the last drafts found.
  field_.signal_changed().connect([this] {
    index_ = 0;
    search();
    refill();
  });
  auto keys = Gtk::EventControllerKey::create();
  // In the capture phase the view sees keys before the field does, which would otherwise use
  // Return, Escape and the arrows itself. Keys not listed here return false and reach the field as
  // typing.
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [this](guint key, guint, Gdk::ModifierType) {
        switch (key) {
          case GDK_KEY_Down:
          case GDK_KEY_KP_Down:
            select(Palette::down(index_, count()));
            return true;
          case GDK_KEY_Up:
          case GDK_KEY_KP_Up:
            select(Palette::up(index_));
            return true;
          case GDK_KEY_Return:
          case GDK_KEY_KP_Enter:
          case GDK_KEY_ISO_Enter:
            run(index_);
            return true;
          case GDK_KEY_Escape:
            close();
            return true;
          default:
            return false;
        }
      },
      false);
  add_controller(keys);
  signal_map().connect([this] { field_.grab_focus(); });
  // With the field still empty this loads the newest drafts, so the palette opens with its rows in
  // place.
  search();
  refill();
}

void PaletteView::search() {
  // Text of spaces alone counts as no query and brings the newest drafts.
  const std::string q = Palette::trimmed(field_.get_text().raw());
  if (!q.empty()) {
    answers_.want(q);
    return;
  }
  answers_.drop();
  // A Return pressed for the earlier text is forgotten too; left set, it would run a row when some
  // later query is answered.
  runWhenFound_.reset();
  hits_ = Palette::hits(model_, "");
  hitsQuery_.clear();
}

// Number of rows that can be selected, so valid positions run from 0 to count() - 1. Two hits and
// three commands make seven rows with their headings, and count() gives 5.
std::size_t PaletteView::count() const {
  std::size_t n = 0;
  for (const auto& row : rows_) n += row.kind != Row::Kind::heading;
  return n;
}

void PaletteView::refill() {
  const std::string query = field_.get_text();
  // A copy, because its elements are moved into rows_ below while hits_ is still needed by
  // runShown() and by the next refill.
  auto hits = hits_;
  auto commands = Palette::commands(model_, query);
  rows_.clear();
  // Numbers hits and commands in one run across both groups. With two hits and one command, rows 0
  // and 3 are headings, the hits at rows 1 and 2 get positions 0 and 1, and the command at row 4
  // gets 2. A heading's 0 is only a filler, so code that looks up a position must check the kind
  // first.
  std::size_t position = 0;
  if (!hits.empty()) {
    rows_.push_back({Row::Kind::heading, 0, t("app.palette.docs"), {}, {}});
    for (auto& hit : hits) rows_.push_back({Row::Kind::hit, position++, "", std::move(hit), {}});
  }
  if (!commands.empty()) {
    rows_.push_back({Row::Kind::heading, 0, t("app.palette.commands"), {}, {}});
    for (auto& command : commands)
      rows_.push_back({Row::Kind::command, position++, "", {}, std::move(command)});
  }
  std::vector<Glib::RefPtr<Glib::Object>> items;
  items.reserve(rows_.size());
  // New items for every row make the list bind them all again, even where an index is the same as
  // before but its contents differ.
  for (std::size_t at = 0; at < rows_.size(); ++at) items.push_back(Item::create(at));
  // Replacing the items can change the list's selection; the flag keeps that from overwriting
  // index_, which select() below puts back.
  selecting_ = true;
  store_->splice(0, store_->get_n_items(), items);
  selecting_ = false;
  scroller_.set_visible(!rows_.empty());
  empty_.set_visible(rows_.empty());
  select(index_);
}

// Finds the row with this position and selects it in the list. If no row has it, as in an empty
// list, only index_ changes.
void PaletteView::select(std::size_t position) {
  index_ = position;
  for (std::size_t at = 0; at < rows_.size(); ++at) {
    if (rows_[at].kind == Row::Kind::heading || rows_[at].position != position) continue;
    selecting_ = true;
    selection_->set_selected(static_cast<guint>(at));
    selecting_ = false;
    // The heading above the first row of a group scrolls in with it.
    const guint shown = at > 0 && rows_[at - 1].kind == Row::Kind::heading ? at - 1 : at;
    list_.activate_action("list.scroll-to-item", Glib::Variant<guint32>::create(shown));
    return;
  }
}

// Running and closing take this view away: they happen once the current event is over.
void PaletteView::run(std::size_t position) {
  // Return right after a letter means the drafts of the text typed, not of the text before.
  if (answers_.waiting()) {
    // Kept until the answer arrives and the callback in the constructor runs it; a second Return
    // before then replaces the position.
    runWhenFound_ = position;
    return;
  }
  runShown(position);
}

void PaletteView::runShown(std::size_t position) {
  const std::string query = field_.get_text();
  // The hits and the query are copied into the task and the model is handed in, so it needs
  // nothing from this view, which may be gone when it runs. The copy also keeps the position tied
  // to the drafts shown when the row was chosen.
  CoverLayer::later(model_, [hits = hits_, query, position](AppModel& m) {
    Palette::run(m, hits, query, position);
  });
}

void PaletteView::close() {
  CoverLayer::later(model_, [](AppModel& m) { Palette::close(m); });
}

}  // namespace tvn
