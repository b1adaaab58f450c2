/*
 * Builds the window's top bar once, in the constructor, and afterwards only copies model state
 * into it. Model signals call refreshTitle, refreshDocItems and refreshPencil, each of which reads
 * the model afresh, so they can run repeatedly and in whatever order the signals come. Clicks go
 * the other way, to the model's navigation and commands, and show up here only through those
 * signals. Whether the route is Route::doc decides if the title acts as a menu button and if the
 * pencil and the group of three are shown.
 */
#include "views/window/window_toolbar.h"

#include <gtkmm/popovermenu.h>
#include <gtkmm/root.h>

#include "model/app_model.h"
#include "model/command_table.h"
#include "model/l10n.h"
#include "views/shared/accessible.h"
#include "views/shared/anchor.h"
#include "views/window/display_options.h"
#include "views/shared/menu_items.h"

namespace tvn {
namespace {

// " (Ctrl+I)": the shortcut of a command as the tooltips show it, or nothing.
std::string shortcutSuffix(std::string_view id) {
  // An id the table does not know and a command without keys both give an empty string, so callers
  // append the result unchecked. The leading space belongs to the suffix: keys "Ctrl+I" after the
  // name "Focus" give "Focus (Ctrl+I)".
  const Cmd* cmd = CommandTable::shared().byId(id);
  if (!cmd) return {};
  std::string keys = cmd->keysDisplay();
  return keys.empty() ? std::string() : " (" + keys + ")";
}

// The button's name is what it does; its tooltip adds the keys. The icon says nothing more.
void iconButton(Gtk::Button& button, Gtk::Image& icon, const char* iconName,
                const std::string& name, const std::string& keys, const char* anchor) {
  accessible::decorative(icon);
  icon.set_from_icon_name(iconName);
  button.set_child(icon);
  button.set_tooltip_text(name + keys);
  accessible::label(button, name);
  button.add_css_class("tvn-toolbar-item");
  button.set_focus_on_click(false);
  Anchor::mark(icon, anchor);
}

}  // namespace

// The texts are the visible title, the subtitle and the page's name. Drafts, record and log leave
// the first two empty, so the bar stays blank there and refreshTitle uses the third as the
// accessible name; templates shows its name as well.
DetailTitles detailTitles(AppModel& model) {
  switch (model.navigation.route()) {
    case Route::doc:
      return {model.navigation.titleText(), model.navigation.subtitle(),
              model.navigation.titleText()};
    case Route::drafts:
      return {{}, {}, t("library.title")};
    case Route::templates:
      return {t("app.nav.templates"), {}, t("app.nav.templates")};
    case Route::record:
      return {{}, {}, t("record.title")};
    case Route::log:
      return {{}, {}, t("log.title")};
  }
  // A route without a case above ends here, with all three texts empty.
  return {};
}

WindowToolbar::WindowToolbar(AppModel& model, Glib::RefPtr<Gio::MenuModel> primaryMenu)
    : model_(model) {
  add_css_class("tvn-toolbar");

  // The title item.
  title_.add_css_class("tvn-title");
  // An ellipsized label can shrink below the width of its text, so a long draft title does not
  // force the window to stay wide.
  title_.set_ellipsize(Pango::EllipsizeMode::END);
  title_.set_single_line_mode(true);
  title_.set_xalign(0);
  accessible::decorative(chevron_);
  chevron_.set_from_icon_name("pan-down-symbolic");
  chevron_.set_pixel_size(8);
  chevron_.add_css_class("tvn-tertiary");
  titleRow_.append(title_);
  titleRow_.append(chevron_);
  subtitle_.add_css_class("tvn-subtitle");
  subtitle_.add_css_class("tvn-secondary");
  subtitle_.set_ellipsize(Pango::EllipsizeMode::END);
  subtitle_.set_single_line_mode(true);
  subtitle_.set_xalign(0);
  titleBox_.append(titleRow_);
  titleBox_.append(subtitle_);
  titleBox_.set_valign(Gtk::Align::CENTER);
  titleButton_.set_child(titleCap_);
  titleButton_.set_has_frame(false);
  titleButton_.set_focus_on_click(false);
  titleButton_.add_css_class("tvn-title-item");
  titleButton_.add_css_class("tvn-toolbar-item");
  titleButton_.signal_clicked().connect([this] { popTitleMenu(); });
  Anchor::mark(titleBox_, "title");
  set_title_widget(titleButton_);

  // The primary menu: the menu bar's menus, for the mouse and for F10.
  primary_.set_icon_name("open-menu-symbolic");
  primary_.set_tooltip_text(t("mac.menu.main"));
  accessible::label(primary_, t("mac.menu.main"));
  // The whole menu bar as a popover is not needed for the window to show: it is made the
  // first time the menu opens (GTK asks each time; a menu in place is kept).
  primaryMenu_ = std::move(primaryMenu);
  primary_.set_create_popup_func([this] {
    // The first opening installs the menu and later ones return here, which also keeps the show
    // handler below from being connected twice. The popover exists only after set_menu_model, so
    // the order matters.
    if (primary_.get_menu_model() || !primaryMenu_) return;
    primary_.set_menu_model(primaryMenu_);
    if (auto* popover = primary_.get_popover()) {
      popover->signal_show().connect([this, popover] {
        if (onPopover) onPopover(*popover);
      });
    }
  });
  primary_.set_primary(true);
  primary_.set_focus_on_click(false);
  primary_.set_has_frame(false);
  // Packed first, it takes the outermost place and keeps it when the group and the pencil are
  // hidden.
  pack_end(primary_);

  // The document toolbar, from the end inwards: the group of three, then the pencil.
  displayPopover_.set_position(Gtk::PositionType::BOTTOM);
  displayPopover_.signal_show().connect([this] {
    // The options are built at the first show and reused afterwards. They are in place before
    // onPopover runs, so its handler receives a filled popover.
    if (!options_) {
      options_ = Gtk::make_managed<DisplayOptions>(model_);
      options_->set_size_request(340, -1);
      displayPopover_.set_child(*options_);
    }
    if (onPopover) onPopover(displayPopover_);
  });
  accessible::decorative(displayIcon_);
  displayIcon_.set_from_icon_name("font-x-generic-symbolic");
  display_.set_child(displayIcon_);
  display_.set_popover(displayPopover_);
  display_.set_tooltip_text(t("editor.display.title"));
  accessible::label(display_, t("editor.display.title"));
  display_.add_css_class("tvn-toolbar-item");
  display_.set_focus_on_click(false);
  display_.set_has_frame(false);
  Anchor::mark(displayIcon_, "display");
  iconButton(focus_, focusIcon_, "view-fullscreen-symbolic", t("mac.menu.focus"),
             shortcutSuffix("view.focus"), "focus");
  focus_.set_has_frame(false);
  focus_.signal_clicked().connect([this] { model_.navigation.toggleFocus(); });
  iconButton(more_, moreIcon_, "document-properties-symbolic", t("editor.more"), {}, "more");
  more_.set_has_frame(false);
  more_.signal_clicked().connect([this] { model_.commands.moreMenu(); });
  // The three buttons share one box so that refreshDocItems can hide them with a single call.
  group_.append(display_);
  group_.append(focus_);
  group_.append(more_);
  pack_end(group_);

  pencilName_.set_text(t("pencil.name"));
  pencilMark_.set_size_request(6, 14);
  pencilMark_.set_valign(Gtk::Align::CENTER);
  pencilRow_.append(pencilName_);
  pencilRow_.append(pencilMark_);
  accessible::decorative(pencilMark_);
  pencil_.set_child(pencilRow_);
  // Its visible name is a label beside a mark in a row: GTK does not read a name from there.
  accessible::label(pencil_, t("pencil.name"));
  pencil_.set_has_frame(false);
  pencil_.set_focus_on_click(false);
  pencil_.add_css_class("tvn-pencil-button");
  pencil_.add_css_class("tvn-toolbar-item");
  // Asking the Pencil where the page offers it, else editing the selection with it.
  pencil_.signal_clicked().connect([this] {
    // Asked at the click rather than remembered from refreshPencil, so the action follows what the
    // page offers now, even if the tooltip was worked out earlier.
    if (model_.commands.offered("pencil.ask"))
      model_.commands.panel(PagePanel::ask);
    else
      model_.commands.pencil();
  });
  Anchor::mark(pencilRow_, "pencil");
  pack_end(pencil_);

  auto& nav = model_.navigation;
  // The braces hold pointers of one type, so a signal of another type cannot join this list and
  // needs a connect of its own.
  for (auto* signal : {&nav.route.changed(), &nav.liveTitle.changed(), &nav.liveHint.changed(),
                       &nav.stats.changed(), &model_.sync.syncStatus.changed(),
                       &model_.session.here.changed(), &model_.library.docs.changed()})
    signal->connect(sigc::mem_fun(*this, &WindowToolbar::refreshTitle));
  model_.sync.account.changed().connect(sigc::mem_fun(*this, &WindowToolbar::refreshTitle));
  nav.route.changed().connect(sigc::mem_fun(*this, &WindowToolbar::refreshDocItems));
  model_.sync.online.changed().connect(sigc::mem_fun(*this, &WindowToolbar::refreshPencil));
  model_.session.pageTakes.changed().connect(sigc::mem_fun(*this, &WindowToolbar::refreshPencil));
  // The first run is by hand: without it the title would stay empty, and the document buttons
  // would show on every page, until something changed.
  refreshTitle();
  refreshDocItems();
  refreshPencil();
}

WindowToolbar::~WindowToolbar() = default;

void WindowToolbar::refreshTitle() {
  DetailTitles titles = detailTitles(model_);
  const bool onDoc = model_.navigation.route() == Route::doc;
  title_.set_text(titles.title);
  subtitle_.set_text(titles.subtitle);
  // Hidden when empty, so the title is centred alone instead of above a blank line.
  subtitle_.set_visible(!titles.subtitle.empty());
  chevron_.set_visible(onDoc);
  // Off a document the title takes neither pointer nor keyboard focus. Making it insensitive would
  // also stop the clicks, but would grey out the templates title.
  titleButton_.set_can_target(onDoc);
  titleButton_.set_can_focus(onDoc);
  // On a page the item is blank, and says which page it is.
  accessible::label(titleButton_, titles.title.empty() ? titles.window : titles.title);
  accessible::description(titleButton_, titles.subtitle);
}

void WindowToolbar::refreshDocItems() {
  const bool onDoc = model_.navigation.route() == Route::doc;
  // Closed before its button is hidden, so the options do not stay open over a page that has no
  // document.
  if (!onDoc) displayPopover_.popdown();
  pencil_.set_visible(onDoc);
  group_.set_visible(onDoc);
}

void WindowToolbar::refreshPencil() {
  const bool online = model_.sync.online();
  // Offline the pencil is only dimmed: the button stays sensitive, and a click still reaches the
  // model's command.
  pencilRow_.set_opacity(online ? 1 : 0.45);
  // The same test picks the command in the click handler; change both together, or the tooltip
  // will name an action the click does not take.
  const bool asks = model_.commands.offered("pencil.ask");
  const std::string hint = asks ? t("pencil.entry_hint") + shortcutSuffix("pencil.ask")
                                : t("cmd.pencil.edit") + shortcutSuffix("pencil.edit");
  pencil_.set_tooltip_text(online ? hint : t("sync.pencil_offline"));
}

void WindowToolbar::popTitleMenu() {
  // refreshTitle already keeps clicks away on other routes; this covers a call that does not come
  // through the button. The items are asked for at each opening, so they match the model at that
  // moment.
  if (model_.navigation.route() != Route::doc) return;
  auto* root = dynamic_cast<Gtk::Widget*>(get_root());
  PopupMenu::pop(model_.commands.menuItems(CommandTable::shared().surfaces().title),
                 Anchor::view("title"), false, root);
}

void WindowToolbar::showDisplayOptions(bool shown) {
  // Elsewhere the button is hidden and refreshDocItems has closed the popover, so neither opening
  // nor closing has anything to do.
  if (model_.navigation.route() != Route::doc) return;
  if (shown)
    display_.popup();
  else
    display_.popdown();
}

void WindowToolbar::popPrimaryMenu() {
  // Opening through the button runs its popup function, so the menu is built here too if this is
  // its first opening.
  primary_.popup();
}

}  // namespace tvn
