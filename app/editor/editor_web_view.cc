#include "editor/editor_web_view.h"

#include <algorithm>
#include <array>
#include <vector>

#include <gdkmm/contentformats.h>
#include <gdkmm/drop.h>

namespace tvn {
namespace {

gboolean onContextMenu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*, gpointer) {
  EditorWebView::pruneMenu(menu);
  return FALSE;  // show what is left
}

// The page is text: it plays no sound or video, draws no 3D and is never navigated back to.
// What it does not use is left out of its process; scripts, the clipboard, spelling, speech
// and storage stay as WebKit has them.
void leaveOutUnused(WebKitSettings* settings) {
  g_object_set(settings,                                 //
               "enable-webgl", FALSE,                    //
               "enable-webaudio", FALSE,                 //
               "enable-media", FALSE,                    //
               "enable-mediasource", FALSE,              //
               "enable-media-stream", FALSE,             //
               "enable-encrypted-media", FALSE,          //
               "enable-page-cache", FALSE,               //
               "enable-back-forward-navigation-gestures", FALSE,  //
               nullptr);
}

}  // namespace

EditorWebView::EditorWebView(WebKitWebContext* context, WebKitNetworkSession* session,
                             WebKitUserContentManager* content)
    : view_(WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW,             //
                                                           "web-context", context,           //
                                                           "network-session", session,       //
                                                           "user-content-manager", content,  //
                                                           nullptr)))),
      widget_(Glib::wrap(GTK_WIDGET(view_))) {
  // Accelerated compositing is off: measured at start-up, it adds about 40 MB to the page's
  // processes and makes neither the first frame nor the loaded page come sooner for a page of
  // text like ours.
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  leaveOutUnused(settings);
  gtk_widget_set_hexpand(GTK_WIDGET(view_), TRUE);
  gtk_widget_set_vexpand(GTK_WIDGET(view_), TRUE);
  g_signal_connect(view_, "context-menu", G_CALLBACK(onContextMenu), nullptr);
  guardKeys();
  guardDrops();
}

EditorWebView::~EditorWebView() {
  g_signal_handlers_disconnect_by_func(view_, reinterpret_cast<gpointer>(&onContextMenu), nullptr);
  if (keyGuard_) widget_->remove_controller(keyGuard_);
  for (auto* event : passed_) gdk_event_unref(event);
  if (dropGuard_) widget_->remove_controller(dropGuard_);
  if (gtk_widget_get_parent(GTK_WIDGET(view_))) gtk_widget_unparent(GTK_WIDGET(view_));
  g_object_unref(view_);
}

void EditorWebView::guardKeys() {
  // Capture phase: the presses are seen before the web view's own handling. The
  // controller itself swallows the release of every press it took.
  keyGuard_ = Gtk::EventControllerKey::create();
  keyGuard_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keyGuard_->signal_key_pressed().connect(
      [this](guint, guint, Gdk::ModifierType) {
        auto* controller = GTK_EVENT_CONTROLLER(keyGuard_->gobj());
        GdkEvent* event = gtk_event_controller_get_current_event(controller);
        // A press the page left unhandled comes round again, the same event, on its way to
        // the window's shortcuts: the page has had it already.
        if (cameBack(event)) return false;
        if (keys_.press(event)) return true;
        ++passedKeys_;
        remember(event);
        return false;
      },
      false);
  widget_->add_controller(keyGuard_);
}

bool EditorWebView::cameBack(GdkEvent* event) const {
  return event && std::find(passed_.begin(), passed_.end(), event) != passed_.end();
}

void EditorWebView::remember(GdkEvent* event) {
  if (!event) return;
  if (passed_.size() == kRemembered) {
    gdk_event_unref(passed_.front());
    passed_.pop_front();
  }
  passed_.push_back(gdk_event_ref(event));
}

void EditorWebView::guardDrops() {
  // Capture phase: a draft drag is claimed here, so the web view's own target never takes
  // it; other drags pass untouched. The claim answers with a link, which a row drag never
  // offers (it offers a copy or a move): the answer is valid, and no action is left, so the
  // drag is refused here.
  dropGuard_ = Gtk::DropTargetAsync::create(Gdk::ContentFormats::create(kDraftType),
                                            Gdk::DragAction::LINK);
  dropGuard_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  dropGuard_->signal_accept().connect(
      [](const Glib::RefPtr<Gdk::Drop>& drop) { return carriesDraft(drop->get_formats()->gobj()); },
      false);
  auto claim = [](const Glib::RefPtr<Gdk::Drop>&, double, double) {
    return Gdk::DragAction::LINK;
  };
  dropGuard_->signal_drag_enter().connect(claim, false);
  dropGuard_->signal_drag_motion().connect(claim, false);
  dropGuard_->signal_drop().connect(
      [](const Glib::RefPtr<Gdk::Drop>& drop, double, double) {
        drop->finish(static_cast<Gdk::DragAction>(0));
        return true;
      },
      false);
  widget_->add_controller(dropGuard_);
}

bool EditorWebView::carriesDraft(GdkContentFormats* formats) {
  return formats && gdk_content_formats_contain_mime_type(formats, kDraftType);
}

void EditorWebView::pruneMenu(WebKitContextMenu* menu) {
  static constexpr std::array<WebKitContextMenuAction, 9> dropped{
      WEBKIT_CONTEXT_MENU_ACTION_RELOAD,
      WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
      WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD,
  };
  // A snapshot first: removing items while walking the live list would skip some.
  std::vector<WebKitContextMenuItem*> doomed;
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    auto action = webkit_context_menu_item_get_stock_action(entry);
    for (auto refused : dropped) {
      if (action == refused) doomed.push_back(entry);
    }
  }
  for (auto* entry : doomed) webkit_context_menu_remove(menu, entry);
}

}  // namespace tvn
