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

// The drafts page: header and search field, filter tabs, rows, the bulk bar.
std::string draftsCss(bool dark) {
  auto c = [dark](const Tone& tone) { return tone.in(dark).css(); };
  std::string s;
  s += ".tvn-drafts-title { font-size: 26px; font-weight: 600; letter-spacing: -0.2px; }\n";
  s += ".tvn-drafts-count, .tvn-tab-count, .tvn-draft-figure, .tvn-bulk-count "
       "{ font-feature-settings: \"tnum\"; }\n";
  s += ".tvn-drafts-count { font-size: 13px; color: " + c(Tok::ink3) + "; }\n";
  s += ".tvn-search { background-color: " + c(Tok::paper) + "; border: 1px solid " +
       c(Tok::ruleStrong) + "; border-radius: 8px; padding: 0 6px 0 10px; font-size: 13px; }\n";
  s += ".tvn-search.tvn-focused { border-color: " + c(Tok::ink3) + "; }\n";
  s += ".tvn-search image { color: " + c(Tok::ink3) + "; }\n";
  s += ".tvn-search-hint { font-size: 11px; color: " + c(Tok::ink3) + "; margin-right: 4px; }\n";
  s += ".tvn-search-clear { min-height: 0; min-width: 0; padding: 2px; }\n";
  s += ".tvn-tab { font-size: 13px; padding: 0 11px; min-height: 28px; border-radius: 7px; "
       "color: " +
       c(Tok::ink2) + "; background: none; }\n";
  s += ".tvn-tab.tvn-selected { background-color: " + c(Tok::paper3) + "; color: " + c(Tok::ink) +
       "; font-weight: 500; }\n";
  s += ".tvn-tab-count { color: " + c(Tok::ink3) + "; font-weight: 400; }\n";
  s +=
      ".tvn-pull > button, .tvn-bar-text { font-size: 13px; padding: 0 10px; min-height: 28px; }\n";
  s += ".tvn-danger, .tvn-draft-figure.tvn-danger { color: " + c(Tok::danger) + "; }\n";
  s += ".tvn-drafts-note { font-size: 12.5px; color: " + c(Tok::ink3) + "; margin-top: -8px; }\n";
  s += "listview.tvn-drafts-list { background: none; padding-bottom: 110px; }\n";
  s += "listview.tvn-drafts-list > row { background: none; padding: 1px 0; }\n";
  s += ".tvn-card { padding: 8px 8px 8px 12px; border-radius: 10px; }\n";
  s += ".tvn-card.tvn-chosen { background-color: " + c(Tok::paper3) + "; }\n";
  s += ".tvn-card.tvn-hovered { background-color: " + c(Tok::paper2) + "; }\n";
  s += ".tvn-draft-title { font-size: 15px; font-weight: 500; color: " + c(Tok::ink) + "; }\n";
  s += ".tvn-draft-title.tvn-untitled { font-weight: 400; color: " + c(Tok::ink3) + "; }\n";
  s += ".tvn-draft-line, .tvn-draft-figure { font-size: 13px; color: " + c(Tok::ink3) + "; }\n";
  s += ".tvn-pick { padding: 0; min-width: 0; min-height: 0; background: none; box-shadow: none; "
       "}\n";
  s += ".tvn-pick-circle { min-width: 15px; min-height: 15px; border-radius: 50%; "
       "-gtk-icon-size: 10px; border: 1.5px solid " +
       c(Tok::ruleStrong) + "; background-color: " + c(Tok::paper) + "; color: " + c(Tok::paper) +
       "; }\n";
  s += ".tvn-pick.tvn-chosen .tvn-pick-circle { background-color: " + c(Tok::ink) +
       "; border-color: " + c(Tok::ink) + "; }\n";
  s += ".tvn-row-icon { min-width: 28px; min-height: 28px; padding: 0; color: " + c(Tok::ink2) +
       "; }\n";
  s += ".tvn-row-icon.tvn-pinned { color: " + c(Tok::ink) + "; }\n";
  s += ".tvn-row-text-button { font-size: 12.5px; color: " + c(Tok::ink2) +
       "; padding: 0 8px; min-height: 28px; border-radius: 7px; background-color: " +
       c(Tok::paper3) + "; }\n";
  s += ".tvn-bulk-bar { padding: 6px; border-radius: 14px; background-color: " + c(Tok::paper) +
       "; border: 1px solid " + c(Tok::rule) + "; box-shadow: 0 6px 14px rgba(0, 0, 0, " +
       (dark ? "0.4" : "0.12") + "); margin: 0 16px 16px 16px; }\n";
  s += ".tvn-bulk-count { font-size: 13px; color: " + c(Tok::ink2) + "; padding: 0 10px; }\n";
  s += ".tvn-bar-sep { background-color: " + c(Tok::ruleStrong) +
       "; min-width: 1px; min-height: 18px; margin: 0 4px; }\n";
  s += ".tvn-bar-button, .tvn-bar-menu > button { font-size: 13px; color: " + c(Tok::ink) +
       "; padding: 0 10px; min-height: 30px; border-radius: 9px; background: none; }\n";
  s += ".tvn-bar-button:hover { background-color: " + c(Tok::paper3) + "; }\n";
  s += ".tvn-bar-button:active { background-color: " + c(Tok::paper4) + "; }\n";
  s += ".tvn-bar-button.tvn-danger { color: " + c(Tok::danger) + "; }\n";
  s += ".tvn-drafts-empty { padding: 72px 0; font-size: 13.5px; }\n";
  s += ".tvn-empty-title { font-size: 17px; font-weight: 500; color: " + c(Tok::ink) + "; }\n";
  s += ".tvn-empty-body { color: " + c(Tok::ink3) + "; }\n";
  return s;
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
  s += draftsCss(dark);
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
