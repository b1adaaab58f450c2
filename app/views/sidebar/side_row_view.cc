#include "views/sidebar/side_row_view.h"

#include <pango/pangocairo.h>

#include <giomm/menu.h>
#include <giomm/simpleaction.h>
#include <giomm/simpleactiongroup.h>
#include <glibmm/main.h>
#include <gtkmm/accelerator.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/layoutmanager.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/root.h>
#include <sigc++/adaptors/track_obj.h>

#include <algorithm>
#include <array>

#include "model/app_model.h"
#include "model/l10n.h"
#include "views/shared/accessible.h"
#include "views/shared/doc_menu.h"
#include "views/shared/menu_items.h"
#include "views/sidebar/row_drag.h"

namespace tvn {
namespace {

using Kind = SidebarRow::Kind;

// The style classes a row sets by its state, one bit each in what it remembers having.
enum : unsigned {
  kSelected = 1u << 0,
  kDashed = 1u << 1,
  kIndent = 1u << 2,
  kDim = 1u << 3,
  kDropAbove = 1u << 4,
  kDropBelow = 1u << 5,
  kDropInto = 1u << 6,
};

// The height of a line of text in a label's font: the label's height when it shows one line
// of it. Kept for each font, as every title of the list is in one of a few.
int lineHeight(Gtk::Label& label) {
  PangoContext* context = gtk_widget_get_pango_context(GTK_WIDGET(label.gobj()));
  const PangoFontDescription* font = pango_context_get_font_description(context);
  PangoLanguage* language = pango_context_get_language(context);
  const double resolution = pango_cairo_context_get_resolution(context);
  struct Known {
    PangoFontDescription* font;
    PangoLanguage* language;
    double resolution;
    int height;
  };
  static std::vector<Known> known;
  for (const auto& k : known)
    if (k.language == language && k.resolution == resolution &&
        pango_font_description_equal(k.font, font))
      return k.height;
  PangoFontMetrics* metrics = pango_context_get_metrics(context, font, language);
  const int height = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(metrics) +
                                       pango_font_metrics_get_descent(metrics));
  pango_font_metrics_unref(metrics);
  // A handful of fonts at most; the oldest goes should there ever be more.
  if (known.size() >= 16) {
    pango_font_description_free(known.front().font);
    known.erase(known.begin());
  }
  known.push_back({pango_font_description_copy(font), language, resolution, height});
  return height;
}

}  // namespace

// Lays the parts out side by side as a horizontal box would, with the row's free space
// after the title's chevron and count. A title with nothing shown right after it is not
// measured: it takes the free space, and its text is laid out only at the width it gets.
class SideRowView::Layout : public Gtk::LayoutManager {
 public:
  explicit Layout(SideRowView& row) : Glib::ObjectBase("TvnSideRowLayout"), row_(row) {}

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc(const Gtk::Widget&) const override {
    return Gtk::SizeRequestMode::CONSTANT_SIZE;
  }

  void measure_vfunc(const Gtk::Widget&, Gtk::Orientation orientation, int, int& minimum,
                     int& natural, int& minimumBaseline, int& naturalBaseline) const override {
    minimumBaseline = naturalBaseline = -1;
    minimum = natural = 0;
    const Parts parts = collect(orientation == Gtk::Orientation::HORIZONTAL);
    if (orientation == Gtk::Orientation::HORIZONTAL) {
      const int gaps = row_.spacing_ * std::max(0, static_cast<int>(parts.count) - 1);
      minimum = natural = gaps;
      for (size_t i = 0; i < parts.count; ++i) {
        minimum += parts.at[i].minimum;
        natural += parts.at[i].natural;
      }
      return;
    }
    for (size_t i = 0; i < parts.count; ++i) {
      const Part& part = parts.at[i];
      if (!part.widget) continue;
      int low = 0, high = 0;
      if (part.widget == &row_.title_ && parts.titleFills) {
        low = high = lineHeight(row_.title_);
      } else {
        int b1 = -1, b2 = -1;
        part.widget->measure(Gtk::Orientation::VERTICAL, -1, low, high, b1, b2);
      }
      minimum = std::max(minimum, low);
      natural = std::max(natural, high);
    }
  }

