/*
 * Draws one sidebar row in a widget that can be bound to one row after another, of any kind. bind
 * copies the row into row_, and the handlers read row_ when they run, so the controllers made once
 * in the constructor serve whichever row is bound. showParts turns row_ and the hover flag into
 * visible parts, and followMarks turns the model's drop marks into CSS classes. What the user does
 * goes to the model, which may rebind the row in turn. The text and focus of a rename live in the
 * shared draft, so they outlast the widget.
 */
#include "views/side_row_view.h"

#include <giomm/menu.h>
#include <giomm/simpleaction.h>
#include <giomm/simpleactiongroup.h>
#include <glibmm/main.h>
#include <gtkmm/accelerator.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/root.h>
#include <sigc++/adaptors/track_obj.h>

#include "model/app_model.h"
#include "model/l10n.h"
#include "views/accessible.h"
#include "views/doc_menu.h"
#include "views/menu_items.h"
#include "views/row_drag.h"

namespace tvn {
namespace {

using Kind = SidebarRow::Kind;

void setClass(Gtk::Widget& widget, const char* name, bool on) {
  if (on)
    widget.add_css_class(name);
  else
    widget.remove_css_class(name);
}

}  // namespace

SideRowView::SideRowView(AppModel& model, std::shared_ptr<RenameDraft> rename)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 8), model_(model), rename_(std::move(rename)) {
  add_css_class("tvn-side-row");
  icon_.add_css_class("tvn-side-icon");
  icon_.add_css_class("tvn-secondary");
  title_.set_ellipsize(Pango::EllipsizeMode::END);
  title_.set_single_line_mode(true);
  title_.set_xalign(0);
  title_.add_css_class("tvn-side-title");
  chevron_.set_pixel_size(10);
  chevron_.add_css_class("tvn-tertiary");
  count_.add_css_class("tvn-side-count");
  spacer_.set_hexpand(true);
  meta_.add_css_class("tvn-side-meta");
  meta_.add_css_class("tvn-tertiary");
  for (Gtk::Widget* part :
       std::initializer_list<Gtk::Widget*>{&icon_, &title_, &chevron_, &count_, &spacer_, &meta_})
    append(*part);

  auto hover = Gtk::EventControllerMotion::create();
  hover->signal_enter().connect([this](double, double) {
    hovering_ = true;
    showParts();
  });
  hover->signal_leave().connect([this] {
    hovering_ = false;
    showParts();
  });
  add_controller(hover);

  auto context = Gtk::GestureClick::create();
  context->set_button(3);
  // The handler holds the gesture as a plain pointer: a counted one, kept inside the gesture's own
  // signal, would keep the gesture alive for good. Only draft and folder rows claim the click; on
  // the others it stays free for other gestures.
  context->signal_pressed().connect([this, context = context.get()](int, double x, double y) {
    if (row_.kind == Kind::doc || row_.kind == Kind::folder) {
      context->set_state(Gtk::EventSequenceState::CLAIMED);
      popMenu(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 1, 1));
    }
  });
  add_controller(context);

  // What is dragged is looked up in the library when asked for, not when the widget was built,
  // since the row may have been rebound. An empty answer means there is nothing to drag, as for
  // headers, or for a draft the library no longer has.
  RowDrag::attach(*this, model_, [this]() -> std::optional<RowDragKind> {
    RowDragKind item;
    if (row_.kind == Kind::doc) {
      const DocRow* doc = model_.library.docRow(row_.uid);
      if (!doc) return std::nullopt;
      item.doc = *doc;
      // The group goes along with the draft, so that the drag carries where in the sidebar it was
      // picked up.
      item.group = row_.group;
      return item;
    }
    if (row_.kind == Kind::folder && !row_.renaming) {
      const FolderRow* folder = model_.library.folderRow(row_.uid);
      // row_ is a copy and can lag behind the library, so a rename in progress is checked for in
      // both before the folder may be dragged.
      if (!folder || model_.library.renamingFolder() == row_.uid) return std::nullopt;
      item.kind = RowDragKind::Kind::folder;
      item.folder = *folder;
      return item;
    }
    return std::nullopt;
  });

  RowDrop::attach(
      *this, {.accepts = [this] { return accepts(); },
              .onTarget =
                  [this](bool over) {
                    auto& library = model_.library;
                    if (row_.kind == Kind::drop) {
                      targeted_ = over;
                      setClass(*this, "tvn-targeted", over);
                    }
                    // Entering sets no mark here; onMove does that, as it knows the height of the
                    // pointer. Leaving clears a mark only while it still names this row: if row B
                    // has already set its own mark when row A hears of the leave, B's mark stays.
                    if (over) return;
                    if (library.dropLanding() && library.dropLanding()->uid == row_.uid)
                      library.dropLanding = std::nullopt;
                    if (row_.kind == Kind::folder && library.dropInto() == row_.uid)
                      library.dropInto = std::nullopt;
                  },
              .onMove =
                  [this](double, double y, double height) {
                    auto& library = model_.library;
                    if (row_.kind == Kind::doc) {
                      library.dropLanding = SidebarDrop::overDraft(
                          row_, library.isManual(row_.group.folder), y, height);
                    } else if (row_.kind == Kind::folder) {
                      // With dragging set, the folder as a whole is the target and gets the "into"
                      // mark; otherwise the mark is a line above or below it, chosen by the
                      // pointer's height in the row.
                      if (library.dragging())
                        library.dropInto = row_.uid;
                      else
                        library.dropLanding = DropLanding{row_.uid, SidebarDrop::below(y, height)};
                    }
                  },
              .onDrop = [this](std::vector<std::string> uids, double, double y,
                               const std::string& type) { dropped(std::move(uids), y, type); }});

  // The marks belong to the model and are shared by the rows, so each widget listens and decides
  // for itself whether a mark names its row.
  landing_ = model_.library.dropLanding.changed().connect([this] { followMarks(); });
  into_ = model_.library.dropInto.changed().connect([this] { followMarks(); });
}

