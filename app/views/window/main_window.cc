#include "views/window/main_window.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <gdkmm/surface.h>
#include <glibmm/main.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/shortcutcontroller.h>

#include <algorithm>

#include "base/timing.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "platform/defaults.h"
#include "views/shared/anchor.h"
#include "views/shared/menu_items.h"
#include "views/shared/stylesheet.h"
#include "views/shared/window_buttons.h"

namespace tvn {

MainWindow::MainWindow(AppModel& model, Glib::RefPtr<Gio::MenuModel> primaryMenu)
    : model_(model),
      toolbar_(model, std::move(primaryMenu)),
      view_(model),
      pointer_(*this, *this, model) {
  Stylesheet::install();
  g_weak_ref_init(&contentFocus_, nullptr);
  add_css_class("tvn-main");
  set_title(t("brand.name"));
  set_size_request(kMinWidth, kMinHeight);
  restoreFrame();
  set_titlebar(toolbar_);
  set_child(view_);

  // F10 opens the primary menu, as on every GNOME window without a menu bar.
  auto shortcuts = Gtk::ShortcutController::create();
  shortcuts->set_scope(Gtk::ShortcutScope::GLOBAL);
  shortcuts->add_shortcut(Gtk::Shortcut::create(
      Gtk::KeyvalTrigger::create(GDK_KEY_F10, Gdk::ModifierType(0)),
      Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
        toolbar_.popPrimaryMenu();
        return true;
      })));
  add_controller(shortcuts);
  auto earlyKeys = Gtk::EventControllerKey::create();
  earlyKeys->signal_key_pressed().connect(
      [this, keys = earlyKeys.get()](guint, guint, Gdk::ModifierType) {
        if (editorPane().get_first_child()) return false;  // the web view holds its own
        return earlyKeys_.press(
            gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(keys->gobj())));
      },
      false);
  editorPane().add_controller(earlyKeys);
  add_action("display-options", [this] { toolbar_.showDisplayOptions(true); });

  toolbar_.onPopover = [this](Gtk::Popover& popover) { keepKeyboardFor(popover); };
  connections_.push_back(
      PopupMenu::shown().connect([this](Gtk::Popover& popover) { keepKeyboardFor(popover); }));
  property_focus_widget().signal_changed().connect([this] { noteFocus(); });

  auto& nav = model_.navigation;
  for (auto* signal : {&nav.route.changed(), &nav.liveTitle.changed(), &nav.liveHint.changed(),
                       &model_.library.docs.changed()})
    signal->connect([this] { refreshTitle(); });
  nav.inFocus.changed().connect([this] { refreshToolbarShown(); });
  nav.focusChrome.changed().connect([this] { refreshToolbarShown(); });
  connections_.push_back(nav.toolbarFade.connect([](bool typing) { ToolbarFade::apply(typing); }));
  nav.feedbackSheet.changed().connect([this] { followFeedbackSheet(); });
  nav.showPalette.changed().connect([this] { refreshCovered(); });
  nav.showShortcuts.changed().connect([this] { refreshCovered(); });
  refreshTitle();
  refreshToolbarShown();
  refreshCovered();

  keepWindowButtons(*this, toolbar_);
  signal_map().connect([this] {
    model_.navigation.attach(*this);
    watchFirstFrame();
  });
  property_fullscreened().signal_changed().connect([this] {
    if (!is_fullscreen()) leftFullScreen().emit();
  });
  signal_close_request().connect(
      [this] {
        saveFrame();
        closing().emit();
        return false;
      },
      false);
}

MainWindow::~MainWindow() {
  stopWatchingFrames();
  if (feedback_) feedback_->unset_child();
  for (auto& connection : connections_) connection.disconnect();
  g_weak_ref_clear(&contentFocus_);
  if (model_.navigation.window == this) model_.navigation.window = nullptr;
}

// The window comes back as the user left it: its size (the size it has when not maximized,
// which GTK keeps as the default size) and whether it was maximized.
void MainWindow::restoreFrame() {
  const auto width = Defaults::getInt(kWidthKey).value_or(kDefaultWidth);
  const auto height = Defaults::getInt(kHeightKey).value_or(kDefaultHeight);
  set_default_size(int(std::clamp<int64_t>(width, kMinWidth, kMaxSide)),
                   int(std::clamp<int64_t>(height, kMinHeight, kMaxSide)));
  if (Defaults::getBool(kMaximizedKey).value_or(false)) maximize();
}

void MainWindow::saveFrame() {
  int width = 0;
  int height = 0;
  get_default_size(width, height);
  if (width > 0 && height > 0) {
    Defaults::setInt(kWidthKey, width);
    Defaults::setInt(kHeightKey, height);
  }
  Defaults::setBool(kMaximizedKey, is_maximized());
}

// The first frame on screen is the moment the user sees the window; what waits for it runs
// once the main loop is idle after it.
void MainWindow::watchFirstFrame() {
  if (firstFrameShown_ || frameClock_) return;
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(gobj()));
  if (!clock) return;
  frameClock_ = GDK_FRAME_CLOCK(g_object_ref(clock));
  afterPaint_ =
      g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer self) {
                         static_cast<MainWindow*>(self)->firstFrameDone();
                       }),
                       this);
}

