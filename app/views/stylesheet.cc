/*
 * Writes the application's style sheet as one string for the light or the dark scheme and loads it
 * for the display. css() puts down the general rules and joins in the sheets of the sidebar,
 * drafts, palette and log; install() gives the result to one provider and does so again when the
 * theme settings change. The order of the rules matters: where two selectors weigh the same, the
 * later one wins. Tones are resolved for the scheme first, then written solid or with another
 * alpha.
 */
#include "views/stylesheet.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/widget.h>

#include "model/sidebar_rows.h"
#include "views/pencil_mark.h"
#include "views/tokens.h"

namespace tvn {
namespace {

// The radii that get a class in css(), such as .tvn-radius-12 for 12. A radius passed to
// floatingGlass() has to be in this list, or its class has no rule.
constexpr int kRadii[] = {10, 12, 14, 16};

// Replaces the alpha and does not multiply it; the colour is a copy, so the caller's keeps its
// own. Black at alpha 1 with 0.18 gives black at 0.18.
std::string withAlpha(Rgba colour, double alpha) {
  colour.alpha = alpha;
  return colour.css();
}

// The sidebar: rows sized by the desktop's text size, the selected row, the drop line above
// or below a row, the folder a draft would go into, and the dashed drop rows.
std::string sidebarCss(bool dark) {
  auto c = [dark](const Tone& tone) { return tone.in(dark).css(); };
  const Rgba ink = Tok::ink.in(dark), ink2 = Tok::ink2.in(dark);
  std::string s;
  s += ".tvn-side-list, .tvn-side-list > row { background: none; }\n";
  s += ".tvn-side-list > row { padding: 0 8px; outline-offset: -2px; }\n";
  s += ".tvn-side-row { padding: 0 8px; border-radius: 6px; }\n";
  // Hover stands before selected: both selectors weigh the same, so a selected row keeps its
  // stronger 0.09 under the pointer. Swapped, it would fade to 0.04.
  s += ".tvn-side-row:hover { background-color: " + withAlpha(ink, 0.04) + "; }\n";
  s += ".tvn-side-row.tvn-selected { background-color: " + withAlpha(ink, 0.09) + "; }\n";
  s += ".tvn-side-row.tvn-dim .tvn-side-title { color: " + c(Tok::ink2) + "; }\n";
  s += ".tvn-side-meta, .tvn-side-count { font-feature-settings: \"tnum\"; }\n";
  // Three classes outweigh the font sizes from sizes() below, which have one or, with a scope,
  // two. Section heads thus stay at 12 px for small, medium and large rows alike.
  s += ".tvn-side-list .tvn-side-row.tvn-side-head { font-size: 12px; font-weight: 600; color: " +
       c(Tok::ink2) + "; margin-top: 6px; }\n";
  // Follows the row's hover rule at equal weight and so takes the hover tint off heads and drop
  // rows.
  s += ".tvn-side-head:hover, .tvn-side-drop:hover { background: none; }\n";
  s += ".tvn-side-head .tvn-side-title { margin-left: 3px; }\n";
  s += ".tvn-side-pin, .tvn-side-new-folder { min-height: 0; min-width: 0; padding: 2px 4px; }\n";
  s += ".tvn-side-rename { min-height: 0; padding: 0 4px; }\n";
  // An inset shadow takes no room, so rows keep their places as the line comes and goes. The sign
  // of the offset picks the edge: 2px for the top, -2px for the bottom.
  s += ".tvn-side-row.tvn-drop-above { box-shadow: inset 0 2px 0 " + withAlpha(ink2, 0.9) + "; }\n";
  s +=
      ".tvn-side-row.tvn-drop-below { box-shadow: inset 0 -2px 0 " + withAlpha(ink2, 0.9) + "; }\n";
  s += ".tvn-side-row.tvn-drop-into { background-color: " + withAlpha(ink, 0.1) + "; }\n";
  // The list class in front has the same use as for the heads: min-height and font size hold
  // against those of sizes(), whose row rule also matches this row.
  s += ".tvn-side-list .tvn-side-row.tvn-side-drop { min-height: 26px; margin: 2px 0; "
       "padding-left: 4px; border-radius: 7px; "
       "color: " +
       c(Tok::ink2) + "; font-size: 13px; }\n";
  s += ".tvn-side-drop.tvn-dashed { border: 1px dashed " + withAlpha(ink2, 0.45) + "; }\n";
  s += ".tvn-side-drop.tvn-targeted { color: " + c(Tok::ink) +
       "; background-color: " + withAlpha(ink, 0.08) + "; }\n";
  s += ".tvn-side-drop.tvn-dashed.tvn-targeted { border-color: " + withAlpha(ink, 0.5) + "; }\n";
  s += ".tvn-search-button { margin: 10px 10px 6px 10px; padding: 0 9px; min-height: 28px; "
       "border-radius: 14px; background-color: " +
       withAlpha(ink, 0.06) + "; }\n";
  s += ".tvn-search-keys { font-size: 11px; }\n";
  // A shadow without offset or blur and with 1 px spread is a hairline round the box that does not
  // add to its size; the sheets below use it in place of a border in several places.
  s += ".tvn-drag-label { padding: 5px 11px; border-radius: 7px; font-size: 13px; "
       "background-color: " +
       withAlpha(Tok::paper.in(dark), 0.94) + "; box-shadow: 0 0 0 1px " + c(Tok::rule) + "; }\n";
  // Row sizes: medium unless the sidebar says otherwise, so a row shown on its own has them.
  auto sizes = [&](const std::string& scope, SideMetrics m) {
    const std::string px = "px; }\n";
    s += scope + ".tvn-side-row { min-height: " + std::to_string(m.rowHeight) +
         "px; font-size: " + std::to_string(m.font) + px;
    s += scope + ".tvn-side-meta { font-size: " + std::to_string(m.font - 2) + px;
    s += scope + ".tvn-side-icon { min-width: " + std::to_string(m.icon) + px;
    s += scope + ".tvn-side-drop.tvn-indent { padding-left: " + std::to_string(m.icon + 8) + px;
  };
  // The unscoped rules serve as the default; a scope adds a class in front and so outweighs them.
  // The trailing space in a scope makes it an ancestor: without it the class would have to sit on
  // the row itself.
  sizes("", SideMetrics{});
  sizes(".tvn-side-small ", SideMetrics::of(SideMetrics::Size::small));
  sizes(".tvn-side-large ", SideMetrics::of(SideMetrics::Size::large));
  return s;
}

// The drafts page: header and search field, filter tabs, rows, the bulk bar.
std::string draftsCss(bool dark) {
  auto c = [dark](const Tone& tone) { return tone.in(dark).css(); };
  std::string s;
  s += ".tvn-drafts-title { font-size: 26px; font-weight: 600; letter-spacing: -0.2px; }\n";
  // Tabular figures are equally wide, so a count does not jitter as its digits change.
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
  // The figure is named with both classes because .tvn-draft-figure sets its own colour further
  // down; .tvn-danger alone weighs the same and, coming first, would lose.
  s += ".tvn-danger, .tvn-draft-figure.tvn-danger { color: " + c(Tok::danger) + "; }\n";
  s += ".tvn-drafts-note { font-size: 12.5px; color: " + c(Tok::ink3) + "; margin-top: -8px; }\n";
  s += "listview.tvn-drafts-list { background: none; padding-bottom: 110px; }\n";
  s += "listview.tvn-drafts-list > row { background: none; padding: 1px 0; }\n";
  s += ".tvn-card { padding: 8px 8px 8px 12px; border-radius: 10px; }\n";
  s += ".tvn-card.tvn-chosen { background-color: " + c(Tok::paper3) + "; }\n";
  // Comes after the chosen rule at the same weight, so a card that is both shows the hover colour.
  s += ".tvn-card.tvn-hovered { background-color: " + c(Tok::paper2) + "; }\n";
  s += ".tvn-draft-title { font-size: 15px; font-weight: 500; color: " + c(Tok::ink) + "; }\n";
  s += ".tvn-draft-title.tvn-untitled { font-weight: 400; color: " + c(Tok::ink3) + "; }\n";
  s += ".tvn-draft-line, .tvn-draft-figure { font-size: 13px; color: " + c(Tok::ink3) + "; }\n";
  s += ".tvn-pick { padding: 0; min-width: 0; min-height: 0; background: none; box-shadow: none; "
       "}\n";
  // The circle's mark has the colour of its ground, paper on paper, and so cannot be seen; the
  // chosen rule below turns the ground to ink and the mark stands out.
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
  // The shadow is black in both schemes but heavier in the dark one, 0.4 against 0.12, where a
  // faint one would be lost on the dark ground.
  s += ".tvn-bulk-bar { padding: 6px; border-radius: 14px; background-color: " + c(Tok::paper) +
       "; border: 1px solid " + c(Tok::rule) + "; box-shadow: 0 6px 14px rgba(0, 0, 0, " +
       (dark ? "0.4" : "0.12") + "); margin: 0 16px 16px 16px; }\n";
  s += ".tvn-bulk-count { font-size: 13px; color: " + c(Tok::ink2) + "; padding: 0 10px; }\n";
  s += ".tvn-bar-sep { background-color: " + c(Tok::ruleStrong) +
       "; min-width: 1px; min-height: 18px; margin: 0 4px; }\n";
  s += ".tvn-bar-button, .tvn-bar-menu > button { font-size: 13px; color: " + c(Tok::ink) +
       "; padding: 0 10px; min-height: 30px; border-radius: 9px; background: none; }\n";
  s += ".tvn-bar-button:hover { background-color: " + c(Tok::paper3) + "; }\n";
  // A pressed button is under the pointer as well, so active has to follow hover to show.
  s += ".tvn-bar-button:active { background-color: " + c(Tok::paper4) + "; }\n";
  // Two classes again: .tvn-bar-button sets ink after the general .tvn-danger rule.
  s += ".tvn-bar-button.tvn-danger { color: " + c(Tok::danger) + "; }\n";
  s += ".tvn-drafts-empty { padding: 72px 0; font-size: 13.5px; }\n";
  s += ".tvn-empty-title { font-size: 17px; font-weight: 500; color: " + c(Tok::ink) + "; }\n";
  s += ".tvn-empty-body { color: " + c(Tok::ink3) + "; }\n";
  return s;
}

// The command palette, the account footer at the sidebar's foot and the account menu's
// usage card.
std::string paletteAndAccountCss(bool dark) {
  auto c = [dark](const Tone& tone) { return tone.in(dark).css(); };
  const Rgba ink = Tok::ink.in(dark);
  std::string s;
  // Both shadows stand in one declaration, since a second box-shadow would replace the first: the
  // wide soft one lifts the palette, the 1 px ring draws its edge.
  s += ".tvn-palette { color: " + c(Tok::ink) + "; box-shadow: 0 16px 30px " +
       withAlpha({0, 0, 0, 1}, dark ? 0.5 : 0.18) + ", 0 0 0 1px " + c(Tok::ruleStrong) + "; }\n";
  s += ".tvn-palette-search { min-height: 48px; padding: 0 14px; }\n";
  s += ".tvn-palette-field, .tvn-palette-field:focus-within { background: none; border: none; "
       "box-shadow: none; outline: none; font-size: 16px; min-height: 0; padding: 0; }\n";
  s += ".tvn-palette separator { background: " + c(Tok::rule) + "; }\n";
  s +=
      "listview.tvn-palette-list { background: none; padding: 6px; color: " + c(Tok::ink) + "; }\n";
  s += ".tvn-palette-list > row { padding: 0; margin-bottom: 2px; border-radius: 9px; "
       "background: none; }\n";
  // Sets the text colour as well as the ground: a theme may give selected rows a text colour meant
  // for its own accent.
  s += ".tvn-palette-list > row:selected { background-color: " + withAlpha(ink, 0.08) +
       "; color: " + c(Tok::ink) + "; }\n";
  s += ".tvn-palette-row { padding: 7px 10px; }\n";
  s += ".tvn-palette-heading { padding: 8px 10px 2px; font-size: 12px; font-weight: 600; color: " +
       c(Tok::ink2) + "; }\n";
  s += ".tvn-palette-title { font-weight: 500; }\n";
  s += ".tvn-palette-mark { font-weight: 700; color: " + c(Tok::ink) + "; }\n";
  s += ".tvn-palette-empty { padding: 14px; }\n";
  s += ".tvn-account-footer { padding: 6px 8px 10px; }\n";
  s += ".tvn-account-pending { padding: 0 8px; font-size: 12px; }\n";
  s += "button.tvn-account-row { padding: 6px 8px; min-height: 0; border-radius: 9px; "
       "font-weight: normal; background: none; }\n";
  s += "button.tvn-account-row:hover { background-color: " + withAlpha(ink, 0.06) + "; }\n";
  s += ".tvn-account-initial { min-width: 20px; min-height: 20px; border-radius: 10px; "
       "font-size: 10px; font-weight: 600; background-color: " +
       c(Tok::ink) + "; color: " + c(Tok::paper) + "; }\n";
  // The footer follows the sidebar's row size through the same scope classes as sizes(). Medium
  // has the empty scope, so its rules hold without a class, and the two scoped ones outweigh them.
  // The plan's text is 2 px smaller, like .tvn-side-meta.
  for (auto size :
       {SideMetrics::Size::small, SideMetrics::Size::medium, SideMetrics::Size::large}) {
    const SideMetrics m = SideMetrics::of(size);
    const std::string scope = size == SideMetrics::Size::small   ? ".tvn-side-small "
                              : size == SideMetrics::Size::large ? ".tvn-side-large "
                                                                 : "";
    s += scope + "button.tvn-account-row { font-size: " + std::to_string(m.font) + "px; }\n";
    s += scope + ".tvn-account-plan { font-size: " + std::to_string(m.font - 2) + "px; }\n";
  }
  s += ".tvn-usage-card { padding: 10px; margin: 4px 6px; border-radius: 9px; font-size: 12px; "
       "background-color: " +
       withAlpha(ink, 0.05) + "; }\n";
  s += ".tvn-usage-card.tvn-hover { background-color: " + withAlpha(ink, 0.09) + "; }\n";
  s += ".tvn-usage-trial { font-weight: 600; }\n";
  // Trough and progress share a height of 4 px and a radius of half of it, so the filled part ends
  // as round as the bar. Both need the minimum, as a theme may set one on either.
  s += ".tvn-usage-bar trough { min-height: 4px; border-radius: 2px; background-color: " +
       withAlpha(ink, 0.1) + "; }\n";
  s += ".tvn-usage-bar progress { min-height: 4px; border-radius: 2px; background-color: " +
       c(Tok::pencil) + "; }\n";
  s += ".tvn-usage-upgrade { font-weight: 500; color: " + c(Tok::pencilInk) + "; }\n";
  return s;
}

// The notes log: its head, chips, bars, composer and note rows.
std::string logCss(bool dark) {
  auto c = [dark](const Tone& tone) { return tone.in(dark).css(); };
  std::string s;
  s += ".tvn-log listview.tvn-log-list { background: none; padding-bottom: 120px; }\n";
  s += ".tvn-log listview.tvn-log-list > row { padding: 0; background: none; }\n";
  s += ".tvn-log-title { font-size: 26px; font-weight: 600; letter-spacing: -0.2px; }\n";
  s += "entry.tvn-log-search { font-size: 18px; background: none; box-shadow: none; "
       "padding: 0; min-height: 0; }\n";
  s += "button.tvn-log-tool { color: " + c(Tok::ink2) + "; padding: 0; min-width: 28px; }\n";
  // A radius far beyond half the height is cut down to fit, which rounds the ends at whatever
  // height the text gives the chip.
  s += "button.tvn-chip { font-size: 13px; padding: 3px 11px; min-height: 0; border-radius: 999px; "
       "background-color: " +
       c(Tok::paper3) + "; color: " + c(Tok::ink2) + "; }\n";
  s += "button.tvn-chip.tvn-chip-on { background-color: " + c(Tok::ink) +
       "; color: " + c(Tok::paper) + "; }\n";
  s += ".tvn-chip-count { font-feature-settings: \"tnum\"; }\n";
  s += ".tvn-log-count { font-size: 13px; color: " + c(Tok::ink3) + "; }\n";
  s += "button.tvn-log-gather { font-size: 13px; color: " + c(Tok::ink2) +
       "; padding: 0 4px; min-height: 0; }\n";
  // The colours are turned round, paper on ink. Buttons may take their text colour from the theme
  // and not from the bar, so the next rule sets it again.
  s += ".tvn-pick-bar { font-size: 13.5px; color: " + c(Tok::paper) +
       "; background-color: " + c(Tok::ink) + "; border-radius: 12px; padding: 8px 14px; }\n";
  s += ".tvn-pick-bar button { color: " + c(Tok::paper) +
       "; font-weight: 500; padding: 0; min-height: 0; }\n";
  s += ".tvn-reply-line { font-size: 13px; }\n";
  s += "button.tvn-reply-clear { color: " + c(Tok::ink3) +
       "; padding: 0; min-height: 18px; "
       "min-width: 18px; }\n";
  s += "button.tvn-send { background-color: " + c(Tok::ink) + "; color: " + c(Tok::paper) +
       "; border-radius: 999px; padding: 0; min-width: 30px; min-height: 30px; }\n";
  s += ".tvn-choose-bar { padding: 6px 8px 6px 18px; border-radius: 999px; }\n";
  s += ".tvn-choose-bar button.suggested-action { background-color: " + c(Tok::ink) +
       "; color: " + c(Tok::paper) + "; }\n";
  s += ".tvn-log-margin { font-size: 12.5px; color: " + c(Tok::ink3) + "; }\n";
  s += ".tvn-log-margin .tvn-log-decision { font-weight: 600; color: " + c(Tok::ink) + "; }\n";
  s += ".tvn-log-day { font-size: 12.5px; font-weight: 500; color: " + c(Tok::ink2) + "; }\n";
  // The transition sits on the plain line rule, so it runs both ways: to 0.3 when an ancestor gets
  // .tvn-log-writing and back to full when it loses it.
  s += ".tvn-note-line { transition: opacity 350ms ease-out; }\n";
  s += ".tvn-log-writing .tvn-note-line { opacity: 0.3; }\n";
  s += ".tvn-note-line.tvn-pickable.tvn-hover { background-color: " +
       withAlpha(Tok::paper3.in(dark), 0.9) + "; border-radius: 6px; }\n";
  s += ".tvn-note-text { color: " + c(Tok::ink) + "; }\n";
  s += ".tvn-note-text link { color: " + c(Tok::ink2) + "; text-decoration-line: none; }\n";
  s += ".tvn-note-text.tvn-note-reversed { color: " + c(Tok::ink3) +
       "; text-decoration-line: line-through; }\n";
  // The margin takes back the padding, so the text stays where it would be without either, while
  // the chosen ground reaches 6 px beyond it on each side.
  s += ".tvn-note-block { padding: 6px; margin: -6px; border-radius: 4px; }\n";
  s += ".tvn-note-block.tvn-note-chosen { background-color: " + c(Tok::paper3) + "; }\n";
  s += "button.tvn-note-hint { font-size: 13px; padding: 0; min-height: 0; }\n";
  s += "button.tvn-note-more { color: " + c(Tok::ink2) +
       "; padding: 0; min-width: 28px; "
       "min-height: 28px; }\n";
  // The negative left margin cancels the left padding and brings the text flush with the column's
  // edge.
  s += "button.tvn-matter-back { font-size: 13.5px; font-weight: 500; color: " + c(Tok::ink2) +
       "; padding: 2px 4px; min-height: 0; margin-left: -4px; }\n";
  s += ".tvn-matter-count { font-size: 13px; color: " + c(Tok::ink3) + "; }\n";
  return s;
}

}  // namespace

// Returns the whole sheet for one scheme. The tones in it are written out as fixed colours, so a
// change of scheme needs a new string. The helper sheets are joined in at set points, and a rule
// moved across them may change which of two equal ones wins.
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
  // The templates page.
  s += "button.tvn-starter-card { padding: 12px 14px; border-radius: 10px; border: none; "
       "box-shadow: none; font-weight: 400; color: " +
       c(Tok::ink) + "; background: " + c(Tok::paper2) + "; }\n";
  s += "button.tvn-starter-card:hover, button.tvn-starter-card:active { background: " +
       c(Tok::paper3) + "; }\n";
  s += ".tvn-starter-title { font-weight: 500; color: " + c(Tok::ink) + "; }\n";
  s += ".tvn-starter-about { font-size: 13px; color: " + c(Tok::ink3) + "; }\n";
  s += ".tvn-starter-foot { font-size: 13px; }\n";
  s += "flowbox.tvn-starter-grid > flowboxchild { padding: 0; background: none; }\n";
  // The statistics page and the week strip.
  s += ".tvn-ink { color: " + c(Tok::ink) + "; }\n";
  s += ".tvn-tnum { font-feature-settings: \"tnum\"; }\n";
  s += ".tvn-record-back { font-size: 13px; color: " + c(Tok::ink3) +
       "; padding: 2px 4px; min-height: 0; margin-left: -4px; }\n";
  s += ".tvn-record-title { font-size: 26px; font-weight: 600; letter-spacing: -0.2px; }\n";
  s += "button.tvn-record-tab { font-size: 13px; font-weight: 400; color: " + c(Tok::ink2) +
       "; padding: 0 11px; min-height: 28px; border-radius: 7px; }\n";
  // RecordView::refresh() moves the selected class between the tabs; the extra class outweighs the
  // plain tab's colour and weight.
  s += "button.tvn-record-tab.selected { font-weight: 500; color: " + c(Tok::ink) +
       "; background-color: " + c(Tok::paper3) + "; }\n";
  s += "button.tvn-record-step { color: " + c(Tok::ink3) +
       "; min-width: 26px; min-height: 26px; padding: 0; }\n";
  s += ".tvn-record-range { font-size: 13px; color: " + c(Tok::ink2) +
       "; font-feature-settings: \"tnum\"; }\n";
  s += ".tvn-record-band { border-top: 1px solid " + c(Tok::rule) + "; border-bottom: 1px solid " +
       c(Tok::rule) + "; }\n";
  // numbers() in the statistics page gives this class to the cells after the first, so the rules
  // fall between cells and not at the band's edges.
  s += ".tvn-record-band > .tvn-stat-divided { border-left: 1px solid " + c(Tok::rule) + "; }\n";
  s += ".tvn-stat-cell { padding: 14px 16px; }\n";
  s += ".tvn-stat-value { font-size: 26px; font-weight: 600; font-feature-settings: \"tnum\"; }\n";
  // The 13px is repeated as kUnitPixels in record_view.cc, which sizes the words inside a value by
  // it; the two have to agree.
  s += ".tvn-stat-unit { font-size: 13px; color: " + c(Tok::ink3) + "; }\n";
  s += ".tvn-stat-label { font-size: 12px; color: " + c(Tok::ink3) + "; }\n";
  s += ".tvn-record-small { font-size: 13px; }\n";
  s += ".tvn-record-heading { font-size: 12px; font-weight: 500; color: " + c(Tok::ink3) + "; }\n";
  s += ".tvn-top-row { font-size: 14px; padding: 9px 0; border-radius: 8px; min-height: 0; }\n";
  // Two unblurred shadows in the hover colour are copies of the row moved 12 px left and right.
  // They widen the ground without padding, so the text stays in line with the heading. Rows that
  // cannot be opened are not buttons and are left alone.
  s += "button.tvn-top-row:hover { background-color: " + c(Tok::paper2) +
       "; box-shadow: -12px 0 0 " + c(Tok::paper2) + ", 12px 0 0 " + c(Tok::paper2) + "; }\n";
  s += ".tvn-record-tag { font-size: 12px; }\n";
  s += ".tvn-record-note { font-size: 12px; color: " + c(Tok::ink3) + "; }\n";
  s += "button.tvn-link { font-size: 12px; color: " + c(Tok::ink2) +
       "; padding: 0; min-height: 0; background: none; }\n";
  s += "label.tvn-underline { border-bottom: 1px solid currentColor; }\n";
  s += "button.tvn-record-strip { font-size: 13px; font-weight: 400; color: " + c(Tok::ink2) +
       "; padding: 10px 12px; border-radius: 10px; }\n";
  s += "button.tvn-record-strip:hover { background-color: " + c(Tok::paper2) + "; }\n";
  s += sidebarCss(dark);
  // The settings window, the shortcut sheet and the feedback sheet.
  s += ".tvn-settings-page { padding: 20px 24px 24px; }\n";
  s += "stackswitcher.tvn-settings-tabs > button { min-width: 0; padding-left: 10px; "
       "padding-right: 10px; }\n";
  s += ".tvn-settings-header { font-weight: 700; margin: 0 4px 2px; }\n";
  s += "list.tvn-settings-group { border-radius: 10px; background-color: " + c(Tok::paper) +
       "; box-shadow: 0 0 0 1px " + c(Tok::rule) + "; }\n";
  s += "list.tvn-settings-group > row { padding: 0; border-bottom: 1px solid " + c(Tok::rule) +
       "; }\n";
  // The group's ring closes the last row already; a border there would double the line.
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
  // The ring grows from 1 to 2 px as a shadow, so focus does not shift the text.
  s += ".tvn-feedback-text:focus-within { box-shadow: 0 0 0 2px " + c(Tok::pencil) + "; }\n";
  // The text view and its inner text node may each paint a ground of their own; with both cleared
  // the rounded box shows through.
  s += ".tvn-feedback-text textview, .tvn-feedback-text textview text { background: none; }\n";
  s += ".tvn-error { color: " + c(Tok::danger) + "; font-size: 12px; }\n";
  s += ".tvn-caption { font-size: 12px; }\n";
  // A named colour of the theme, not one of the tones; it has to be defined there.
  s += ".tvn-success { color: @success_color; }\n";
  s += draftsCss(dark);
  s += paletteAndAccountCss(dark);
  s += logCss(dark);
  return s;
}