  void allocate_vfunc(const Gtk::Widget&, int width, int height, int) override {
    // A menu opened on the row is a surface of its own: it takes no part of the row and
    // places itself against it.
    for (Gtk::Widget* child = row_.get_first_child(); child; child = child->get_next_sibling())
      if (GTK_IS_POPOVER(child->gobj()) && child->get_visible())
        gtk_popover_present(GTK_POPOVER(child->gobj()));
    Parts parts = collect(true);
    if (parts.count == 0) return;
    int extra = width - row_.spacing_ * (static_cast<int>(parts.count) - 1);
    for (size_t i = 0; i < parts.count; ++i) extra -= parts.at[i].minimum;
    // Towards the natural widths first, the parts short of the least first; the rest to the
    // parts that expand.
    std::array<size_t, kMaxParts> order{};
    for (size_t i = 0; i < parts.count; ++i) order[i] = i;
    auto gap = [&](size_t i) { return parts.at[i].natural - parts.at[i].minimum; };
    std::stable_sort(order.begin(), order.begin() + static_cast<long>(parts.count),
                     [&](size_t a, size_t b) { return gap(a) > gap(b); });
    std::array<int, kMaxParts> widths{};
    for (size_t i = 0; i < parts.count; ++i) widths[i] = parts.at[i].minimum;
    for (size_t left = parts.count; extra > 0 && left > 0; --left) {
      const size_t i = order[left - 1];
      const int glue = (extra + static_cast<int>(left) - 1) / static_cast<int>(left);
      const int grow = std::min(glue, gap(i));
      widths[i] += grow;
      extra -= grow;
    }
    int expanding = 0;
    for (size_t i = 0; i < parts.count; ++i) expanding += parts.at[i].expands ? 1 : 0;
    if (extra > 0 && expanding > 0) {
      const int share = extra / expanding;
      int odd = extra % expanding;
      for (size_t i = 0; i < parts.count; ++i) {
        if (!parts.at[i].expands) continue;
        widths[i] += share + (odd > 0 ? 1 : 0);
        if (odd > 0) --odd;
      }
    }
    const bool mirrored = row_.get_direction() == Gtk::TextDirection::RTL;
    const int shift = row_.swipe_ ? row_.swipe_->shift() : 0;
    if (row_.swipe_) row_.swipe_->allocate(width, height);
    int x = 0;
    for (size_t i = 0; i < parts.count; ++i) {
      if (Gtk::Widget* widget = parts.at[i].widget) {
        const int at = (mirrored ? width - x - widths[i] : x) + shift;
        widget->size_allocate(Gtk::Allocation(at, 0, widths[i], height), -1);
      }
      x += widths[i] + row_.spacing_;
    }
  }

 private:
  static constexpr size_t kMaxParts = 12;
  struct Part {
    Gtk::Widget* widget = nullptr;  // none for the free space
    int minimum = 0;
    int natural = 0;
    bool expands = false;
  };
  struct Parts {
    std::array<Part, kMaxParts> at{};
    size_t count = 0;
    bool titleFills = false;
  };

  bool trailing(const Gtk::Widget* widget) const {
    return widget == row_.meta_ || widget == row_.pin_ || widget == row_.newFolder_;
  }

  // Menus and swipe buttons place themselves; they are no part of the row's line.
  bool aside(Gtk::Widget* widget) const {
    return GTK_IS_NATIVE(widget->gobj()) || (row_.swipe_ && row_.swipe_->holds(widget));
  }

  // The parts shown, in order, with the free space among them; their widths when `widths`.
  Parts collect(bool widths) const {
    Parts parts;
    // The title fills the row when nothing stands between it and the free space.
    parts.titleFills = row_.title_.get_visible();
    bool afterTitle = false;
    for (Gtk::Widget* child = row_.get_first_child(); child; child = child->get_next_sibling()) {
      if (child == &row_.title_) {
        afterTitle = true;
        continue;
      }
      if (!afterTitle || trailing(child) || aside(child)) continue;
      if (child->get_visible()) parts.titleFills = false;
    }
    bool space = false;
    auto addSpace = [&] {
      space = true;
      if (parts.titleFills || parts.count >= kMaxParts) return;
      parts.at[parts.count++] = Part{nullptr, 0, 0, true};
    };
    for (Gtk::Widget* child = row_.get_first_child(); child; child = child->get_next_sibling()) {
      if (aside(child)) continue;
      if (!space && trailing(child)) addSpace();
      if (!child->get_visible() || parts.count >= kMaxParts) continue;
      Part part{child};
      if (child == &row_.title_ && parts.titleFills) {
        part.expands = true;
      } else {
        part.expands = child->compute_expand(Gtk::Orientation::HORIZONTAL);
        if (widths) {
          int b1 = -1, b2 = -1;
          child->measure(Gtk::Orientation::HORIZONTAL, -1, part.minimum, part.natural, b1, b2);
        }
      }
      parts.at[parts.count++] = part;
    }
    if (!space) addSpace();
    return parts;
  }

