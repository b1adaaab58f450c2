/*
 * Keeps a map from keys to weakly held widgets and fades the opacity of those found through it.
 * apply() looks up each key, widens the widget to its container and passes that to fade(), which
 * stores a Fade on the widget and lets step() advance it frame by frame. Since the Fade sits in
 * the widget's own object data, it is freed with the widget, and a widget has at most one.
 */
#include "views/shared/anchor.h"

#include <glib-object.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include <gtkmm/headerbar.h>
#include <gtkmm/settings.h>
#include <gtkmm/widget.h>

namespace tvn {
namespace {

// GObject keeps track of a GWeakRef by its address, so this can be neither copied nor moved; the
// registry holds it through a pointer.
struct WeakWidget {
  GWeakRef ref;
  WeakWidget() { g_weak_ref_init(&ref, nullptr); }
  ~WeakWidget() { g_weak_ref_clear(&ref); }
  WeakWidget(const WeakWidget&) = delete;
  WeakWidget& operator=(const WeakWidget&) = delete;
};

std::map<std::string, std::unique_ptr<WeakWidget>>& registry() {
  static std::map<std::string, std::unique_ptr<WeakWidget>> views;
  return views;
}

// A running fade, kept on the widget itself so that a newer one can replace it.
struct Fade {
  double from = 1;
  double to = 1;
  gint64 start = 0;
  gint64 length = 0;  // microseconds
  guint tick = 0;
};

constexpr const char* kFadeKey = "tvn-fade";

gboolean step(GtkWidget* widget, GdkFrameClock* clock, gpointer) {
  auto* fade = static_cast<Fade*>(g_object_get_data(G_OBJECT(widget), kFadeKey));
  if (!fade) return G_SOURCE_REMOVE;
  // Clamped at both ends, as a frame can fall before the start or after the end. The length is
  // above zero: fade() starts no animation otherwise.
  double done = std::clamp(
      double(gdk_frame_clock_get_frame_time(clock) - fade->start) / double(fade->length), 0.0, 1.0);
  // From 1 to 0.4 over 300 ms, the frame at 150 ms has done 0.5 and eased 0.75, so the opacity is
  // already 0.55.
  double eased = 1 - (1 - done) * (1 - done);  // ease out
  gtk_widget_set_opacity(widget, fade->from + (fade->to - fade->from) * eased);
  if (done < 1) return G_SOURCE_CONTINUE;
  fade->tick = 0;
  g_object_set_data(G_OBJECT(widget), kFadeKey, nullptr);  // frees it
  return G_SOURCE_REMOVE;
}

// Without default settings the answer is true, and opacities are then set at once.
bool reducedMotion() {
  auto settings = Gtk::Settings::get_default();
  return !settings || !settings->property_gtk_enable_animations().get_value();
}

}  // namespace

// Marking a key again points its existing slot at the new widget. A slot stays in the map after
// its widget has gone.
void Anchor::mark(Gtk::Widget& view, const std::string& key) {
  auto& slot = registry()[key];
  if (!slot) slot = std::make_unique<WeakWidget>();
  g_weak_ref_set(&slot->ref, view.gobj());
}

Gtk::Widget* Anchor::view(const std::string& key) {
  auto found = registry().find(key);
  if (found == registry().end()) return nullptr;
  // A hit comes with a strong reference, which has to be released below.
  GObject* object = static_cast<GObject*>(g_weak_ref_get(&found->second->ref));
  if (!object) return nullptr;
  // The widget's parent keeps it alive; the reference taken here is only for the look.
  GtkWidget* widget = GTK_WIDGET(object);
  bool onScreen = gtk_widget_get_mapped(widget);
  g_object_unref(object);
  return onScreen ? Glib::wrap(widget) : nullptr;
}

// Climbs from the anchor itself. A platter ends the search at once, while the first toolbar item
// met is only remembered, since a platter may still lie further out. The header bar is the last
// widget looked at.
Gtk::Widget& ToolbarFade::container(Gtk::Widget& view) {
  Gtk::Widget* item = nullptr;
  for (Gtk::Widget* c = &view; c; c = c->get_parent()) {
    if (c->has_css_class("tvn-platter")) return *c;
    if (!item && c->has_css_class("tvn-toolbar-item")) item = c;
    if (dynamic_cast<Gtk::HeaderBar*>(c)) break;
  }
  return item ? *item : view;
}

void ToolbarFade::fade(Gtk::Widget& widget, double to, int milliseconds) {
  GtkWidget* w = widget.gobj();
  auto* running = static_cast<Fade*>(g_object_get_data(G_OBJECT(w), kFadeKey));
  // The callback is removed before its state is freed. The opacity stays where the old fade left
  // it, and the new one starts from there.
  if (running && running->tick) gtk_widget_remove_tick_callback(w, running->tick);
  g_object_set_data(G_OBJECT(w), kFadeKey, nullptr);
  // An unmapped widget is not drawn, so it gets no frames to animate on and takes the final value
  // directly.
  if (reducedMotion() || milliseconds <= 0 || !gtk_widget_get_mapped(w) ||
      widget.get_opacity() == to) {
    widget.set_opacity(to);
    return;
  }
  auto* fade = new Fade{widget.get_opacity(), to, 0, gint64(milliseconds) * 1000, 0};
  GdkFrameClock* clock = gtk_widget_get_frame_clock(w);
  // Both clocks count microseconds on the same time base, so step() can subtract either start from
  // a frame's time.
  fade->start = clock ? gdk_frame_clock_get_frame_time(clock) : g_get_monotonic_time();
  g_object_set_data_full(G_OBJECT(w), kFadeKey, fade,
                         [](gpointer data) { delete static_cast<Fade*>(data); });
  fade->tick = gtk_widget_add_tick_callback(w, step, nullptr, nullptr);
}

void ToolbarFade::apply(bool typing) {
  std::vector<Gtk::Widget*> handled;
  const int length = typing ? kOutMs : kBackMs;
  auto fadeKey = [&](const char* key, double alpha) {
    Gtk::Widget* view = Anchor::view(key);
    if (!view) return;
    Gtk::Widget& box = container(*view);
    // Several anchors can share one container, which is faded once, by the first key to reach it.
    // A title in one platter with the pencil therefore goes to 0, not to 0.4, as "title" comes
    // last.
    if (std::find(handled.begin(), handled.end(), &box) != handled.end()) return;
    handled.push_back(&box);
    fade(box, alpha, length);
  };
  for (const char* key : {"pencil", "display", "focus", "more"}) fadeKey(key, typing ? 0 : 1);
  fadeKey("title", typing ? 0.4 : 1);
}

}  // namespace tvn