void Stylesheet::install() {
  static Glib::RefPtr<Gtk::CssProvider> provider;
  auto display = Gdk::Display::get_default();
  // A second call changes nothing. Without a display it returns with the provider unset, so a
  // later call can still install the sheet.
  if (provider || !display) return;
  provider = Gtk::CssProvider::create();
  // Captures nothing, as provider is static and stays reachable from the signal handlers after
  // install() returns. Loading replaces the provider's earlier content, which is why css() gives
  // the full sheet.
  auto reload = [] { provider->load_from_data(css(darkAppearance())); };
  reload();
  // At application priority these rules win over the theme's, whatever the weight of their
  // selectors.
  Gtk::StyleContext::add_provider_for_display(display, provider,
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  auto settings = Gtk::Settings::get_default();
  settings->property_gtk_application_prefer_dark_theme().signal_changed().connect(reload);
  settings->property_gtk_theme_name().signal_changed().connect(reload);
}

// Gives a widget the floating look; radius must be one of kRadii. The overflow is hidden so that
// children are clipped to the rounded corners; otherwise a square background inside would cover
// them.
void floatingGlass(Gtk::Widget& widget, int radius) {
  widget.add_css_class("tvn-floating");
  widget.add_css_class("tvn-radius-" + std::to_string(radius));
  widget.set_overflow(Gtk::Overflow::HIDDEN);
}

}  // namespace tvn