  SideRowView& row_;
};

SideRowView::SideRowView(AppModel& model, std::shared_ptr<RenameDraft> rename)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL), model_(model), rename_(std::move(rename)) {
  set_layout_manager(Glib::make_refptr_for_instance(new Layout(*this)));
  set_hexpand(true);
  add_css_class("tvn-side-row");
  accessible::decorative(icon_);
  icon_.add_css_class("tvn-side-icon");
  icon_.add_css_class("tvn-secondary");
  title_.set_ellipsize(Pango::EllipsizeMode::END);
  title_.set_single_line_mode(true);
  title_.set_xalign(0);
  title_.add_css_class("tvn-side-title");
  append(icon_);
  append(title_);
}

SideRowView::~SideRowView() {
  if (gone_) gone_(this);
}

void SideRowView::bind(const SidebarRow& row) {
  const bool renaming = row.kind == Kind::folder && row.renaming && rename_->uid == row.uid;
  const bool startsRenaming = renaming && rename_->fresh;
  if (startsRenaming) {
    rename_->text = row.title;
    rename_->fresh = false;
  }
  // Setting a label's text lays it out again, even to the text it shows.
  const bool retitled = row.title != row_.title;
  row_ = row;
  // The kind's class changes only with the kind: each change restyles the row.
  static const char* const classes[] = {"tvn-side-nav", "tvn-side-drop", "tvn-side-head",
                                        "tvn-side-folder", "tvn-side-doc"};
  const int kind = static_cast<int>(row.kind);
  if (kind != kindShown_) {
    if (kindShown_ >= 0) remove_css_class(classes[kindShown_]);
    add_css_class(classes[kind]);
    kindShown_ = kind;
  }
  setClass(kSelected, "tvn-selected", row.selected);
  setClass(kDashed, "tvn-dashed", row.kind == Kind::drop && !row.icon.empty());
  setClass(kIndent, "tvn-indent", row.indent);
  setClass(kDim, "tvn-dim", row.dim);
  if (row.kind != Kind::drop && targeted_) {
    targeted_ = false;
    remove_css_class("tvn-targeted");
  }

  if (retitled) title_.set_text(row.title);
  setIcon(icon_, iconShown_, row.icon);
  const bool chevron =
      (row.kind == Kind::head && row.toggles) || (row.kind == Kind::folder && !row.renaming);
  if (chevron && !chevron_) {
    chevron_ = Gtk::make_managed<Gtk::Image>();
    accessible::decorative(*chevron_);
    chevron_->set_pixel_size(10);
    chevron_->add_css_class("tvn-tertiary");
    insert_child_after(*chevron_, entry_ ? static_cast<Gtk::Widget&>(*entry_) : title_);
  }
  if (chevron_) {
    chevron_->set_visible(chevron);
    if (chevron)
      setIcon(*chevron_, chevronShown_, row.open ? "pan-down-symbolic" : "pan-end-symbolic");
  }
  const bool count = row.kind == Kind::head && !row.meta.empty();
  if (count && !count_) {
    count_ = Gtk::make_managed<Gtk::Label>();
    count_->add_css_class("tvn-side-count");
    insert_child_after(*count_, chevron_ ? static_cast<Gtk::Widget&>(*chevron_)
                                : entry_ ? static_cast<Gtk::Widget&>(*entry_)
                                         : title_);
  }
  if (count_) {
    count_->set_visible(count);
    count_->set_text(count ? row.meta : "");
  }
  std::string meta;
  if (row.kind == Kind::nav) meta = row.meta;
  if (row.kind == Kind::nav && !row.accel.empty()) {
    guint key = 0;
    GdkModifierType mods{};
    if (gtk_accelerator_parse(row.accel.c_str(), &key, &mods)) {
      char* text = gtk_accelerator_get_label(key, mods);
      meta = text;
      g_free(text);
    }
  }
  if (row.kind == Kind::folder) meta = row.meta;
  if (!meta.empty() || meta_) {
    this->meta().set_text(meta);
    meta_->set_visible(!meta.empty());
  }

  // Told again only when they change: each telling is a message to assistive technologies.
  std::string description;
  if (row.kind == Kind::folder || (row.kind == Kind::head && row.toggles))
    description = t(row.open ? "mac.folder.open" : "mac.folder.closed");
  if (!told_ || row.title != toldLabel_) accessible::label(*this, row.title);
  if (!told_ || description != toldDescription_) accessible::description(*this, description);
  told_ = true;
  toldLabel_ = row.title;
  toldDescription_ = std::move(description);

  showParts();
  if (renaming) continueRename(startsRenaming);
  followMarks();
  if (swipe_) {
    if (row.kind == Kind::doc)
      swipe_->setDraft(row.uid, row.pinned);
    else
      swipe_->close();
  }
}

