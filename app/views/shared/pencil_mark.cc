#include "views/shared/pencil_mark.h"

#include <gtk/gtk.h>

#include <cmath>
#include <cstdlib>

#include <cairomm/pattern.h>
#include <gtkmm/settings.h>

#include "views/shared/tokens.h"

namespace tvn {
namespace {

// Cairo draws cubic curves only; a quadratic one is the cubic with its control point pulled
// two thirds of the way from each end.
void quadTo(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double x, double y) {
  double x0 = 0, y0 = 0;
  cr->get_current_point(x0, y0);
  cr->curve_to(x0 + 2.0 / 3.0 * (cx - x0), y0 + 2.0 / 3.0 * (cy - y0), x + 2.0 / 3.0 * (cx - x),
               y + 2.0 / 3.0 * (cy - y), x, y);
}

void addStop(const Cairo::RefPtr<Cairo::LinearGradient>& gradient, double offset, const Tone& tone,
             bool dark) {
  const Rgba& c = tone.in(dark);
  gradient->add_color_stop_rgba(offset, c.red, c.green, c.blue, c.alpha);
}

}  // namespace

void PencilShape::path(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w,
                       double h) {
  const double u = w * 0.125, v = h / 24;
  auto px = [&](double a) { return x + a * u; };
  auto py = [&](double b) { return y + b * v; };
  cr->move_to(px(2.3), py(3.9));
  // From the left through the top to the right: with y growing downwards that is the way
  // of rising angles, from pi to two pi.
  cr->arc(px(4), py(3.9), 1.7 * u, M_PI, 2 * M_PI);
  cr->line_to(px(5.7), py(19));
  quadTo(cr, px(5.7), py(19.8), px(4.97), py(20.32));
  cr->line_to(px(3.61), py(21.28));
  quadTo(cr, px(2.3), py(22.2), px(2.3), py(20.8));
  cr->close_path();
}

bool darkAppearance() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return false;
  gboolean preferDark = FALSE;
  gchar* theme = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, "gtk-theme-name", &theme,
               nullptr);
  bool dark = preferDark || (theme && g_str_has_suffix(theme, "-dark"));
  g_free(theme);
  const char* forced = std::getenv("GTK_THEME");  // "Adwaita:dark"
  return dark || (forced && g_str_has_suffix(forced, ":dark"));
}

PencilMark::PencilMark() {
  set_draw_func(sigc::mem_fun(*this, &PencilMark::draw));
  gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  if (auto settings = Gtk::Settings::get_default()) {
    // Bound to the widget, so the connections go when it does.
    auto redraw = sigc::mem_fun(*this, &PencilMark::queue_draw);
    settings->property_gtk_application_prefer_dark_theme().signal_changed().connect(redraw);
    settings->property_gtk_theme_name().signal_changed().connect(redraw);
  }
}

PencilMark::Frame PencilMark::frame(double width, double height) {
  double h = height, w = h / 3;
  if (w > width) {
    w = width;
    h = w * 3;
  }
  return {(width - w) / 2, (height - h) / 2, w, h};
}

void PencilMark::draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
  const Frame f = frame(width, height);
  const bool dark = darkAppearance();
  auto gradient = Cairo::LinearGradient::create(f.x, f.y, f.x, f.y + f.height);
  addStop(gradient, 0.0, Tok::pencilHi, dark);
  addStop(gradient, 0.5, Tok::pencil, dark);
  addStop(gradient, 1.0, Tok::pencilDeep, dark);
  PencilShape::path(cr, f.x, f.y, f.width, f.height);
  cr->set_fill_rule(Cairo::Context::FillRule::WINDING);
  cr->set_source(gradient);
  cr->fill();
}

}  // namespace tvn
