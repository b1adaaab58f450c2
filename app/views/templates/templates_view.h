// views/templates: the templates page and its cards.
//
// The templates page for the templates route: a lead text that follows the sign-in, one
// titled grid of template cards per group of the catalogue, and a footnote, in a column at
// the left of the paper. Coming on screen it refreshes the usage in the background.
#pragma once

#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "model/starter.h"
#include "views/shared/width_cap.h"

namespace tvn {

class AppModel;
class StarterCard;

class TemplatesView : public Gtk::ScrolledWindow {
 public:
  TemplatesView(AppModel& model, const std::vector<StarterGroup>& groups);
  ~TemplatesView() override;

  const Gtk::Label& lead() const { return lead_; }
  // The cards in the order shown, for tests.
  const std::vector<StarterCard*>& cards() const { return cards_; }
  // The section headings in the order shown.
  const std::vector<Gtk::Label*>& headings() const { return headings_; }

 private:
  void followAccount();

  AppModel& model_;
  Gtk::Box column_{Gtk::Orientation::VERTICAL, 26};
  Gtk::Label lead_;
  WidthCap leadCap_{lead_, 560};
  Gtk::Label foot_;
  WidthCap footCap_{foot_, 560};
  std::unique_ptr<Gtk::Widget> holder_;  // keeps the column at the left; goes before it
  std::vector<StarterCard*> cards_;
  std::vector<Gtk::Label*> headings_;
  sigc::connection account_;
};

}  // namespace tvn