void SideRowView::setClass(unsigned bit, const char* name, bool on) {
  // Each change restyles the row; most binds change none of these.
  if (((classes_ & bit) != 0) == on) return;
  classes_ ^= bit;
  if (on)
    add_css_class(name);
  else
    remove_css_class(name);
}

void SideRowView::setIcon(Gtk::Image& image, std::string& shown, const std::string& name) {
  // Setting an icon clears the image first, even to the icon it shows.
  if (shown == name) return;
  shown = name;
  if (name.empty())
    image.clear();
  else
    image.set_from_icon_name(name);
}

Gtk::Label& SideRowView::meta() {
  if (meta_) return *meta_;
  meta_ = Gtk::make_managed<Gtk::Label>();
  meta_->add_css_class("tvn-side-meta");
  meta_->add_css_class("tvn-tertiary");
  meta_->set_visible(false);
  // Before the buttons, which come after it.
  Gtk::Widget* before = count_     ? static_cast<Gtk::Widget*>(count_)
                        : chevron_ ? static_cast<Gtk::Widget*>(chevron_)
                        : entry_   ? static_cast<Gtk::Widget*>(entry_)
                                   : &title_;
  insert_child_after(*meta_, *before);
  return *meta_;
}

void SideRowView::setHovering(bool hovering) {
  if (hovering_ == hovering) return;
  hovering_ = hovering;
  showParts();
}

// The field shows the name typed so far, whichever widget showed it before, and takes the
// focus back when it had it: a fresh rename selects the whole name, a resumed one puts the
// cursor where it was.
void SideRowView::continueRename(bool starts) {
  if (field().get_text().raw() != rename_->text) {
    binding_ = true;
    entry_->set_text(rename_->text);
    binding_ = false;
  }
  if (!rename_->focused || fieldFocused()) return;
  // Focus once the field is on screen; the widget may be gone by then, as the list drops
  // those of rows it no longer needs.
  Glib::signal_idle().connect_once(sigc::track_obj(
      [this, uid = row_.uid, starts] {
        if (!row_.renaming || row_.uid != uid || rename_->uid != uid) return;
        // The list may have put the focus in the field already, selecting all of it.
        if (!fieldFocused()) entry_->grab_focus();
        if (starts || rename_->position < 0)
          entry_->select_region(0, -1);
        else
          entry_->set_position(rename_->position);
      },
      *this));
}

// Leaving the field commits the name, unless the field only went because the list was
// rebuilt under it: the row's field then takes the focus back. The row may already be bound
// to another row here; the name typed is kept apart.
void SideRowView::renameLeft() {
  if (rename_->uid.empty() || rename_->rebuilding) return;
  rename_->focused = false;
  auto& library = model_.library;
  const std::string uid = rename_->uid;
  if (library.renamingFolder() != uid) return;
  // A folder deleted meanwhile (by a sync) is not written back by its rename.
  // The name is copied: ending the rename clears what the sidebar kept of it.
  const std::string name = rename_->text;
  if (library.folderRow(uid))
    library.renameFolder(uid, name);
  else
    library.renamingFolder = std::nullopt;
}

