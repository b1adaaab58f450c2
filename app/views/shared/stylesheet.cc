/*
 * Builds the application's style sheet as text and keeps it loaded for the display. The fixed
 * parts are joined with rules generated for corner radii and sidebar sizes, then one pass replaces
 * the `$` names with colours for the light or dark appearance. Installing happens once; after that
 * a change of the theme settings builds the text again into the same provider. Parts are joined in
 * a set order, since between rules of equal weight the later one wins.
 */
#include "views/shared/stylesheet.h"

#include <cctype>
#include <charconv>
#include <functional>
#include <string_view>
#include <utility>

#include <gtkmm/cssprovider.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/widget.h>

#include "model/sidebar_rows.h"
#include "views/shared/pencil_mark.h"
#include "views/shared/tokens.h"

namespace tvn {
namespace {

// The sheet's text is CSS with its colours named: `$ink2` is that token in the appearance
// the sheet is made for, `$ink/0.04` the token at that opacity (see colourNamed). Each part
// is a raw string; `lines` drops the line break after its opening, there to be read.
consteval std::string_view lines(std::string_view text) {
  // The result points into the literal itself, which lives as long as the program, so the
  // constants below can hold it. Text without a leading line break comes back whole. The break at
  // the end of each part stays, which keeps the next part's first rule on its own line.
  return text.substr(text.starts_with('\n') ? 1 : 0);
}

// The window: paper, toolbar, sidebar ground, split, title item and the floating surface
// (its corner radii follow).
constexpr std::string_view kWindowCss = lines(R"css(
.tvn-paper, window.tvn-main { background-color: $paper; }
window.tvn-main { color: $ink; }
headerbar.tvn-toolbar { background: $paper; box-shadow: none; border: none; color: $ink; }
headerbar.tvn-toolbar:backdrop { background: $paper; }
.tvn-sidebar { background-color: $paper2; }
paned.tvn-split > separator { background: $rule; min-width: 1px; }
.tvn-title-item { padding: 2px 6px; min-height: 0; }
.tvn-title-item .tvn-title { font-size: 13px; font-weight: 600; }
.tvn-title-item .tvn-subtitle { font-size: 11px; font-feature-settings: "tnum"; }
.tvn-secondary { color: $ink2; }
.tvn-tertiary { color: $ink3; }
.tvn-pencil-button { padding-left: 5px; padding-right: 5px; }
.tvn-floating { background-color: $paper2; box-shadow: 0 8px 28px $shadow, 0 0 0 1px $ruleStrong; }
)css");

// The notice, the archived bar, the display options and page titles.
constexpr std::string_view kNoticeAndOptionsCss = lines(R"css(
/* The notice stands out from the page: dark on light paper, lighter than dark paper. Its
   margins leave room for the whole shadow inside the banner, which clips what it shows. */
.tvn-notice { padding: 10px 16px; margin: 16px 32px 24px; font-size: 12px; }
.tvn-notice.tvn-floating { background-color: $toast; color: $toastInk; box-shadow: 0 6px 20px $shadow, 0 1px 4px $shadow, 0 0 0 1px $ruleStrong; }
.tvn-notice button { font-weight: 600; padding: 0 4px; min-height: 0; color: $toastAction; }
.tvn-archived-bar { padding: 8px 16px; font-size: 12px; background-color: $ink/0.04; }
.tvn-display-options { padding: 16px; }
.tvn-group-title { font-size: 11px; font-weight: 700; color: $ink2; }
.tvn-display-options button.toggle { padding: 2px 8px; min-height: 22px; }
/* The chosen segment is filled with ink, which darkens it on light paper and lightens it on
   dark, as a toggle that is on looks; the theme's own fill is an image, hence the shorthand. */
.tvn-display-options button.toggle:checked { background: $ink/0.2; color: $ink; font-weight: 500; box-shadow: none; }
.tvn-display-options button.toggle:checked:hover { background: $ink/0.26; }
.tvn-page-title { font-size: 22px; font-weight: 700; }
)css");

// The templates page.
constexpr std::string_view kTemplatesCss = lines(R"css(
button.tvn-starter-card { padding: 12px 14px; border-radius: 10px; border: none; box-shadow: inset 0 0 0 1px $rule; font-weight: 400; color: $ink; background: $paper2; }
button.tvn-starter-card:hover, button.tvn-starter-card:active { background: $paper3; }
.tvn-starter-title { font-weight: 500; color: $ink; }
.tvn-starter-about { font-size: 13px; color: $ink3; }
.tvn-starter-foot { font-size: 13px; }
flowbox.tvn-starter-grid > flowboxchild { padding: 0; background: none; }
)css");

// The statistics page and the week strip.
constexpr std::string_view kRecordCss = lines(R"css(
.tvn-ink { color: $ink; }
.tvn-tnum { font-feature-settings: "tnum"; }
.tvn-record-back { font-size: 13px; color: $ink3; padding: 2px 4px; min-height: 0; margin-left: -4px; }
.tvn-record-title { font-size: 26px; font-weight: 600; letter-spacing: -0.2px; }
button.tvn-record-tab { font-size: 13px; font-weight: 400; color: $ink2; padding: 0 11px; min-height: 28px; border-radius: 7px; }
button.tvn-record-tab.selected { font-weight: 500; color: $ink; background-color: $paper3; }
button.tvn-record-step { color: $ink3; min-width: 26px; min-height: 26px; padding: 0; }
.tvn-record-range { font-size: 13px; color: $ink2; font-feature-settings: "tnum"; }
.tvn-record-band { border-top: 1px solid $rule; border-bottom: 1px solid $rule; }
.tvn-record-band > .tvn-stat-divided { border-left: 1px solid $rule; }
.tvn-stat-cell { padding: 14px 16px; }
.tvn-stat-value { font-size: 26px; font-weight: 600; font-feature-settings: "tnum"; }
.tvn-stat-unit { font-size: 13px; color: $ink3; }
.tvn-stat-label { font-size: 12px; color: $ink3; }
.tvn-record-small { font-size: 13px; }
.tvn-record-heading { font-size: 12px; font-weight: 500; color: $ink3; }
.tvn-top-row { font-size: 14px; padding: 9px 0; border-radius: 8px; min-height: 0; }
button.tvn-top-row:hover { background-color: $paper2; box-shadow: -12px 0 0 $paper2, 12px 0 0 $paper2; }
.tvn-record-tag { font-size: 12px; }
.tvn-record-note { font-size: 12px; color: $ink3; }
button.tvn-link { font-size: 12px; color: $ink2; padding: 0; min-height: 0; background: none; }
label.tvn-underline { border-bottom: 1px solid currentColor; }
button.tvn-underline > label { text-decoration-line: underline; }
button.tvn-record-strip { font-size: 13px; font-weight: 400; color: $ink2; padding: 10px 12px; border-radius: 10px; }
button.tvn-record-strip:hover { background-color: $paper2; }
)css");

// The sidebar: the selected row, the drop line above or below a row, the folder a draft
// would go into, the dashed drop rows and the swipe buttons. Row sizes follow the desktop's
// text size (sideSizes).
constexpr std::string_view kSidebarCss = lines(R"css(
.tvn-side-list, .tvn-side-list > row { background: none; }
.tvn-side-list > row { padding: 0 8px; outline-offset: -2px; }
.tvn-side-row { padding: 0 8px; border-radius: 6px; }
.tvn-side-row:hover { background-color: $ink/0.04; }
.tvn-side-row.tvn-selected { background-color: $ink/0.09; }
.tvn-side-row.tvn-dim .tvn-side-title { color: $ink2; }
.tvn-side-meta, .tvn-side-count { font-feature-settings: "tnum"; }
.tvn-side-list .tvn-side-row.tvn-side-head { font-size: 12px; font-weight: 600; color: $ink2; margin-top: 6px; }
.tvn-side-head:hover, .tvn-side-drop:hover { background: none; }
.tvn-side-head .tvn-side-title { margin-left: 3px; }
.tvn-side-pin, .tvn-side-new-folder { min-height: 0; min-width: 0; padding: 2px 4px; }
.tvn-side-rename { min-height: 0; padding: 0 4px; }
.tvn-side-rename > text > selection { background-color: $pencil/0.45; color: $ink; }
.tvn-side-row.tvn-drop-above { box-shadow: inset 0 2px 0 $ink2/0.9; }
.tvn-side-row.tvn-drop-below { box-shadow: inset 0 -2px 0 $ink2/0.9; }
.tvn-side-row.tvn-drop-into { background-color: $ink/0.1; }
.tvn-side-list .tvn-side-row.tvn-side-drop { min-height: 26px; margin: 2px 0; padding-left: 4px; border-radius: 7px; color: $ink2; font-size: 13px; }
.tvn-side-drop.tvn-dashed { border: 1px dashed $ink2/0.45; }
.tvn-side-drop.tvn-targeted { color: $ink; background-color: $ink/0.08; }
.tvn-side-drop.tvn-dashed.tvn-targeted { border-color: $ink/0.5; }
.tvn-search-button { margin: 10px 10px 6px 10px; padding: 0 9px; min-height: 28px; border-radius: 14px; background-color: $ink/0.06; }
.tvn-search-keys { font-size: 11px; }
.tvn-side-list button.tvn-swipe-action { min-width: 0; min-height: 0; padding: 0; border: none; border-radius: 0; box-shadow: none; color: $white; }
.tvn-side-list button.tvn-swipe-pin { background: $orange; }
.tvn-side-list button.tvn-swipe-archive { background: $indigo; }
.tvn-side-list button.tvn-swipe-trash { background: $destructive; }
.tvn-side-list button.tvn-swipe-action:hover { background-image: image($white/0.14); }
.tvn-side-list button.tvn-swipe-action:active { background-image: image($black/0.12); }
.tvn-drag-label { padding: 5px 11px; border-radius: 7px; font-size: 13px; background-color: $paper/0.94; box-shadow: 0 0 0 1px $rule; }
)css");

// The settings window, the shortcut sheet and the feedback sheet. The settings and feedback
// windows stand on one ground with their cards a step lighter, in each appearance as the main
// window's pages do.
constexpr std::string_view kSettingsCss = lines(R"css(
window.tvn-settings, window.tvn-sheet-window { background-color: $ground; color: $ink; }
window.tvn-settings headerbar, window.tvn-sheet-window headerbar { background: $ground; color: $ink; box-shadow: inset 0 -1px $rule; }
.tvn-settings-page { padding: 20px 24px 24px; }
stackswitcher.tvn-settings-tabs > button { min-width: 0; padding-left: 10px; padding-right: 10px; }
.tvn-settings-header { font-weight: 700; margin: 0 4px 2px; }
list.tvn-settings-group { border-radius: 10px; background-color: $card; box-shadow: 0 0 0 1px $rule; }
list.tvn-settings-group > row { padding: 0; border-bottom: 1px solid $rule; }
list.tvn-settings-group > row:last-child { border-bottom: none; }
.tvn-settings-row { padding: 8px 12px; min-height: 34px; }
.tvn-settings-hint { font-size: 12px; }
.tvn-about { padding: 28px; }
.tvn-about-name { font-size: 20px; font-weight: 600; }
.tvn-numeric { font-feature-settings: "tnum"; }
.tvn-backdrop { background-color: $black/0.08; }
/* The header bar lies outside the backdrop; 92 % brightness darkens it as 8 % black does. */
headerbar.tvn-toolbar.tvn-covered { filter: brightness(0.92); }
.tvn-shortcuts { color: $ink; background-color: $paper2; }
.tvn-shortcuts-title { font-weight: 700; margin: 18px 0 10px; }
.tvn-shortcuts-list { padding: 0 24px 8px; }
.tvn-shortcut-keys { font-family: monospace; font-size: 12px; }
.tvn-shortcuts-buttons { padding: 14px; }
.tvn-shortcuts separator { background: $rule; }
.tvn-feedback { padding: 20px; }
.tvn-feedback-title { font-weight: 700; }
.tvn-feedback-text { padding: 8px; border-radius: 8px; background-color: $card; box-shadow: 0 0 0 1px $ink/0.15; }
.tvn-feedback-text:focus-within { box-shadow: 0 0 0 2px $pencil; }
.tvn-feedback-text textview, .tvn-feedback-text textview text { background: none; }
.tvn-error { color: $danger; font-size: 12px; }
.tvn-caption { font-size: 12px; }
.tvn-success { color: @success_color; }
)css");

// The drafts page: header and search field, filter tabs, rows, the bulk bar.
constexpr std::string_view kDraftsCss = lines(R"css(
.tvn-drafts-title { font-size: 26px; font-weight: 600; letter-spacing: -0.2px; }
.tvn-drafts-count, .tvn-tab-count, .tvn-draft-figure, .tvn-bulk-count { font-feature-settings: "tnum"; }
.tvn-drafts-count { font-size: 13px; color: $ink3; }
.tvn-search { background-color: $paper; border: 1px solid $ruleStrong; border-radius: 8px; padding: 0 6px 0 10px; font-size: 13px; }
.tvn-search.tvn-focused { border-color: $ink3; }
.tvn-search image { color: $ink3; }
.tvn-search-hint { font-size: 11px; color: $ink3; margin-right: 4px; }
.tvn-search-clear { min-height: 0; min-width: 0; padding: 2px; }
.tvn-tab { font-size: 13px; padding: 0 11px; min-height: 28px; border-radius: 7px; color: $ink2; background: none; }
.tvn-tab.tvn-selected { background-color: $paper3; color: $ink; font-weight: 500; }
.tvn-tab-count { color: $ink3; font-weight: 400; }
.tvn-pull > button, .tvn-bar-text { font-size: 13px; padding: 0 10px; min-height: 28px; }
.tvn-danger, .tvn-draft-figure.tvn-danger { color: $danger; }
.tvn-drafts-note { font-size: 12.5px; color: $ink3; margin-top: -8px; }
listview.tvn-drafts-list { background: none; }
listview.tvn-drafts-list > row { background: none; padding: 1px 0; }
.tvn-card { padding: 8px 8px 8px 12px; border-radius: 10px; }
.tvn-card.tvn-chosen { background-color: $paper3; }
.tvn-card.tvn-hovered { background-color: $paper2; }
.tvn-draft-title { font-size: 15px; font-weight: 500; color: $ink; }
.tvn-draft-title.tvn-untitled { font-weight: 400; color: $ink3; }
.tvn-draft-line, .tvn-draft-figure { font-size: 13px; color: $ink3; }
.tvn-pick { padding: 0; min-width: 0; min-height: 0; background: none; box-shadow: none; }
.tvn-pick-circle { min-width: 15px; min-height: 15px; border-radius: 50%; -gtk-icon-size: 10px; border: 1.5px solid $ruleStrong; background-color: $paper; color: $paper; }
.tvn-pick.tvn-chosen .tvn-pick-circle { background-color: $ink; border-color: $ink; }
.tvn-row-icon { min-width: 28px; min-height: 28px; padding: 0; color: $ink2; }
.tvn-row-icon.tvn-pinned { color: $ink; }
.tvn-row-text-button { font-size: 12.5px; color: $ink2; padding: 0 8px; min-height: 28px; border-radius: 7px; background-color: $paper3; }
.tvn-bulk-bar { padding: 6px; border-radius: 14px; background-color: $paper; border: 1px solid $rule; box-shadow: 0 6px 14px $barShadow; margin: 0 16px 16px 16px; }
.tvn-bulk-count { font-size: 13px; color: $ink2; padding: 0 10px; }
/* Two pixels at half the strong rule's ink: the bar is centred and may stand half a pixel off
   the grid, where a line one pixel wide can fall between two pixels and not be drawn at all. */
.tvn-bar-sep { background-color: $ink/0.08; min-width: 2px; min-height: 18px; margin: 0 4px; }
.tvn-bar-button, .tvn-bar-menu > button { font-size: 13px; color: $ink; padding: 0 10px; min-height: 30px; border-radius: 9px; background: none; }
.tvn-bar-button:hover { background-color: $paper3; }
.tvn-bar-button:active { background-color: $paper4; }
.tvn-bar-button.tvn-danger { color: $danger; }
.tvn-drafts-empty { padding: 72px 0; font-size: 13.5px; }
.tvn-empty-title { font-size: 17px; font-weight: 500; color: $ink; }
.tvn-empty-body { color: $ink3; }
)css");

// The command palette and the account footer at the sidebar's foot (its text sizes follow
// the sidebar's).
constexpr std::string_view kPaletteAndAccountCss = lines(R"css(
.tvn-palette { color: $ink; box-shadow: 0 16px 30px $shadow, 0 0 0 1px $ruleStrong; }
.tvn-palette-search { min-height: 48px; padding: 0 14px; }
.tvn-palette-field, .tvn-palette-field:focus-within { background: none; border: none; box-shadow: none; outline: none; font-size: 16px; min-height: 0; padding: 0; }
.tvn-palette separator { background: $rule; }
listview.tvn-palette-list { background: none; padding: 6px; color: $ink; }
.tvn-palette-list > row { padding: 0; margin-bottom: 2px; border-radius: 9px; background: none; }
.tvn-palette-list > row:selected { background-color: $ink/0.08; color: $ink; }
.tvn-palette-row { padding: 7px 10px; }
.tvn-palette-heading { padding: 8px 10px 2px; font-size: 12px; font-weight: 600; color: $ink2; }
.tvn-palette-title { font-weight: 500; }
.tvn-palette-mark { font-weight: 700; color: $ink; }
.tvn-palette-empty { padding: 14px; }
.tvn-account-footer { padding: 6px 8px 10px; }
.tvn-account-pending { padding: 0 8px; font-size: 12px; }
button.tvn-account-row { padding: 6px 8px; min-height: 0; border-radius: 9px; font-weight: normal; background: none; }
button.tvn-account-row:hover { background-color: $ink/0.06; }
.tvn-account-initial { min-width: 20px; min-height: 20px; border-radius: 10px; font-size: 10px; font-weight: 600; background-color: $ink; color: $paper; }
)css");

// The account menu's usage card, and its plan entry, drawn as the menu's own entries are with
// the plan where their keys stand.
constexpr std::string_view kUsageCss = lines(R"css(
popover.menu button.tvn-badge-entry { min-height: 30px; padding: 0 12px; border-radius: 5px; border: none; box-shadow: none; background: none; font-weight: normal; color: inherit; }
popover.menu button.tvn-badge-entry:hover, popover.menu button.tvn-badge-entry:focus-visible { background: $ink/0.08; }
.tvn-menu-badge { color: alpha(currentColor, 0.55); margin-left: 12px; }
.tvn-usage-card { padding: 10px; margin: 4px 6px; border-radius: 9px; font-size: 12px; background-color: $ink/0.05; }
.tvn-usage-card.tvn-hover { background-color: $ink/0.09; }
.tvn-usage-plan { font-weight: 600; }
.tvn-usage-bar trough { min-height: 4px; border-radius: 2px; background-color: $ink/0.1; }
.tvn-usage-bar progress { min-height: 4px; border-radius: 2px; background-color: $pencil; }
.tvn-usage-upgrade { font-weight: 500; color: $pencilInk; }
)css");

// The notes log: its head, chips, bars, composer and note rows.
// Filled buttons set the whole background: the theme draws its buttons with a background
// image, which would lie over a colour set alone.
constexpr std::string_view kLogCss = lines(R"css(
.tvn-log listview.tvn-log-list { background: none; }
.tvn-log listview.tvn-log-list > row { padding: 0; background: none; }
.tvn-log-title { font-size: 26px; font-weight: 600; letter-spacing: -0.2px; }
entry.tvn-log-search { font-size: 18px; background: none; box-shadow: none; padding: 0; min-height: 0; }
button.tvn-log-tool { color: $ink2; padding: 0; min-width: 28px; }
button.tvn-chip { font-size: 13px; padding: 3px 11px; min-height: 0; border-radius: 999px; background: $paper3; border: none; box-shadow: none; color: $ink2; }
button.tvn-chip:hover { background: $paper4; }
button.tvn-chip.tvn-chip-on { background: $ink; color: $paper; }
.tvn-chip-count { font-feature-settings: "tnum"; }
.tvn-log-count { font-size: 13px; color: $ink3; }
button.tvn-log-gather { font-size: 13px; color: $ink2; padding: 0 4px; min-height: 0; }
.tvn-pick-bar { font-size: 13.5px; color: $paper; background-color: $ink; border-radius: 12px; padding: 8px 14px; }
.tvn-pick-bar button { color: $paper; font-weight: 500; padding: 0; min-height: 0; }
.tvn-reply-line { font-size: 13px; }
button.tvn-reply-clear { color: $ink3; padding: 0; min-height: 18px; min-width: 18px; }
button.tvn-send { background: $ink; color: $paper; border: none; box-shadow: 0 1px 3px $shadow; border-radius: 999px; padding: 0; min-width: 30px; min-height: 30px; }
button.tvn-send:hover { background: $ink2; }
.tvn-send-hint { font-size: 12px; color: $ink3; }
.tvn-choose-bar { padding: 6px 8px 6px 18px; border-radius: 999px; }
.tvn-choose-bar button.suggested-action { background: $ink; color: $paper; }
.tvn-log-margin { font-size: 12.5px; color: $ink3; }
@define-color tvn_log_decision $ink;
.tvn-log-day { font-size: 12.5px; font-weight: 500; color: $ink2; }
.tvn-note-line { transition: opacity 350ms ease-out; }
.tvn-log-writing .tvn-note-line { opacity: 0.3; }
.tvn-note-line.tvn-pickable.tvn-hover { background-color: $paper3/0.9; border-radius: 6px; }
.tvn-note-text { color: $ink; }
@define-color tvn_note_link $ink2;
.tvn-note-text.tvn-note-reversed { color: $ink3; text-decoration-line: line-through; }
.tvn-note-block { padding: 6px; margin: -6px; border-radius: 4px; }
.tvn-note-block.tvn-note-chosen { background-color: $paper3; }
button.tvn-note-hint { font-size: 13px; padding: 0; min-height: 0; }
button.tvn-note-more { color: $ink2; padding: 0; min-width: 28px; min-height: 28px; }
button.tvn-matter-back { font-size: 13.5px; font-weight: 500; color: $ink2; padding: 2px 4px; min-height: 0; margin-left: -4px; }
.tvn-matter-count { font-size: 13px; color: $ink3; }
)css");

// Each number here becomes a class such as .tvn-radius-12 in Stylesheet::css, and floatingGlass
// builds the same class name from its argument. A radius missing from this list gives a widget a
// class that this sheet has no rule for, so add it here before using it.
constexpr int kRadii[] = {10, 12, 14, 16};

// The colours the sheet's text may name: the tokens, black, and the shadows, which are
// darker on dark paper.
const Tone* colourNamed(std::string_view name) {
  // The tones made here are static because the function returns pointers to them, which must
  // outlive the call. In each, the light colour comes first and the dark one second, as red,
  // green, blue and opacity between 0 and 1.
  static constexpr Tone black{{0, 0, 0, 1}, {0, 0, 0, 1}};
  // The opacity is part of the tone: a plain `$shadow` is black at 0.18 on light paper and at 0.5
  // on dark. A number after a slash would replace both with one value and lose that difference.
  static constexpr Tone shadow{{0, 0, 0, 0.18}, {0, 0, 0, 0.5}};
  // Fainter than the shadow above in both appearances, at 0.12 and 0.4.
  static constexpr Tone barShadow{{0, 0, 0, 0.12}, {0, 0, 0, 0.4}};
  // The ground of the settings and feedback windows and the cards on it: light cards on a
  // faintly grey ground, and on dark paper cards a step lighter than the page.
  static constexpr Tone ground{Tok::paper2.light, Tok::paper.dark};
  // Ground and card use the same two paper tokens with their places exchanged: in light the ground
  // is paper2 and the card paper, in dark the ground is paper and the card paper2. Changing one of
  // these tokens therefore moves the ground in one appearance and the card in the other.
  static constexpr Tone card{Tok::paper.light, Tok::paper2.dark};
  // The notice: the ink's own colour on light paper, a raised grey on dark paper; its action
  // in the pencil's blue that reads on each.
  static constexpr Tone toast{Tok::ink.light, Tok::paper4.dark};
  // Goes with toast and has to change with it: the text is the paper colour where the notice is
  // filled with ink, and the ink colour where the notice is filled with paper4.
  static constexpr Tone toastInk{Tok::paper.light, Tok::ink.dark};
  // Two different tokens, since the notice's fill does not follow the page: on light paper the
  // action stands on the ink colour and takes the pencil's highlight, on dark paper it stands on
  // paper4 and takes pencilInk.
  static constexpr Tone toastAction{Tok::pencilHi.light, Tok::pencilInk.dark};
  // The fills of the sidebar's swipe buttons, under white icons in both appearances.
  static constexpr Tone white{{1, 1, 1, 1}, {1, 1, 1, 1}};
  // Fully opaque in both appearances and darker in the second, where red falls from 0.902 to
  // 0.776. The white icon colour stays the same, so a lighter fill here would cost contrast.
  static constexpr Tone orange{{0.902, 0.38, 0, 1}, {0.776, 0.275, 0, 1}};
  // Unlike the orange, this one is slightly lighter in the dark appearance, with blue rising from
  // 0.839 to 0.902.
  static constexpr Tone indigo{{0.345, 0.337, 0.839, 1}, {0.369, 0.361, 0.902, 1}};
  // The light value follows the danger token, while the dark one is fixed here. A change to the
  // token's dark value therefore reaches the error texts but not this button.
  static constexpr Tone destructive{Tok::danger.light, {0.753, 0.11, 0.157, 1}};
  // A token can be named in the sheet once it has an entry here; Tok::pencilHi, for one, is used
  // above but has none, so `$pencilHi` would stay in the text unreplaced. Keep names to letters
  // and digits, because withColours ends a name at the first other character: a name with a hyphen
  // would never be found.
  static constexpr std::pair<std::string_view, const Tone*> kNamed[] = {
      {"paper", &Tok::paper},
      {"paper2", &Tok::paper2},
      {"paper3", &Tok::paper3},
      {"paper4", &Tok::paper4},
      {"ink", &Tok::ink},
      {"ink2", &Tok::ink2},
      {"ink3", &Tok::ink3},
      {"rule", &Tok::rule},
      {"ruleStrong", &Tok::ruleStrong},
      {"pencil", &Tok::pencil},
      {"pencilInk", &Tok::pencilInk},
      {"danger", &Tok::danger},
      {"black", &black},
      {"shadow", &shadow},
      {"barShadow", &barShadow},
      {"ground", &ground},
      {"card", &card},
      {"toast", &toast},
      {"toastInk", &toastInk},
      {"toastAction", &toastAction},
      {"white", &white},
      {"orange", &orange},
      {"indigo", &indigo},
      {"destructive", &destructive}};
  // Whole names are compared, so `paper` does not match `paper2` and the order of the entries
  // makes no difference. The search goes through the list for each name in the text, which is
  // cheap enough for a sheet built at the start and on a theme change.
  for (const auto& [named, tone] : kNamed)
    if (named == name) return tone;
  // Null tells withColours to copy the name through instead of a colour.
  return nullptr;
}

// The sheet's text with its named colours filled in for the appearance. A name the sheet
// does not know is left as it is, which GTK reports when it loads the sheet.
std::string withColours(std::string_view text, bool dark) {
  std::string out;
  // Room for half as much text again, since a written-out colour can be longer than its name. It
  // only saves reallocations; the string still grows if this is too little.
  out.reserve(text.size() + text.size() / 2);
  size_t at = 0;
  // There is no step in the loop's head: the body moves `at` past the mark it has just handled. As
  // `end` is at least one beyond the `$`, each turn goes forward and the loop ends even on a `$`
  // with no name after it.
  for (size_t mark; (mark = text.find('$', at)) != std::string_view::npos;) {
    out.append(text.substr(at, mark - at));
    // The name is the longest run of letters and digits after the mark, so `$paper2;` reads as
    // paper2 and not as paper followed by a 2. A `$` followed directly by something else gives an
    // empty name, which matches no entry and is copied as it stands.
    size_t end = mark + 1;
    while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
    const Tone* tone = colourNamed(text.substr(mark + 1, end - mark - 1));
    // A copy, because the opacity read below is written into it; the tone itself is shared by the
    // other places that name it. For an unknown name the value is a placeholder that is not
    // written out.
    Rgba colour = tone ? tone->in(dark) : Rgba{};
    // The slash counts only directly after a known name and with at least one character behind it.
    // Elsewhere it is ordinary CSS text and is copied with what follows.
    if (tone && end + 1 < text.size() && text[end] == '/') {
      // In `$ink/0.04;` the mark is at 0 and `end` at 4, on the slash. Reading starts at 5 and
      // stops at the semicolon, so `past` points to 9 and the opacity becomes 0.04. from_chars
      // takes a range, so the view needs no terminating zero, and it reads a point as the decimal
      // sign in any locale. The number replaces the token's own opacity and is not multiplied with
      // it.
      auto [past, failed] =
          std::from_chars(text.data() + end + 1, text.data() + text.size(), colour.alpha);
      // If no number could be read, `end` stays on the slash: the colour is written with its own
      // opacity and the slash follows it in the output.
      if (failed == std::errc()) end = static_cast<size_t>(past - text.data());
    }
    if (tone)
      out += colour.css();
    else
      out.append(text.substr(mark, end - mark));
    // Goes on after the name, and after the opacity if there was one, so neither is copied a
    // second time.
    at = end;
  }
  // What follows the last mark, or the whole text if it has none. At the very end of the text this
  // is an empty piece, not an error.
  out.append(text.substr(at));
  return out;
}

// The rules that change with the sidebar's size, once for each size: the medium size's
// unscoped, so a row shown on its own has them, the others under the sidebar's size class.
std::string sideSizes(const std::function<std::string(const std::string&, SideMetrics)>& rules) {
  // The callback must put the scope in front of each selector it writes, or a rule meant for one
  // size would apply to the others too. The scopes end in a space, which makes the size class an
  // ancestor: `.tvn-side-small .tvn-side-row` matches a row inside the small sidebar.
  std::string s;
  s += rules("", SideMetrics::of(SideMetrics::Size::medium));
  // Inside a small sidebar a row matches the medium rule as well. The scoped rule wins because it
  // has one class more in its selector, not because it comes later.
  s += rules(".tvn-side-small ", SideMetrics::of(SideMetrics::Size::small));
  s += rules(".tvn-side-large ", SideMetrics::of(SideMetrics::Size::large));
  return s;
}

// A length in pixels that ends its rule.
std::string pxEnd(int n) {
  // Closes the rule as well as the length: 13 gives `13px; }` and a line break. Use it for a
  // rule's last declaration; one with more to follow writes its unit out, as min-height does in
  // css.
  return std::to_string(n) + "px; }\n";
}

}  // namespace

// Only puts text together and touches no provider or widget, so the sheet for either appearance
// can be made whichever one is in use. The order of the parts matters where selectors weigh the
// same: `.tvn-palette` and `.tvn-floating` both set a shadow, and on a widget with both classes
// the palette's holds because its part comes later.
std::string Stylesheet::css(bool dark) {
  std::string s(kWindowCss);
  // These stand early, so a later rule with a single class can still set its own corners: on a
  // widget that also has .tvn-choose-bar, that bar's 999px wins over the radius class.
  for (int radius : kRadii)
    s += ".tvn-radius-" + std::to_string(radius) + " { border-radius: " + pxEnd(radius);
  // The notice's colours do not depend on the order here: `.tvn-notice.tvn-floating` has two
  // classes and outweighs `.tvn-floating` wherever it stands.
  s += kNoticeAndOptionsCss;
  s += kTemplatesCss;
  // In this part a hovered top row gets two side shadows in its own background colour, 12 pixels
  // to the left and right. The highlight so reaches past the row while its text stays in line with
  // the rest of the page.
  s += kRecordCss;
  // Here the order inside the part decides too. The selected row's rule follows the one for
  // hovering with equal weight, so pointing at a selected row leaves it at 0.09. The rule that
  // clears the background of headings and drop rows on hover also works only because it comes
  // after the row's.
  s += kSidebarCss;
  // Heading and drop rows keep the font sizes set in the part above, 12px and 13px, at each
  // sidebar size: their selectors have three classes against two at most for the row rule made
  // here. A heading sets no height of its own, so it does take the row height, while a drop row
  // stays at 26px.
  s += sideSizes([](const std::string& scope, SideMetrics m) {
    // The secondary text is two pixels smaller than the row's. An indented drop row starts after
    // the row's 8 pixels of padding, one icon and 8 more: an icon 16 wide gives 32px. Its selector
    // has four classes, to outweigh the 4px of padding that drop rows have otherwise.
    return scope + ".tvn-side-row { min-height: " + std::to_string(m.rowHeight) +
           "px; font-size: " + pxEnd(m.font) + scope +
           ".tvn-side-meta { font-size: " + pxEnd(m.font - 2) + scope +
           ".tvn-side-icon { min-width: " + pxEnd(m.icon) + scope +
           ".tvn-side-list .tvn-side-row.tvn-side-drop.tvn-indent { padding-left: " +
           pxEnd(8 + m.icon + 8);
  });
  // The success colour in this part is written `@success_color`, a name the theme defines. It has
  // no `$`, so withColours passes it through and GTK looks it up.
  s += kSettingsCss;
  // A card that is both chosen and hovered shows the hovered background, as that rule comes second
  // with equal weight.
  s += kDraftsCss;
  s += kPaletteAndAccountCss;
  // The account row is sized with the sidebar, so the footer has to sit inside the widget that
  // carries the size class; outside it the medium sizes apply. The fixed rules for the row set no
  // font size, which leaves this the one place to change it.
  s += sideSizes([](const std::string& scope, SideMetrics m) {
    return scope + "button.tvn-account-row { font-size: " + pxEnd(m.font) + scope +
           ".tvn-account-plan { font-size: " + pxEnd(m.font - 2);
  });
  s += kUsageCss;
  // A chip that is on keeps its ink fill under the pointer, since its rule follows the hover rule
  // with equal weight. This part also defines two GTK colour names, tvn_log_decision and
  // tvn_note_link, from `$ink` and `$ink2`, so their values change with the appearance whenever
  // the sheet is loaded again.
  s += kLogCss;
  // Runs once over the joined text, after the generated rules are in, so those may use `$` names
  // as well as the fixed parts.
  return withColours(s, dark);
}

void Stylesheet::install() {
  // Serves as the mark that the sheet is installed, too: once it is set, further calls do nothing.
  // Being static, it also outlives this call for the signal handlers below.
  static Glib::RefPtr<Gtk::CssProvider> provider;
  auto display = Gdk::Display::get_default();
  // Without a display nothing is marked as done, so a later call, when there is one, can still
  // install the sheet.
  if (provider || !display) return;
  provider = Gtk::CssProvider::create();
  // Captures nothing, as a static needs no capture, so the copies held by the signals refer to
  // nothing from this call. Loading replaces what the provider held before, and the widgets are
  // restyled without the provider being added again.
  auto reload = [] { provider->load_from_data(css(darkAppearance())); };
  // Filled before it is added to the display, so the widgets are not styled from an empty sheet
  // first.
  reload();
  // This priority puts the sheet above the theme, whose rules it overrides, and below a user's own
  // GTK style sheet.
  Gtk::StyleContext::add_provider_for_display(display, provider,
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  auto settings = Gtk::Settings::get_default();
  // This setting and the theme name below are the ones darkAppearance reads, so a switch in either
  // is noticed. The GTK_THEME variable is read there as well but gives no signal; its value counts
  // whenever the sheet is made.
  settings->property_gtk_application_prefer_dark_theme().signal_changed().connect(reload);
  settings->property_gtk_theme_name().signal_changed().connect(reload);
}

// The radius has to be one of kRadii to have a rule. Calling this again with another radius adds a
// second class and leaves the first, and the larger one then wins, because the rules are written
// in rising order: 16 followed by 10 still gives 16.
void floatingGlass(Gtk::Widget& widget, int radius) {
  widget.add_css_class("tvn-floating");
  widget.add_css_class("tvn-radius-" + std::to_string(radius));
  // Clips the children to the rounded outline; otherwise a child with a background of its own
  // would paint square corners over it.
  widget.set_overflow(Gtk::Overflow::HIDDEN);
}

}  // namespace tvn
