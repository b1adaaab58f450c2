/*
 * Follows the navigation route: each change runs follow, which shows or hides the editor pane and
 * swaps the page that makePage builds over it. The pane stays the overlay's child throughout, so
 * only pages are created and destroyed.
 */
#include "views/window/detail_view.h"

#include "model/app_model.h"
#include "views/drafts/drafts_view.h"
#include "views/log/log_view.h"
#include "views/statistics/record_view.h"
#include "views/templates/templates_view.h"

namespace tvn {
namespace {

std::unique_ptr<Gtk::Widget> makePage(AppModel& model, Route route) {
  switch (route) {
    case Route::doc:
      return nullptr;
    case Route::drafts:
      return std::make_unique<DraftsView>(model);
    case Route::templates:
      return std::make_unique<TemplatesView>(model, StarterCatalogue::groups());
    case Route::record:
      return std::make_unique<RecordView>(model);
    case Route::log:
      return std::make_unique<LogView>(model);
  }
  return nullptr;
}

}  // namespace

DetailView::DetailView(AppModel& model) : model_(model), pane_(model) {
  set_child(pane_);
  model_.navigation.route.changed().connect([this] { follow(); });
  follow();
}

DetailView::~DetailView() {
  // The overlay must let go of the page before page_ destroys it.
  if (page_) remove_overlay(*page_);
}

void DetailView::follow() {
  const Route route = model_.navigation.route();
  const bool onDoc = route == Route::doc;
  pane_.set_opacity(onDoc ? 1 : 0);
  pane_.set_can_target(onDoc);
  pane_.set_can_focus(onDoc);  // no typing into a draft that is not shown
  // A repeated page route keeps the existing page and its state. On the draft route page_ is null,
  // so this falls through and ends with null again.
  if (page_ && pageRoute_ == route) return;
  if (page_) {
    remove_overlay(*page_);
    page_.reset();
  }
  pageRoute_ = route;
  page_ = makePage(model_, route);
  if (page_) {
    page_->set_hexpand(true);
    page_->set_vexpand(true);
    add_overlay(*page_);
  }
}

}  // namespace tvn