Gtk::Entry& SideRowView::field() {
  if (entry_) return *entry_;
  entry_ = Gtk::make_managed<Gtk::Entry>();
  entry_->set_placeholder_text(t("app.folder.name"));
  entry_->add_css_class("tvn-side-rename");
  entry_->set_hexpand(true);
  entry_->set_visible(false);
  insert_child_after(*entry_, title_);
  // The rename field: Return commits, Escape keeps the old name, leaving the field commits.
  entry_->signal_activate().connect([this] { commitRename(); });
  auto keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(
      [this](guint key, guint, Gdk::ModifierType) {
        if (key != GDK_KEY_Escape) return false;
        model_.library.renamingFolder = std::nullopt;
        return true;
      },
      false);
  entry_->add_controller(keys);
  entry_->signal_changed().connect([this] {
    if (!binding_ && row_.renaming && rename_->uid == row_.uid) rename_->text = entry_->get_text();
  });
  auto focus = Gtk::EventControllerFocus::create();
  focus->signal_enter().connect([this] {
    if (row_.renaming && rename_->uid == row_.uid) rename_->focused = true;
  });
  // Only the field of the row being renamed ends the rename by losing the focus: a field
  // whose row was rebound to another row, or taken out of the list, leaves it to that row.
  focus->signal_leave().connect([this] {
    if (row_.kind == Kind::folder && row_.renaming && rename_->uid == row_.uid && get_parent() &&
        entry_ && entry_->get_visible())
      renameLeft();
  });
  entry_->add_controller(focus);

  return *entry_;
}

// The pin button of a draft row under the pointer, and the new-folder button of the folders
// header.
void SideRowView::showButtons() {
  const bool pin = row_.kind == Kind::doc && hovering_;
  if (pin && !pin_) {
    pin_ = Gtk::make_managed<Gtk::Button>();
    pin_->set_has_frame(false);
    pin_->add_css_class("tvn-side-pin");
    pin_->signal_clicked().connect([this] { model_.library.togglePin(row_.uid); });
    insert_child_after(*pin_, meta());
  }
  if (pin_) pin_->set_visible(pin);
  if (pin) {
    const std::string pinText = t(row_.pinned ? "mac.menu.unpin" : "mac.menu.pin");
    pin_->set_icon_name(row_.pinned ? "tvn-unpin-symbolic" : "view-pin-symbolic");
    pin_->set_tooltip_text(pinText);
    accessible::label(*pin_, pinText);
  }
  const bool add = row_.kind == Kind::head && row_.uid == kGroupFolders;
  if (add && !newFolder_) {
    newFolder_ = Gtk::make_managed<Gtk::Button>();
    newFolder_->set_icon_name("list-add-symbolic");
    newFolder_->set_has_frame(false);
    newFolder_->add_css_class("tvn-side-new-folder");
    newFolder_->set_tooltip_text(t("app.folder.new"));
    accessible::label(*newFolder_, t("app.folder.new"));
    newFolder_->signal_clicked().connect([this] { model_.library.newFolder(); });
    insert_child_after(*newFolder_, pin_ ? static_cast<Gtk::Widget&>(*pin_) : meta());
  }
  if (newFolder_) newFolder_->set_visible(add);
}

void SideRowView::showParts() {
  const Kind kind = row_.kind;
  icon_.set_visible(kind == Kind::nav || kind == Kind::folder || kind == Kind::doc ||
                    (kind == Kind::drop && !row_.icon.empty()));
  const int spacing = kind == Kind::head ? 4 : kind == Kind::drop ? 6 : 8;
  if (spacing != spacing_) {
    spacing_ = spacing;
    queue_resize();
  }
  const bool renaming = kind == Kind::folder && row_.renaming;
  if (renaming) field();
  if (entry_) entry_->set_visible(renaming);
  title_.set_visible(!renaming);
  showButtons();
}

void SideRowView::followMarks() {
  const auto& landing = model_.library.dropLanding();
  const bool lands =
      landing && landing->uid == row_.uid && (row_.kind == Kind::doc || row_.kind == Kind::folder);
  setClass(kDropAbove, "tvn-drop-above", lands && !landing->below);
  setClass(kDropBelow, "tvn-drop-below", lands && landing->below);
  setClass(kDropInto, "tvn-drop-into",
           row_.kind == Kind::folder && model_.library.dropInto() == row_.uid);
}