SideRowView::~SideRowView() {
  // The slots capture this, so a mark changed after the widget is gone would call into freed
  // memory if they stayed connected.
  landing_.disconnect();
  into_.disconnect();
}

// Shows another row, or a newer state of the same one. Every part is set or cleared here, because
// the widget still carries what the previous row left. The order matters: row_ and the meta text
// come before showParts, which reads both, and the rename field is made and shown by showParts
// before continueRename fills it.
void SideRowView::bind(const SidebarRow& row) {
  const bool renaming = row.kind == Kind::folder && row.renaming && rename_->uid == row.uid;
  // Only the first bind of a rename finds fresh set. It seeds the draft with the title and clears
  // the flag, so a later bind resumes the typed text instead of starting over.
  const bool startsRenaming = renaming && rename_->fresh;
  if (startsRenaming) {
    rename_->text = row.title;
    rename_->fresh = false;
  }
  row_ = row;
  for (const char* kind :
       {"tvn-side-nav", "tvn-side-head", "tvn-side-drop", "tvn-side-folder", "tvn-side-doc"})
    remove_css_class(kind);
  // Indexed by the number of the kind, so these names must stand in the order of Kind's
  // enumerators; the list above is in another order, which does no harm for removal.
  static const char* const classes[] = {"tvn-side-nav", "tvn-side-drop", "tvn-side-head",
                                        "tvn-side-folder", "tvn-side-doc"};
  add_css_class(classes[static_cast<int>(row.kind)]);
  setClass(*this, "tvn-selected", row.selected);
  setClass(*this, "tvn-dashed", row.kind == Kind::drop && !row.icon.empty());
  setClass(*this, "tvn-indent", row.indent);
  setClass(*this, "tvn-dim", row.dim);
  // The highlight belongs to drop rows only. If the widget is rebound to another kind while
  // targeted, onTarget would no longer remove it, as it checks the kind first.
  if (row.kind != Kind::drop && targeted_) {
    targeted_ = false;
    remove_css_class("tvn-targeted");
  }

  title_.set_text(row.title);
  if (row.icon.empty())
    icon_.clear();
  else
    icon_.set_from_icon_name(row.icon);
  chevron_.set_from_icon_name(row.open ? "pan-down-symbolic" : "pan-end-symbolic");
  count_.set_text(row.kind == Kind::head ? row.meta : "");
  std::string meta;
  if (row.kind == Kind::nav) meta = row.meta;
  // A shortcut that parses replaces the row's meta text with its readable label; one that doesn't
  // leaves the meta text in place.
  if (row.kind == Kind::nav && !row.accel.empty()) {
    guint key = 0;
    GdkModifierType mods{};
    if (gtk_accelerator_parse(row.accel.c_str(), &key, &mods)) {
      // GTK hands over a newly allocated string, so it is copied into meta and then freed.
      char* text = gtk_accelerator_get_label(key, mods);
      meta = text;
      g_free(text);
    }
  }
  if (row.kind == Kind::folder) meta = row.meta;
  meta_.set_text(meta);

  accessible::label(*this, row.title);
  // The other kinds get an empty description, or a widget that last showed a folder would still be
  // announced as open or closed.
  if (row.kind == Kind::folder || (row.kind == Kind::head && row.toggles))
    accessible::description(*this, t(row.open ? "mac.folder.open" : "mac.folder.closed"));
  else
    accessible::description(*this, "");

  showParts();
  if (renaming) continueRename(startsRenaming);
  followMarks();
}

