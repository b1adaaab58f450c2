#include "views/templates/templates_view.h"

#include <gtkmm/flowbox.h>

#include <algorithm>

#include "model/app_model.h"
#include "model/card_grid.h"
#include "model/l10n.h"
#include "views/templates/starter_card.h"

namespace tvn {

namespace {

// The cards of one group: a flow box whose columns follow CardGrid, anchored at the left.
class StarterGrid : public Gtk::FlowBox {
 public:
  StarterGrid() {
    add_css_class("tvn-starter-grid");
    set_selection_mode(Gtk::SelectionMode::NONE);
    set_homogeneous(true);
    set_valign(Gtk::Align::START);
    set_column_spacing(layout_.spacing);
    set_row_spacing(12);
    set_min_children_per_line(1);
    set_max_children_per_line(64);
  }

 protected:
  // Heights are asked for the width the cards will really have.
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                     int& minimumBaseline, int& naturalBaseline) const override {
    if (orientation == Gtk::Orientation::VERTICAL && forSize >= 0) forSize = layout_.width(forSize);
    Gtk::FlowBox::measure_vfunc(orientation, forSize, minimum, natural, minimumBaseline,
                                naturalBaseline);
  }
  // The cards take the grid's width up to their greatest width; the rest stays empty at
  // the right.
  void size_allocate_vfunc(int width, int height, int baseline) override {
    Gtk::FlowBox::size_allocate_vfunc(layout_.width(width), height, baseline);
  }

 private:
  CardGrid layout_;
};

// The page's column: as wide as the page up to its greatest width, then kept at the left.
class LeftColumn : public WidthCap {
 public:
  LeftColumn(Gtk::Widget& child, int maxWidth) : WidthCap(child, maxWidth), max_(maxWidth) {}

 protected:
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                     int& minimumBaseline, int& naturalBaseline) const override {
    if (orientation == Gtk::Orientation::VERTICAL && forSize >= 0)
      forSize = std::min(forSize, max_);
    WidthCap::measure_vfunc(orientation, forSize, minimum, natural, minimumBaseline,
                            naturalBaseline);
  }
  void size_allocate_vfunc(int width, int height, int baseline) override {
    get_first_child()->size_allocate(Gtk::Allocation(0, 0, std::min(width, max_), height),
                                     baseline);
  }

 private:
  int max_;
};

}  // namespace

TemplatesView::TemplatesView(AppModel& model, const std::vector<StarterGroup>& groups)
    : model_(model) {
  add_css_class("tvn-paper");
  set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  set_overlay_scrolling(false);  // the scroll bar stays in sight
  holder_ = std::make_unique<LeftColumn>(column_, 1100);
  holder_->set_valign(Gtk::Align::START);
  column_.set_margin_start(28);
  column_.set_margin_end(28);
  column_.set_margin_top(22);
  column_.set_margin_bottom(22);
  set_child(*holder_);

  lead_.add_css_class("tvn-secondary");
  lead_.set_wrap(true);
  lead_.set_xalign(0);
  leadCap_.set_halign(Gtk::Align::START);
  column_.append(leadCap_);

  for (const StarterGroup& group : groups) {
    auto* section = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    const std::string headingKey = "starter.group." + group.key;
    auto* heading = Gtk::make_managed<Gtk::Label>(t(headingKey));
    heading->add_css_class("heading");
    heading->set_halign(Gtk::Align::START);
    heading->set_wrap(true);
    heading->set_xalign(0);
    section->append(*heading);
    headings_.push_back(heading);
    auto* grid = Gtk::make_managed<StarterGrid>();
    int cell = 0;
    for (const Starter& starter : group.items) {
      auto* card = Gtk::make_managed<StarterCard>(model_, starter);
      grid->append(*card);
      // Keyboard focus goes to the card itself, not to the grid's cell around it.
      grid->get_child_at_index(cell++)->set_focusable(false);
      cards_.push_back(card);
    }
    section->append(*grid);
    column_.append(*section);
  }

  foot_.set_text(t("starter.have_draft"));
  foot_.add_css_class("tvn-secondary");
  foot_.add_css_class("tvn-starter-foot");
  foot_.set_wrap(true);
  foot_.set_xalign(0);
  footCap_.set_halign(Gtk::Align::START);
  column_.append(footCap_);

  account_ = model_.sync.account.changed().connect([this] { followAccount(); });
  followAccount();
  // Fresh figures for the account footer while the page is shown; the page waits for none.
  signal_map().connect([this] { model_.sync.refreshUsage(false).detach(); });
}

TemplatesView::~TemplatesView() {
  account_.disconnect();
}

void TemplatesView::followAccount() {
  lead_.set_text(t(model_.sync.account() ? "starter.page_lead" : "mac.templates.signin"));
}

}  // namespace tvn