bool SideRowView::swipeBy(double dx) {
  if (row_.kind != Kind::doc) return false;
  if (!swipe_) {
    swipe_ = std::make_unique<RowSwipe>(*this, model_);
    swipe_->setDraft(row_.uid, row_.pinned);
  }
  swipe_->moveBy(dx);
  return true;
}

bool SideRowView::swipeReleased() {
  return swipe_ && swipe_->release();
}

void SideRowView::closeSwipe() {
  if (swipe_) swipe_->close();
}

std::vector<Gtk::Button*> SideRowView::swipeButtons() const {
  return swipe_ ? swipe_->shown() : std::vector<Gtk::Button*>{};
}

void SideRowView::activate(AppModel& model, const SidebarRow& row) {
  auto& library = model.library;
  switch (row.kind) {
    case Kind::nav:
      model.navigation.select(row.sel);
      break;
    case Kind::doc:
      model.navigation.open(row.uid);
      break;
    case Kind::head:
      if (row.toggles) library.toggleGroup(row.uid);
      break;
    case Kind::folder:
      if (library.renamingFolder() != row.uid) library.toggleFolder(row.uid);
      break;
    case Kind::drop:
      break;
  }
}

std::optional<RowDragKind> SideRowView::dragItem() const {
  RowDragKind item;
  if (row_.kind == Kind::doc) {
    const DocRow* doc = model_.library.docRow(row_.uid);
    if (!doc) return std::nullopt;
    item.doc = *doc;
    item.group = row_.group;
    return item;
  }
  if (row_.kind == Kind::folder && !row_.renaming) {
    const FolderRow* folder = model_.library.folderRow(row_.uid);
    if (!folder || model_.library.renamingFolder() == row_.uid) return std::nullopt;
    item.kind = RowDragKind::Kind::folder;
    item.folder = *folder;
    return item;
  }
  return std::nullopt;
}

void SideRowView::dragEntered() {
  if (row_.kind != Kind::drop) return;
  targeted_ = true;
  add_css_class("tvn-targeted");
}

void SideRowView::dragMoved(double y) {
  auto& library = model_.library;
  const double height = get_height();
  if (row_.kind == Kind::doc) {
    library.dropLanding =
        SidebarDrop::overDraft(row_, library.isManual(row_.group.folder), y, height);
  } else if (row_.kind == Kind::folder) {
    if (library.dragging())
      library.dropInto = row_.uid;
    else
      library.dropLanding = DropLanding{row_.uid, SidebarDrop::below(y, height)};
  }
}

void SideRowView::dragLeft() {
  auto& library = model_.library;
  if (row_.kind == Kind::drop) {
    targeted_ = false;
    remove_css_class("tvn-targeted");
  }
  if (library.dropLanding() && library.dropLanding()->uid == row_.uid)
    library.dropLanding = std::nullopt;
  if (row_.kind == Kind::folder && library.dropInto() == row_.uid) library.dropInto = std::nullopt;
}

std::vector<std::string> SideRowView::accepts() const {
  switch (row_.kind) {
    case Kind::doc:
    case Kind::drop:
      return {RowDrag::kDraftMime};
    case Kind::folder:
      return {RowDrag::kDraftMime, RowDrag::kFolderMime};
    default:
      return {};
  }
}

// The row as it is when the drop comes is kept for the drop; the uids are all read before
// the model changes, and each change may rebuild the list and rebind this row.
RowDrop::Landing SideRowView::landing(double y, const std::string& type) const {
  return [&model = model_, row = row_, height = static_cast<double>(get_height()), y,
          type](std::vector<std::string> uids) { dropped(model, row, height, uids, y, type); };
}

