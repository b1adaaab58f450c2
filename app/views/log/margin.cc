/*
 * Draws the done label, the decision label and the time as one line of Pango layouts. set() turns
 * its arguments into parts and marks the layouts stale; measuring and drawing both go through
 * lay(), which takes layouts from a shared cache or makes them. Drawing pairs layouts and parts by
 * index, so lay() has to run first.
 */
#include "views/log/margin.h"

#include <gtk/gtk.h>
#include <gtkmm/snapshot.h>

#include <algorithm>

#include "model/l10n.h"
#include "views/shared/accessible.h"
#include "views/log/layout_cache.h"

namespace tvn {

MarginClass::MarginClass()
    : Glib::ExtraClassInit([](void* gClass, void*) {
        gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(gClass), GTK_ACCESSIBLE_ROLE_LABEL);
      }) {}

// The type name gives the widget a GType of its own, which the class set-up needs; MarginClass
// must come before Gtk::Widget so that it is in place when that type is registered.
Margin::Margin() : Glib::ObjectBase("TvnLogMargin"), MarginClass(), Gtk::Widget() {
  add_css_class("tvn-log-margin");
  set_margin_top(6);
  gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "", -1);
}

Margin::~Margin() = default;

void Margin::set(const std::string& time, bool decision, bool reversed, bool done) {
  std::vector<Part> parts;
  if (done) parts.push_back({t("log.done"), false, false});
  // `reversed` counts only together with `decision`, and a reversed decision loses the strong
  // weight and colour.
  if (decision) parts.push_back({t(reversed ? "log.reversed" : "log.decision"), !reversed, false});
  parts.push_back({time, false, true});
  // Composers call this on each edit and clock tick, so equal parts must not cost a new layout.
  if (parts == parts_) return;
  parts_ = std::move(parts);
  laidOut_ = false;
  accessible::labelSoon(*this, shown());
  queue_resize();
}

std::string Margin::shown() const {
  std::string out;
  for (const auto& part : parts_) out += (out.empty() ? "" : " ") + part.text;
  return out;
}

namespace {

// The margins' layouts lately shown (see layout_cache.h).
LayoutCache& laidMargins() {
  // Never deleted, so no layout is released during static destruction at exit.
  static auto* cache = new LayoutCache(600);
  return *cache;
}

}  // namespace

void Margin::lay() const {
  auto* self = const_cast<Margin*>(this);
  // Asked before the early return, so that a changed context renews the layouts even when the
  // parts are the same.
  const bool changed = contextKey_.follow(self->get_pango_context());
  if (laidOut_ && !changed) return;
  laidOut_ = true;
  // The key holds all that shapes a layout: the context, the flags and the text. The time 14:05
  // adds a newline and "-f14:05".
  std::string key = contextKey_.key();
  for (const auto& part : parts_) {
    key += '\n';
    key += part.strong ? 's' : '-';
    key += part.figures ? 'f' : '-';
    key += part.text;
  }
  if (auto found = laidMargins().find<const Layouts>(key)) {
    layouts_ = std::move(found);
    return;
  }
  auto layouts = std::make_shared<Layouts>();
  for (const auto& part : parts_) {
    auto layout = self->create_pango_layout(part.text);
    PangoAttrList* list = pango_attr_list_new();
    if (part.strong) pango_attr_list_insert(list, pango_attr_weight_new(PangoWeight(600)));
    if (part.figures) pango_attr_list_insert(list, pango_attr_font_features_new("tnum"));
    pango_layout_set_attributes(layout->gobj(), list);
    // The layout holds its own reference to the list.
    pango_attr_list_unref(list);
    layouts->push_back(std::move(layout));
  }
  laidMargins().add(std::move(key), layouts);
  layouts_ = std::move(layouts);
}

void Margin::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                           int& minimumBaseline, int& naturalBaseline) const {
  minimumBaseline = naturalBaseline = -1;
  lay();
  int width = 0, height = 0;
  for (const auto& layout : *layouts_) {
    int w = 0, h = 0;
    layout->get_pixel_size(w, h);
    // The gap goes between parts: widths 30 and 40 give 30 + 7 + 40 = 77.
    width += (width > 0 ? kSpacing : 0) + w;
    height = std::max(height, h);
  }
  minimum = natural = orientation == Gtk::Orientation::HORIZONTAL ? width : height;
}

void Margin::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  lay();
  GtkWidget* widget = GTK_WIDGET(gobj());
  GtkStyleContext* style = gtk_widget_get_style_context(widget);
  GdkRGBA ink, strong;
  gtk_style_context_get_color(style, &ink);
  if (!gtk_style_context_lookup_color(style, "tvn_log_decision", &strong)) strong = ink;
  GtkSnapshot* s = snapshot->gobj();
  int x = 0;
  for (size_t i = 0; i < layouts_->size(); ++i) {
    int w = 0, h = 0;
    (*layouts_)[i]->get_pixel_size(w, h);
    gtk_snapshot_save(s);
    const graphene_point_t at = GRAPHENE_POINT_INIT(static_cast<float>(x), 0.f);
    gtk_snapshot_translate(s, &at);
    // Colour is applied here and not in the layout, so margins of different colours can share one.
    gtk_snapshot_append_layout(s, (*layouts_)[i]->gobj(), parts_[i].strong ? &strong : &ink);
    gtk_snapshot_restore(s);
    x += w + kSpacing;
  }
}

}  // namespace tvn
