#include "views/log/quick_note.h"

#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>

#include <cmath>

#include "log/notes_log.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "platform/gtk/hot_key.h"
#include "views/log/log_fonts.h"
#include "views/shared/pencil_mark.h"
#include "views/shared/tokens.h"

// Xlib's macros clash with gtkmm's names, so it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

namespace tvn {
namespace {

std::string panelCss() {
  const bool dark = darkAppearance();
  return "window.tvn-quick-note { background: " + Tok::paper.in(dark).css() +
         "; border-radius: 20px; border: 1px solid " + Tok::rule.in(dark).css() +
         "; }\n"
         ".tvn-quick-note .tvn-quick-margin { font-size: 12.5px; color: " +
         Tok::ink3.in(dark).css() +
         "; font-feature-settings: \"tnum\"; }\n"
         ".tvn-quick-note .tvn-quick-decision { font-weight: 600; color: " +
         Tok::ink.in(dark).css() +
         "; }\n"
         ".tvn-quick-note .tvn-quick-hint { font-size: 12px; color: " +
         Tok::ink3.in(dark).css() + "; }\n";
}

// Asks the window manager to keep the window above the others and on every workspace:
// as the initial state of a window not yet mapped, and as a request for a mapped one.
void setAboveAndSticky(Gtk::Window& window) {
  auto* surface = gtk_native_get_surface(GTK_NATIVE(window.gobj()));
  if (!surface || !GDK_IS_X11_SURFACE(surface)) return;
  Display* x = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  const Window xid = gdk_x11_surface_get_xid(surface);
  const Atom state = XInternAtom(x, "_NET_WM_STATE", False);
  Atom wanted[] = {XInternAtom(x, "_NET_WM_STATE_ABOVE", False),
                   XInternAtom(x, "_NET_WM_STATE_STICKY", False)};
  XChangeProperty(x, xid, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(wanted), 2);
  for (Atom atom : wanted) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xid;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // add
    event.xclient.data.l[1] = static_cast<long>(atom);
    event.xclient.data.l[3] = 1;  // from an application
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
  }
  XFlush(x);
}

// Moves the window to its place on the work area of the monitor under the pointer: the
// user called it from there (X11 only; a Wayland session places windows itself).
void place(Gtk::Window& window) {
  auto* surface = gtk_native_get_surface(GTK_NATIVE(window.gobj()));
  if (!surface || !GDK_IS_X11_SURFACE(surface)) return;
  GdkDisplay* display = gdk_surface_get_display(surface);
  GListModel* monitors = gdk_display_get_monitors(display);
  const guint count = g_list_model_get_n_items(monitors);
  if (count == 0) return;  // no screen: it stays where it was
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  Window root = 0, child = 0;
  int px = 0, py = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  const bool pointed = XQueryPointer(xdisplay, DefaultRootWindow(xdisplay), &root, &child, &px,
                                     &py, &wx, &wy, &mask);
  std::vector<Gdk::Rectangle> screens;
  for (guint i = 0; i < count; ++i) {
    auto* each = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, i));
    GdkRectangle bounds;
    gdk_monitor_get_geometry(each, &bounds);
    screens.emplace_back(bounds.x, bounds.y, bounds.width, bounds.height);
    g_object_unref(each);
  }
  const size_t under = pointed ? QuickNote::monitorAt(screens, px, py) : 0;
  auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, guint(under)));
  GdkRectangle area;
  gdk_x11_monitor_get_workarea(monitor, &area);
  g_object_unref(monitor);
  auto [left, top] = QuickNote::origin(Gdk::Rectangle(area.x, area.y, area.width, area.height));
  Display* x = gdk_x11_display_get_xdisplay(display);
  XMoveWindow(x, gdk_x11_surface_get_xid(surface), left, top);
  XFlush(x);
}

}  // namespace

