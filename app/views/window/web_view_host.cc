#include "views/window/web_view_host.h"

namespace tvn {

WebViewHost::WebViewHost(Gtk::Widget& webView) : webView_(webView) {
  set_hexpand(true);
  set_vexpand(true);
  adopt();
}

void WebViewHost::update() {
  if (webView_.get_parent() != this) adopt();
}

void WebViewHost::adopt() {
  // The web view's owner keeps a reference, so taking it from its old container frees
  // nothing.
  if (auto* parent = webView_.get_parent()) {
    if (auto* box = dynamic_cast<Gtk::Box*>(parent)) {
      box->remove(webView_);
    } else {
      gtk_widget_unparent(webView_.gobj());
    }
  }
  webView_.set_hexpand(true);
  webView_.set_vexpand(true);
  append(webView_);
}

}  // namespace tvn
