// The one web view that runs the editor page, with what it adds to a plain web view: key
// presses held until the page is ready, drafts dragged from the list refused, and the
// browser-only context-menu items removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include <gtkmm/dragsource.h>
#include <gtkmm/droptargetasync.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/widget.h>
#include <webkit/webkit.h>

#include "views/window/key_hold.h"

namespace tvn {

class EditorWebView {
 public:
  EditorWebView(WebKitWebContext* context, WebKitNetworkSession* session,
                WebKitUserContentManager* content);
  ~EditorWebView();
  EditorWebView(const EditorWebView&) = delete;
  EditorWebView& operator=(const EditorWebView&) = delete;

  WebKitWebView* view() const { return view_; }
  Gtk::Widget& widget() { return *widget_; }
  KeyHold& keys() { return keys_; }
  // How many key presses went on to the web view's own handling, and so to the page. A
  // press the page does not handle comes back through the widget tree afterwards, so that
  // the window's shortcuts see it; it is counted once.
  std::uint64_t passedKeys() const { return passedKeys_; }

  // The exported type under which drafts travel in drags.
  static constexpr const char* kDraftType = "com.tavrin.mac.draft";

  // Whether a drag offers the draft type, whatever else it offers.
  static bool carriesDraft(GdkContentFormats* formats);

  // Removes the nine stock items that make no sense in an editor: navigation, opening in a
  // new window, downloads and copying images.
  static void pruneMenu(WebKitContextMenu* menu);

 private:
  void guardKeys();
  void guardDrops();
  bool cameBack(GdkEvent* event) const;
  void remember(GdkEvent* event);

  // The presses passed on lately, one reference each: the page answers a press within the
  // time of a few hundred more, so older ones can no longer come back.
  static constexpr std::size_t kRemembered = 512;
  std::deque<GdkEvent*> passed_;

  WebKitWebView* view_;  // our reference; containers add their own
  Gtk::Widget* widget_;  // gtkmm's wrapper of the same widget
  KeyHold keys_;
  std::uint64_t passedKeys_ = 0;
  Glib::RefPtr<Gtk::EventControllerKey> keyGuard_;
  Glib::RefPtr<Gtk::DropTargetAsync> dropGuard_;
};

}  // namespace tvn
