/*
 * Builds the split between sidebar and detail column and keeps the overlays above it in step with
 * the navigation state. Each change signal leads to followSidebar() or followLayer(), which
 * compare nothing but the model's present value with what is on screen. A newly made layer goes
 * through placeLayers(), which restores the stacking order.
 */
#include "views/window/main_view.h"

#include <algorithm>

#include "model/app_model.h"
#include "views/settings/feedback_form.h"
#include "views/palette/palette_view.h"
#include "views/settings/shortcuts_view.h"
#include "views/sidebar/sidebar_view.h"

namespace tvn {

// Returns a reference to one shared factory, so assigning to it changes what is built the next
// time the palette opens; a palette already shown stays as it is.
std::function<std::unique_ptr<Gtk::Widget>(AppModel&)>& MainView::paletteView() {
  static std::function<std::unique_ptr<Gtk::Widget>(AppModel&)> make = [](AppModel& m) {
    return std::make_unique<PaletteView>(m);
  };
  return make;
}

std::function<std::unique_ptr<Gtk::Widget>(AppModel&)>& MainView::shortcutsView() {
  static std::function<std::unique_ptr<Gtk::Widget>(AppModel&)> make = [](AppModel& m) {
    return std::make_unique<ShortcutsView>(m);
  };
  return make;
}

std::function<std::unique_ptr<Gtk::Widget>(AppModel&)>& MainView::feedbackForm() {
  static std::function<std::unique_ptr<Gtk::Widget>(AppModel&)> make = [](AppModel& m) {
    return std::make_unique<FeedbackForm>(m);
  };
  return make;
}

MainView::MainView(AppModel& model) : model_(model), detail_(model), notice_(model) {
  sidebar_.add_css_class("tvn-sidebar");
  sidebar_.set_size_request(kSidebarMin, -1);
  sidebarView_ = std::make_unique<SidebarView>(model_);
  sidebarView_->set_vexpand(true);
  sidebar_.append(*sidebarView_);
  split_.add_css_class("tvn-split");
  split_.set_start_child(sidebar_);
  split_.set_end_child(detail_);
  // Extra window width goes to the detail column, and neither side can be squeezed below its
  // minimum.
  split_.set_resize_start_child(false);
  split_.set_shrink_start_child(false);
  split_.set_shrink_end_child(false);
  split_.set_position(kSidebarIdeal);
  // The sidebar keeps between its narrowest and widest.
  split_.property_position().signal_changed().connect([this] {
    // A drag to 400 is set back to 360, and one to 200 up to 220. Setting the position fires this
    // handler again, but the value is then in range and the second pass changes nothing.
    int position = split_.get_position();
    int kept = std::clamp(position, kSidebarMin, kSidebarMax);
    if (kept != position) split_.set_position(kept);
  });
  set_child(split_);
  add_overlay(notice_);

  auto& nav = model_.navigation;
  nav.sidebar.changed().connect([this] { followSidebar(); });
  nav.showPalette.changed().connect(
      [this] { followLayer(palette_, model_.navigation.showPalette(), paletteView()); });
  nav.showShortcuts.changed().connect(
      [this] { followLayer(shortcuts_, model_.navigation.showShortcuts(), shortcutsView()); });
  // The signals report only later changes, so the state at construction is applied by hand. The
  // notice must already be an overlay here, since placeLayers() removes it before adding it back.
  followSidebar();
  followLayer(palette_, nav.showPalette(), paletteView());
  followLayer(shortcuts_, nav.showShortcuts(), shortcutsView());
}

MainView::~MainView() {
  // These widgets belong to this object's members, so they leave their containers before the
  // members are destroyed.
  if (sidebarView_) sidebar_.remove(*sidebarView_);
  for (auto* layer : {palette_.get(), shortcuts_.get()})
    if (layer) remove_overlay(*layer);
  remove_overlay(notice_);
}

void MainView::followSidebar() {
  // Only the box is hidden; the sidebar view inside it is kept and not rebuilt.
  sidebar_.set_visible(model_.navigation.sidebar() != SplitVisibility::detailOnly);
}

void MainView::followLayer(std::unique_ptr<Gtk::Widget>& layer, bool shown,
                           const std::function<std::unique_ptr<Gtk::Widget>(AppModel&)>& make) {
  // Stops when the layer already matches, so a repeated signal does not rebuild it. If the factory
  // gave nothing, the layer is still null and the next request tries again.
  if (shown == bool(layer)) return;
  if (!shown) {
    remove_overlay(*layer);
    layer.reset();
    return;
  }
  if (!make) return;
  layer = make(model_);
  if (!layer) return;
  // A layer with its own backdrop covers the whole window and centres its content itself.
  if (!layer->has_css_class("tvn-cover-layer")) {
    layer->set_halign(Gtk::Align::CENTER);
    layer->set_valign(Gtk::Align::CENTER);
  }
  placeLayers();
}

// Later layers lie above earlier ones: the notice above the sheet above the palette.
void MainView::placeLayers() {
  // Overlays stack in the order they are added, so all are taken out and added again. If the
  // palette opens over a shown sheet, the new palette has no parent yet and is skipped here, then
  // goes in first, below the sheet and the notice.
  for (auto* layer : {palette_.get(), shortcuts_.get()})
    if (layer && layer->get_parent()) remove_overlay(*layer);
  remove_overlay(notice_);
  for (auto* layer : {palette_.get(), shortcuts_.get()})
    if (layer) add_overlay(*layer);
  add_overlay(notice_);
}

}  // namespace tvn
