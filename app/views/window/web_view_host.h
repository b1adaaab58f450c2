// A container that borrows the editor's one web view: making one, or updating one that does
// not hold it yet, moves the web view in without reloading the page. The container made or
// updated last holds it.
#pragma once

#include <gtkmm/box.h>

namespace tvn {

class WebViewHost : public Gtk::Box {
 public:
  explicit WebViewHost(Gtk::Widget& webView);

  void update();

 private:
  void adopt();

  Gtk::Widget& webView_;
};

}  // namespace tvn