QuickNotePanel::QuickNotePanel(AppModel& model) : model_(model) {
  set_decorated(false);
  set_resizable(false);
  set_default_size(kWidth, kHeight);
  set_title(t("brand.name"));
  add_css_class("tvn-quick-note");
  auto css = Gtk::CssProvider::create();
  css->load_from_data(panelCss());
  Gtk::StyleContext::add_provider_for_display(get_display(), css,
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  margin_.set_spacing(7);
  margin_.set_size_request(84, -1);
  margin_.set_halign(Gtk::Align::END);
  margin_.set_valign(Gtk::Align::START);
  margin_.set_margin_end(18);
  margin_.set_margin_top(6);
  margin_.add_css_class("tvn-quick-margin");
  decisionMark_.set_text(t("log.decision"));
  decisionMark_.add_css_class("tvn-quick-decision");
  decisionMark_.set_visible(false);
  margin_.append(time_);
  margin_.append(decisionMark_);
  auto* marginColumn = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
  marginColumn->set_size_request(84, -1);
  marginColumn->set_halign(Gtk::Align::START);
  marginColumn->append(margin_);
  margin_.set_hexpand(true);

  column_.set_spacing(8);
  column_.set_hexpand(true);
  field_.set_size_request(-1, 56);
  field_.set_valign(Gtk::Align::START);
  field_.setPlaceholder(t("log.ph"));
  field_.onSave = [this] { save(); };
  field_.onToggleDecision = [this] { toggleDecision(); };
  field_.onEscape = [this] {
    if (onDone) onDone();
  };
  field_.textChanged().connect([this] { hint_.set_text(t("log.quick_keys")); });
  hint_.set_xalign(0);
  hint_.add_css_class("tvn-quick-hint");
  column_.append(field_);
  column_.append(hint_);

  card_.set_margin_top(18);
  card_.set_margin_bottom(18);
  card_.set_margin_end(22);
  card_.set_valign(Gtk::Align::START);
  card_.append(*marginColumn);
  card_.append(column_);
  // A press on the panel's background moves it, as a title bar would: it has none. The field
  // keeps its own presses for the text.
  handle_.set_child(card_);
  set_child(handle_);

  // Hidden when the keyboard goes elsewhere (a click into another window or application).
  property_is_active().signal_changed().connect([this] {
    if (is_active()) {
      wasActive_ = true;
    } else if (wasActive_ && get_visible()) {
      wasActive_ = false;
      if (onDone) onDone();
    }
  });
  signal_realize().connect([this] { keepAboveEverywhere(); });
  signal_map().connect([this] {
    keepAboveEverywhere();
    place(*this);
  });
}

void QuickNotePanel::keepAboveEverywhere() {
  setAboveAndSticky(*this);
}

void QuickNotePanel::reset() {
  field_.setText("");
  field_.setTagLabels({});
  std::vector<std::string> labels;
  for (const auto& tag : NotesLog::noteTagIndex(model_.log.notes())) labels.push_back(tag.label);
  field_.setTagLabels(std::move(labels));
  field_.focusOnAppear();
  decision_ = false;
  decisionMark_.set_visible(false);
  time_.set_text(model_.log.shortTime(NotesLog::nowMilliseconds()));
  hint_.set_text(t("log.quick_keys"));
  wasActive_ = false;
}

void QuickNotePanel::save() {
  const std::string text = field_.text();
  if (model_.log.addNote(text, decision_, std::nullopt)) {
    if (onDone) onDone();
    return;
  }
  // A blank note changes nothing; a failed write keeps the text and says so here too, since
  // the main window (where notices show) may be hidden.
  if (!NotesLog::normalised(text).empty()) hint_.set_text(t("log.not_saved"));
}

void QuickNotePanel::toggleDecision() {
  decision_ = !decision_;
  decisionMark_.set_visible(decision_);
}

QuickNote& QuickNote::shared() {
  static QuickNote* quickNote = new QuickNote();
  return *quickNote;
}

void QuickNote::attach(AppModel& model, std::function<void(Gtk::Window&)> adopt) {
  // A panel made for another model writes to that one: the next show makes one for this.
  if (model_ != &model) panel_.reset();
  model_ = &model;
  adopt_ = std::move(adopt);
}

void QuickNote::registerHotKey() {
  // The handler does no work of its own: the toggle runs on a later turn of the main loop,
  // in order with whatever the loop is busy with.
  HotKey::registerControlAltN(
      [] { Glib::signal_idle().connect_once([] { QuickNote::shared().toggle(); }); });
}

void QuickNote::show() {
  if (!model_) return;
  if (!panel_) {
    panel_ = std::make_unique<QuickNotePanel>(*model_);
    panel_->set_hide_on_close(true);
    panel_->onDone = [this] { hide(); };
    if (adopt_) adopt_(*panel_);
  }
  LogFonts::shared().load();
  panel_->reset();
  if (panel_->get_visible()) {
    place(*panel_);
  }
  panel_->present();
}

void QuickNote::hide() {
  if (panel_) panel_->set_visible(false);
}

void QuickNote::toggle() {
  if (panel_ && panel_->get_visible())
    hide();
  else
    show();
}

size_t QuickNote::monitorAt(const std::vector<Gdk::Rectangle>& monitors, int x, int y) {
  for (size_t i = 0; i < monitors.size(); ++i) {
    const auto& m = monitors[i];
    if (x >= m.get_x() && x < m.get_x() + m.get_width() && y >= m.get_y() &&
        y < m.get_y() + m.get_height())
      return i;
  }
  return 0;
}

std::pair<int, int> QuickNote::origin(const Gdk::Rectangle& workArea) {
  const int left = workArea.get_x() + workArea.get_width() / 2 - QuickNotePanel::kWidth / 2;
  const int top = workArea.get_y() + static_cast<int>(std::lround(0.22 * workArea.get_height()));
  return {left, top};
}

}  // namespace tvn