void MainWindow::firstFrameDone() {
  Timing::mark("window.appear");
  firstFrameShown_ = true;
  stopWatchingFrames();
  if (auto then = std::move(afterFirstFrame); then) Glib::signal_idle().connect_once(then);
}

void MainWindow::stopWatchingFrames() {
  if (!frameClock_) return;
  g_signal_handler_disconnect(frameClock_, afterPaint_);
  g_object_unref(frameClock_);
  frameClock_ = nullptr;
}

double MainWindow::screenWidth() const {
  auto self = const_cast<MainWindow*>(this);
  if (auto surface = self->get_surface()) {
    if (auto monitor = self->get_display()->get_monitor_at_surface(surface)) {
      Gdk::Rectangle frame;
      monitor->get_geometry(frame);
      return frame.get_width();
    }
  }
  return get_width();
}

// The keyboard goes to the web view unless it is there already: moving focus "forward"
// from inside the page would carry it off the text.
void MainWindow::focusEditorView() {
  Gtk::Widget* view = editorPane().get_first_child();  // the web view's holder
  if (view) view = view->get_first_child();
  if (!view) {
    // No web view yet: the pane takes the keyboard and holds the keys for it.
    editorPane().set_focusable(true);
    editorPane().grab_focus();
    return;
  }
  Gtk::Widget* focus = get_focus();
  if (focus && (focus == view || focus->is_ancestor(*view))) return;
  view->grab_focus();
}

void MainWindow::showEditorView(Gtk::Widget& webView) {
  if (editorView_) return;
  auto& pane = editorPane();
  const bool hadKeyboard = pane.has_focus();
  editorView_ = std::make_unique<WebViewHost>(webView);
  pane.append(*editorView_);
  pane.set_focusable(false);
  if (hadKeyboard) focusEditorView();
  // Into the display's queue, oldest first: they reach the web view, which holds them in
  // turn until its page has loaded.
  earlyKeys_.replay();
}

void MainWindow::refreshTitle() {
  set_title(detailTitles(model_).window);
}

// In focus mode the bar shows only while the model shows the chrome.
void MainWindow::refreshToolbarShown() {
  const auto& nav = model_.navigation;
  toolbar_.set_visible(!nav.inFocus() || nav.focusChrome());
}

// The palette and the shortcut sheet dim the content under their backdrop; the header bar,
// drawn outside the content, is dimmed to match and takes no clicks while they show, since
// the layer above it blocks everything it offers.
void MainWindow::refreshCovered() {
  const auto& nav = model_.navigation;
  const bool covered = nav.showPalette() || nav.showShortcuts();
  if (covered)
    toolbar_.add_css_class("tvn-covered");
  else
    toolbar_.remove_css_class("tvn-covered");
  toolbar_.set_can_target(!covered);
}

void MainWindow::noteFocus() {
  Gtk::Widget* focus = get_focus();
  if (focus && (focus == &view_ || focus->is_ancestor(view_)))
    g_weak_ref_set(&contentFocus_, focus->gobj());
}

// A command chosen in a menu runs without the keyboard: once the menu closes, the keyboard
// goes back to the content widget that had it (the page, where the caret is), unless the
// command moved it somewhere in the content itself.
void MainWindow::keepKeyboardFor(Gtk::Popover& popover) {
  auto connection = std::make_shared<sigc::connection>();
  *connection = popover.signal_closed().connect([this, connection] {
    connection->disconnect();
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &MainWindow::restoreKeyboard));
  });
}

void MainWindow::restoreKeyboard() {
  Gtk::Widget* focus = get_focus();
  if (focus && (focus == &view_ || focus->is_ancestor(view_))) return;
  auto* held = static_cast<GtkWidget*>(g_weak_ref_get(&contentFocus_));
  if (!held) return;
  if (gtk_widget_get_mapped(held) && gtk_widget_is_ancestor(held, GTK_WIDGET(view_.gobj())))
    gtk_widget_grab_focus(held);
  g_object_unref(held);
}

}  // namespace tvn

namespace tvn {

// Closing the sheet by any means (its own buttons, Escape, the close button) sets the
// model's flag back.
void MainWindow::followFeedbackSheet() {
  const bool wanted = model_.navigation.feedbackSheet();
  if (!wanted) {
    if (feedback_) {
      feedback_->unset_child();
      feedback_->hide();
    }
    feedbackForm_.reset();
    return;
  }
  const auto& make = MainView::feedbackForm();
  if (feedbackForm_ || !make) return;
  feedbackForm_ = make(model_);
  if (!feedbackForm_) return;
  if (!feedback_) {
    feedback_ = std::make_unique<Gtk::Window>();
    feedback_->add_css_class("tvn-sheet-window");
    feedback_->set_modal(true);
    feedback_->set_transient_for(*this);
    feedback_->set_destroy_with_parent(true);
    feedback_->set_hide_on_close(true);
    feedback_->set_resizable(false);
    feedback_->signal_close_request().connect(
        [this] {
          model_.navigation.feedbackSheet = false;
          return false;
        },
        false);
  }
  feedback_->set_title(get_title());
  feedback_->set_child(*feedbackForm_);
  feedback_->present();
}

}  // namespace tvn
