/*
 * Keeps a hint's text and draws it from a layout shared through a cache. Setting a text only marks
 * the layout out of date and asks for a resize; lay() then finds or makes it when the widget is
 * next measured or drawn. As one layout may serve several hints, each must set its own width on it
 * before drawing.
 */
#include "views/log/hint_label.h"

#include <gtk/gtk.h>
#include <gtkmm/snapshot.h>

#include <algorithm>

#include "views/shared/accessible.h"
#include "views/log/layout_cache.h"

namespace tvn {
namespace {

// The hints' layouts lately shown (see layout_cache.h).
LayoutCache& laidHints() {
  // Never deleted, so the layouts are not torn down among the other statics at exit.
  static auto* cache = new LayoutCache(600);
  return *cache;
}

}  // namespace

HintLabelClass::HintLabelClass()
    : Glib::ExtraClassInit([](void* gClass, void*) {
        gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(gClass), GTK_ACCESSIBLE_ROLE_LABEL);
      }) {}

// The order of the bases matters: HintLabelClass must hand over its class set-up before the
// Gtk::Widget constructor registers the type.
HintLabel::HintLabel() : Glib::ObjectBase("TvnHintLabel"), HintLabelClass(), Gtk::Widget() {
  gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "", -1);
}

HintLabel::~HintLabel() = default;

void HintLabel::set_text(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  laidOut_ = false;
  accessible::labelSoon(*this, text_);
  queue_resize();
}

void HintLabel::lay() const {
  auto* self = const_cast<HintLabel*>(this);
  // Asked before the early return, since the context can change, to another font for example,
  // while the text stays the same.
  const bool changed = contextKey_.follow(self->get_pango_context());
  if (laidOut_ && !changed) return;
  laidOut_ = true;
  std::string key = contextKey_.key() + '\n' + text_;
  if (auto found = laidHints().find<const Shaped>(key)) {
    shaped_ = std::move(found);
    return;
  }
  auto shaped = std::make_shared<Shaped>();
  shaped->layout = self->create_pango_layout(text_);
  shaped->layout->set_single_paragraph_mode(true);
  shaped->layout->get_pixel_size(shaped->width, shaped->height);
  // At its narrowest only the ellipsis is left.
  shaped->layout->set_ellipsize(Pango::EllipsizeMode::END);
  shaped->layout->set_width(0);
  int height = 0;
  shaped->layout->get_pixel_size(shaped->ellipsis, height);
  // Width -1 lifts the cut again, so the layout enters the cache at its full width.
  shaped->layout->set_width(-1);
  laidHints().add(std::move(key), shaped);
  shaped_ = std::move(shaped);
}

void HintLabel::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                              int& minimumBaseline, int& naturalBaseline) const {
  minimumBaseline = naturalBaseline = -1;
  lay();
  if (orientation == Gtk::Orientation::HORIZONTAL) {
    // A text narrower than the ellipsis needs only its own width: 4 pixels against 9 give a
    // minimum of 4.
    minimum = std::min(shaped_->ellipsis, shaped_->width);
    natural = shaped_->width;
  } else {
    minimum = natural = shaped_->height;
  }
}

void HintLabel::size_allocate_vfunc(int width, int, int) {
  width_ = width;
}

void HintLabel::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  lay();
  // The layout is shared: it is cut to this hint's width just before it is drawn.
  auto& layout = shaped_->layout;
  // Given 120 pixels, a text 200 wide is cut to 120; given 200 or more, -1 lifts a cut that
  // another hint left.
  layout->set_width(width_ < shaped_->width ? std::max(width_, 0) * PANGO_SCALE : -1);
  GdkRGBA ink;
  gtk_style_context_get_color(gtk_widget_get_style_context(GTK_WIDGET(gobj())), &ink);
  gtk_snapshot_append_layout(snapshot->gobj(), layout->gobj(), &ink);
}

}  // namespace tvn