// The field shows the name typed so far, whichever widget showed it before, and takes the
// focus back when it had it: a fresh rename selects the whole name, a resumed one puts the
// cursor where it was.
void SideRowView::continueRename(bool starts) {
  // Text that already matches is left alone, so the cursor doesn't move. Otherwise binding_ is up
  // while the text is set, because set_text emits the changed signal and its handler would write
  // back into the draft.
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
        // Between the bind and this idle call the widget may have been given another row, or the
        // rename may have moved to another folder; either way the focus is no longer its business.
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
  // Cleared only past the rebuilding check above: during a rebuild the flag stays true, and
  // continueRename reads it in the next widget to take the focus back.
  rename_->focused = false;
  auto& library = model_.library;
  const std::string uid = rename_->uid;
  // A rename already ended is not committed again. After Escape, for instance, renamingFolder is
  // empty, so the loss of focus that follows stops here and the old name stays.
  if (library.renamingFolder() != uid) return;
  // A folder deleted meanwhile (by a sync) is not written back by its rename.
  // The name is copied: ending the rename clears what the sidebar kept of it.
  const std::string name = rename_->text;
  if (library.folderRow(uid))
    library.renameFolder(uid, name);
  else
    library.renamingFolder = std::nullopt;
}

// Makes the field on first use, since few rows are ever renamed, and returns the same one
// afterwards. It starts hidden; showParts decides when it shows. The box it is inserted into
// manages its lifetime.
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
  // The false at the end connects this ahead of the default handler, and returning true stops
  // Escape from going any further.
  keys->signal_key_pressed().connect(
      [this](guint key, guint, Gdk::ModifierType) {
        if (key != GDK_KEY_Escape) return false;
        model_.library.renamingFolder = std::nullopt;
        return true;
      },
      false);
  entry_->add_controller(keys);
  entry_->signal_changed().connect([this] {
    // Typing goes straight into the shared draft, so it survives a rebuild of the list. The checks
    // keep out text set by continueRename and the field of a row that isn't the one being renamed.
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
  // The button is made the first time the pointer enters a draft row, so rows never hovered do
  // without one. Its handler reads row_ at the click and so pins the row bound then.
  if (pin && !pin_) {
    pin_ = Gtk::make_managed<Gtk::Button>();
    pin_->set_has_frame(false);
    pin_->add_css_class("tvn-side-pin");
    pin_->signal_clicked().connect([this] { model_.library.togglePin(row_.uid); });
    insert_child_after(*pin_, meta_);
  }
  if (pin_) pin_->set_visible(pin);
  if (pin) {
    // Set again on each pass, as the same button serves pinned and unpinned rows.
    const std::string pinText = t(row_.pinned ? "mac.menu.unpin" : "mac.menu.pin");
    pin_->set_icon_name(row_.pinned ? "view-unpin-symbolic" : "view-pin-symbolic");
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
    // The pin button goes right after the meta text, and this one after the pin button if there is
    // one, so the order is the same whichever was made first.
    insert_child_after(*newFolder_, pin_ ? static_cast<Gtk::Widget&>(*pin_) : meta_);
  }
  if (newFolder_) newFolder_->set_visible(add);
}

// Runs after each bind and on each hover change, and sets the visibility of every part from the
// present state, so it can be called at any time after row_ and the meta text are set.
void SideRowView::showParts() {
  const Kind kind = row_.kind;
  icon_.set_visible(kind == Kind::nav || kind == Kind::folder || kind == Kind::doc ||
                    (kind == Kind::drop && !row_.icon.empty()));
  set_spacing(kind == Kind::head ? 4 : kind == Kind::drop ? 6 : 8);
  const bool renaming = kind == Kind::folder && row_.renaming;
  // Called only so that the field exists; the next line shows it.
  if (renaming) field();
  if (entry_) entry_->set_visible(renaming);
  title_.set_visible(!renaming);
  chevron_.set_visible((kind == Kind::head && row_.toggles) ||
                       (kind == Kind::folder && !row_.renaming));
  count_.set_visible(kind == Kind::head && !row_.meta.empty());
  meta_.set_visible(!meta_.get_text().empty());
  showButtons();
}

// Runs when either mark changes and at the end of bind, so a reused widget drops the previous
// row's marks. If the landing names row A with below set, A gets "tvn-drop-below" and the other
// rows lose both line classes.
void SideRowView::followMarks() {
  const auto& landing = model_.library.dropLanding();
  const bool lands =
      landing && landing->uid == row_.uid && (row_.kind == Kind::doc || row_.kind == Kind::folder);
  setClass(*this, "tvn-drop-above", lands && !landing->below);
  setClass(*this, "tvn-drop-below", lands && landing->below);
  setClass(*this, "tvn-drop-into",
           row_.kind == Kind::folder && model_.library.dropInto() == row_.uid);
}

// Works from its arguments alone and touches no widget state. A folder being renamed doesn't
// toggle, so a click on its row can't fold it in the middle of typing.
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

// The kinds of drag the bound row takes; an empty list, for navigation rows and headers, means
// none. A folder takes drafts to file and other folders to reorder, and dropped tells the two
// apart by type.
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

// The row as it was when the drop came, and every dropped uid, are copied before the model
// changes: each change may rebuild the list and rebind this row.
void SideRowView::dropped(std::vector<std::string> uids, double y, const std::string& type) {
  auto& library = model_.library;
  const SidebarRow row = row_;
  const double height = get_height();
  const bool below = SidebarDrop::below(y, height);
  // Copied along with the row and the height before the marks and dragging are reset, since the
  // unfile case below still needs to know where the drag began.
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
          // No position means the folders stay in their order.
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
            // Where the drag began decides what unfiling means: a draft from the pinned group
            // loses its pin, one from a folder leaves that folder, and one from any other group is
            // left as it is.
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

// Return commits what the field shows for the bound row. renameLeft uses the draft instead,
// because by then the row may have changed.
void SideRowView::commitRename() {
  if (row_.kind != Kind::folder) return;
  if (entry_) model_.library.renameFolder(row_.uid, entry_->get_text());
}

bool SideRowView::fieldFocused() {
  if (!entry_) return false;
  auto* root = entry_->get_root();
  auto* focus = root ? root->get_focus() : nullptr;
  // The focus usually sits on the text widget inside the entry, not on the entry itself, so a
  // descendant counts too.
  return focus && (focus == entry_ || focus->is_ancestor(*entry_));
}

// Opens the menu without a pointer position. True means that rows of this kind have a menu;
// popMenu may still open nothing if the library no longer has the item.
bool SideRowView::showMenu() {
  if (row_.kind != Kind::doc && row_.kind != Kind::folder) return false;
  popMenu(std::nullopt);
  return true;
}

// The point is in this widget's own coordinates, as the click gesture reports it; without one the
// menu is placed by the row.
void SideRowView::popMenu(std::optional<Gdk::Rectangle> at) {
  if (row_.kind == Kind::folder) return popFolderMenu(at);
  const DocRow* doc = model_.library.docRow(row_.uid);
  if (!doc) return;
  if (at)
    DocMenu::popAt(model_, *doc, true, row_.group, *this, at->get_x(), at->get_y());
  else
    DocMenu::pop(model_, *doc, true, row_.group, *this);
}

void SideRowView::popFolderMenu(std::optional<Gdk::Rectangle> at) {
  const FolderRow* folder = model_.library.folderRow(row_.uid);
  if (!folder || !get_root()) return;
  auto& library = model_.library;
  // The actions keep a copy of the uid, because the row can be rebound, or the folder deleted,
  // while the menu is open.
  const std::string uid = folder->uid;
  auto actions = Gio::SimpleActionGroup::create();
  actions->add_action("rename",
                      model_.whileAlive([&library, uid] { library.renamingFolder = uid; }));
  // The state picks the marked item: a manual folder starts as "manual", which matches
  // "folder.sort::manual" below. It is read afresh each time the menu is made.
  auto sort = Gio::SimpleAction::create_radio_string("sort", folder->manual ? "manual" : "recent");
  sort->signal_activate().connect(
      [&library, uid, alive = model_.alive()](const Glib::VariantBase& value) {
        // This handler is connected by hand rather than through whileAlive, so it checks for
        // itself that the model still exists before using the library reference.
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

  // Not a managed widget: it is deleted by hand once closed. The deletion waits for an idle call,
  // since the popover is still emitting its closed signal here, and it is unparented first because
  // it hangs on this row.
  auto* popover = new Gtk::PopoverMenu(menu);
  // The group name is the prefix the menu items use, as in "folder.rename"; if the two differ, the
  // items find no action and stay disabled.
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
