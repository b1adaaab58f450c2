// The detail column: the editor pane, always there, and over it the page of the route
// (drafts, templates, record, log), made afresh each time its route comes. On a page route
// the editor is invisible and takes no clicks, and keeps running underneath.
#pragma once

#include <memory>

#include <gtkmm/overlay.h>

#include "model/state_types.h"
#include "views/window/editor_pane.h"

namespace tvn {

class AppModel;

class DetailView : public Gtk::Overlay {
 public:
  explicit DetailView(AppModel& model);
  ~DetailView() override;

  EditorPane& editorPane() { return pane_; }
  // The page shown over the editor, or null on the draft route.
  Gtk::Widget* page() { return page_.get(); }

 private:
  void follow();

  AppModel& model_;
  EditorPane pane_;
  std::unique_ptr<Gtk::Widget> page_;
  Route pageRoute_ = Route::doc;
};

}  // namespace tvn