void SideRowView::dropped(AppModel& model, const SidebarRow& row, double height,
                          const std::vector<std::string>& uids, double y, const std::string& type) {
  auto& library = model.library;
  const bool below = SidebarDrop::below(y, height);
  const SideGroup from = library.dragFrom;
  library.dropLanding = std::nullopt;
  if (library.dropInto()) library.dropInto = std::nullopt;
  if (library.dragging()) library.dragging = false;
  for (const auto& uid : uids) {
    switch (row.kind) {
      case Kind::doc:
        library.dropOnRow(uid, row.uid, row.group, below);
        break;
      case Kind::folder:
        if (type == RowDrag::kFolderMime) {
          if (auto at = SidebarDrop::folderPosition(library.folders(), row.uid, y, height))
            library.placeFolder(uid, *at);
        } else {
          library.moveToFolder(uid, row.uid, false);
        }
        break;
      case Kind::drop:
        switch (row.drop) {
          case SidebarRow::DropAction::pin:
            library.placePinned(uid, 0);
            break;
          case SidebarRow::DropAction::intoFolder:
            library.moveToFolder(uid, row.uid, false);
            break;
          case SidebarRow::DropAction::unfile:
            if (from.kind == SideGroup::Kind::pinned)
              library.setPinned(uid, false);
            else if (from.kind == SideGroup::Kind::folder)
              library.moveToFolder(uid, std::nullopt, false);
            break;
        }
        break;
      default:
        break;
    }
  }
}

void SideRowView::commitRename() {
  if (row_.kind != Kind::folder) return;
  if (entry_) model_.library.renameFolder(row_.uid, entry_->get_text());
}

bool SideRowView::fieldFocused() {
  if (!entry_) return false;
  auto* root = entry_->get_root();
  auto* focus = root ? root->get_focus() : nullptr;
  return focus && (focus == entry_ || focus->is_ancestor(*entry_));
}

bool SideRowView::showMenuAt(double x) {
  if (row_.kind != Kind::doc && row_.kind != Kind::folder) return false;
  popMenu(PopupMenu::besideRow(*this, x));
  return true;
}

bool SideRowView::showMenu() {
  if (row_.kind != Kind::doc && row_.kind != Kind::folder) return false;
  popMenu(std::nullopt);
  return true;
}

void SideRowView::popMenu(std::optional<Gdk::Rectangle> at) {
  if (row_.kind == Kind::folder) return popFolderMenu(at);
  const DocRow* doc = model_.library.docRow(row_.uid);
  if (!doc) return;
  if (at) {
    auto* popover = DocMenu::pop(model_, *doc, true, row_.group, *this);
    if (popover) {
      popover->set_pointing_to(*at);
      popover->set_offset(0, 0);
    }
  } else
    DocMenu::pop(model_, *doc, true, row_.group, *this);
}

void SideRowView::popFolderMenu(std::optional<Gdk::Rectangle> at) {
  const FolderRow* folder = model_.library.folderRow(row_.uid);
  if (!folder || !get_root()) return;
  auto& library = model_.library;
  const std::string uid = folder->uid;
  auto actions = Gio::SimpleActionGroup::create();
  actions->add_action("rename",
                      model_.whileAlive([&library, uid] { library.renamingFolder = uid; }));
  auto sort = Gio::SimpleAction::create_radio_string("sort", folder->manual ? "manual" : "recent");
  sort->signal_activate().connect(
      [&library, uid, alive = model_.alive()](const Glib::VariantBase& value) {
        if (!*alive) return;
        auto chosen = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
        library.setFolderManual(uid, chosen == "manual");
      });
  actions->add_action(sort);
  actions->add_action("delete", model_.whileAlive([&library, uid] { library.deleteFolder(uid); }));

  auto menu = Gio::Menu::create();
  auto first = Gio::Menu::create();
  first->append(t("mac.menu.rename_folder"), "folder.rename");
  menu->append_section(first);
  auto order = Gio::Menu::create();
  order->append(t("mac.folder.sort_recent"), "folder.sort::recent");
  order->append(t("mac.folder.sort_manual"), "folder.sort::manual");
  menu->append_section(t("mac.folder.sort"), order);
  auto last = Gio::Menu::create();
  last->append(t("mac.menu.delete_folder"), "folder.delete");
  menu->append_section(last);

  auto* popover = new Gtk::PopoverMenu(menu);
  popover->insert_action_group("folder", actions);
  popover->set_has_arrow(false);
  popover->set_halign(Gtk::Align::START);
  popover->set_parent(*this);
  if (at) popover->set_pointing_to(*at);
  popover->signal_closed().connect([popover] {
    Glib::signal_idle().connect_once([popover] {
      popover->unparent();
      delete popover;
    });
  });
  PopupMenu::shown().emit(*popover);
  popover->popup();
}

}  // namespace tvn
