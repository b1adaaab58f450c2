#include "views/stylesheet.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/widget.h>

#include "views/pencil_mark.h"
#include "views/tokens.h"

namespace tvn {
namespace {

constexpr int kRadii[] = {10, 12, 14, 16};

std::string withAlpha(Rgba colour, double alpha) {
  colour.alpha = alpha;
  return colour.css();
}

}  // namespace

std::string Stylesheet::css(bool dark) {
  auto c = [dark](const Tone& tone) { return tone.in(dark).css(); };
  const Rgba ink = Tok::ink.in(dark);
  std::string s;
  s += ".tvn-paper, window.tvn-main { background-color: " + c(Tok::paper) + "; }\n";
  s += "window.tvn-main { color: " + c(Tok::ink) + "; }\n";
  // The toolbar lies on the paper: no bar of its own, no rule beneath it.
  s += "headerbar.tvn-toolbar { background: " + c(Tok::paper) +
       "; box-shadow: none; border: none; color: " + c(Tok::ink) + "; }\n";
  s += "headerbar.tvn-toolbar:backdrop { background: " + c(Tok::paper) + "; }\n";
  s += ".tvn-sidebar { background-color: " + c(Tok::paper2) + "; }\n";
  s += "paned.tvn-split > separator { background: " + c(Tok::rule) + "; min-width: 1px; }\n";
  s += ".tvn-title-item { padding: 2px 6px; min-height: 0; }\n";
  s += ".tvn-title-item .tvn-title { font-size: 13px; font-weight: 600; }\n";
  s += ".tvn-title-item .tvn-subtitle { font-size: 11px; font-feature-settings: \"tnum\"; }\n";
  s += ".tvn-secondary { color: " + c(Tok::ink2) + "; }\n";
  s += ".tvn-tertiary { color: " + c(Tok::ink3) + "; }\n";
  s += ".tvn-pencil-button { padding-left: 5px; padding-right: 5px; }\n";
  s += ".tvn-floating { background-color: " + withAlpha(Tok::paper2.in(dark), 0.94) +
       "; box-shadow: 0 8px 28px " + withAlpha({0, 0, 0, 1}, dark ? 0.5 : 0.18) + ", 0 0 0 1px " +
       c(Tok::ruleStrong) + "; }\n";
  for (int radius : kRadii)
    s += ".tvn-radius-" + std::to_string(radius) + " { border-radius: " + std::to_string(radius) +
         "px; }\n";
  s += ".tvn-notice { padding: 10px 16px; margin-bottom: 24px; font-size: 12px; }\n";
  s += ".tvn-notice button { font-weight: 600; padding: 0 4px; min-height: 0; color: " +
       c(Tok::pencilInk) + "; }\n";
  s += ".tvn-archived-bar { padding: 8px 16px; font-size: 12px; background-color: " +
       withAlpha(ink, 0.04) + "; }\n";
  s += ".tvn-display-options { padding: 16px; }\n";
  s += ".tvn-group-title { font-size: 11px; font-weight: 700; color: " + c(Tok::ink2) + "; }\n";
  s += ".tvn-display-options button.toggle { padding: 2px 8px; min-height: 22px; }\n";
  s += ".tvn-page-title { font-size: 22px; font-weight: 700; }\n";
  // The settings window, the shortcut sheet and the feedback sheet.
  s += ".tvn-settings-page { padding: 20px 24px 24px; }\n";
  s += ".tvn-settings-header { font-weight: 700; margin: 0 4px 2px; }\n";
  s += "list.tvn-settings-group { border-radius: 10px; background-color: " + c(Tok::paper) +
       "; box-shadow: 0 0 0 1px " + c(Tok::rule) + "; }\n";
  s += "list.tvn-settings-group > row { padding: 0; border-bottom: 1px solid " + c(Tok::rule) +
       "; }\n";
  s += "list.tvn-settings-group > row:last-child { border-bottom: none; }\n";
  s += ".tvn-settings-row { padding: 8px 12px; min-height: 34px; }\n";
  s += ".tvn-settings-hint { font-size: 12px; }\n";
  s += ".tvn-about { padding: 28px; }\n";
  s += ".tvn-about-name { font-size: 20px; font-weight: 600; }\n";
  s += ".tvn-numeric { font-feature-settings: \"tnum\"; }\n";
  s += ".tvn-backdrop { background-color: " + withAlpha({0, 0, 0, 1}, 0.08) + "; }\n";
  s += ".tvn-shortcuts { color: " + c(Tok::ink) + "; background-color: " + c(Tok::paper2) + "; }\n";
  s += ".tvn-shortcuts-title { font-weight: 700; margin: 18px 0 10px; }\n";
  s += ".tvn-shortcuts-list { padding: 0 24px 8px; }\n";
  s += ".tvn-shortcut-keys { font-family: monospace; font-size: 12px; }\n";
  s += ".tvn-shortcuts-buttons { padding: 14px; }\n";
  s += ".tvn-shortcuts separator { background: " + c(Tok::rule) + "; }\n";
  s += ".tvn-feedback { padding: 20px; }\n";
  s += ".tvn-feedback-title { font-weight: 700; }\n";
  s += ".tvn-feedback-text { padding: 8px; border-radius: 8px; background-color: " + c(Tok::paper) +
       "; box-shadow: 0 0 0 1px " + withAlpha(ink, 0.15) + "; }\n";
  s += ".tvn-feedback-text:focus-within { box-shadow: 0 0 0 2px " + c(Tok::pencil) + "; }\n";
  s += ".tvn-feedback-text textview, .tvn-feedback-text textview text { background: none; }\n";
  s += ".tvn-error { color: " + c(Tok::danger) + "; font-size: 12px; }\n";
  s += ".tvn-caption { font-size: 12px; }\n";
  s += ".tvn-success { color: @success_color; }\n";
  return s;
}

void Stylesheet::install() {
  static Glib::RefPtr<Gtk::CssProvider> provider;
  auto display = Gdk::Display::get_default();
  if (provider || !display) return;
  provider = Gtk::CssProvider::create();
  auto reload = [] { provider->load_from_data(css(darkAppearance())); };
  reload();
  Gtk::StyleContext::add_provider_for_display(display, provider,
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  auto settings = Gtk::Settings::get_default();
  settings->property_gtk_application_prefer_dark_theme().signal_changed().connect(reload);
  settings->property_gtk_theme_name().signal_changed().connect(reload);
}

void floatingGlass(Gtk::Widget& widget, int radius) {
  widget.add_css_class("tvn-floating");
  widget.add_css_class("tvn-radius-" + std::to_string(radius));
  widget.set_overflow(Gtk::Overflow::HIDDEN);
}

}  // namespace tvn
