// One template on the templates page: its title over its description, on a rounded card
// that lightens under the pointer. The whole card is one button; choosing it starts a new
// draft from the template (the model decides what that takes).
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include "model/starter.h"

namespace tvn {

class AppModel;

class StarterCard : public Gtk::Button {
 public:
  StarterCard(AppModel& model, Starter starter);

  const Starter& starter() const { return starter_; }
  const Gtk::Label& title() const { return title_; }
  const Gtk::Label& about() const { return about_; }

 private:
  AppModel& model_;
  Starter starter_;
  Gtk::Box column_{Gtk::Orientation::VERTICAL, 5};
  Gtk::Label title_;
  Gtk::Overlay aboutSlot_;
  Gtk::Label twoLines_;  // keeps two lines' height whatever the description's length
  Gtk::Label about_;
};

}  // namespace tvn
