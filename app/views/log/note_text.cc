/*
 * Splits a note's body into paragraphs, shapes each one as a Pango layout, and measures, paints
 * and searches those layouts for links. `set` only records the new text and marks the layouts
 * stale; `makeLayouts` builds them when a measure, a draw or a lookup by point next needs them.
 * Two process-wide caches stand behind this, one of parsed bodies and one of shaped paragraphs, so
 * several widgets may hold the same layout at once. A layout's wrap width is therefore shared,
 * changeable state, and `fit` has to run before a layout is drawn or asked for positions.
 * Paragraph tops are not stored: each pass adds up `heightAt` plus the spacing at the allocated
 * width.
 */
#include "views/log/note_text.h"

#include <glibmm/extraclassinit.h>
#include <gtk/gtk.h>
#include <gtkmm/snapshot.h>
#include <pangomm/attrlist.h>

#include <algorithm>

#include "log/log_font_files.h"
#include "log/notes_log.h"
#include "views/shared/accessible.h"
#include "views/log/layout_cache.h"
#include "views/log/log_fonts.h"

namespace tvn {
namespace {

// The marks that take the Chinese face in a note with an ideograph.
bool takesChineseFace(gunichar c) {
  // The curly double quotes, the ellipsis and the em dash: Chinese and Latin text share these code
  // points, so the character alone does not tell which face fits.
  return c == 0x201C || c == 0x201D || c == 0x2026 || c == 0x2014;
}

// The range is in bytes of the UTF-8 text, with `end` exclusive. The list takes ownership of the
// attribute, so the caller must not free it.
void insert(PangoAttrList* list, PangoAttribute* attribute, size_t begin, size_t end) {
  attribute->start_index = static_cast<guint>(begin);
  attribute->end_index = static_cast<guint>(end);
  pango_attr_list_insert(list, attribute);
}

GdkRGBA colourOf(GtkWidget* widget) {
  GdkRGBA colour;
  gtk_style_context_get_color(gtk_widget_get_style_context(widget), &colour);
  return colour;
}

bool operator==(const GdkRGBA& a, const GdkRGBA& b) {
  return gdk_rgba_equal(&a, &b);
}

// The bodies of the notes shown lately, split into paragraphs with their links.
LayoutCache& parsedNotes() {
  // Allocated once and never deleted, so no static destructor at exit can pull it from under a
  // widget.
  static auto* cache = new LayoutCache(600);
  return *cache;
}

}  // namespace

// How the widget takes the keyboard (link by link, as a label does), what Enter does, and
// its role for assistive technologies, which read it as a label.
NoteTextClass::NoteTextClass()
    : Glib::ExtraClassInit([](void* gClass, void*) {
        auto* widgetClass = GTK_WIDGET_CLASS(gClass);
        widgetClass->focus = &NoteText::focusCallback;
        gtk_widget_class_set_accessible_role(widgetClass, GTK_ACCESSIBLE_ROLE_LABEL);
        for (guint key : {GDK_KEY_Return, GDK_KEY_ISO_Enter, GDK_KEY_KP_Enter})
          gtk_widget_class_add_binding(widgetClass, key, GdkModifierType(0),
                                       &NoteText::activateCallback, nullptr);
      }) {}

// The type name makes glibmm register a GType of its own for this widget. NoteTextClass has to be
// constructed before Gtk::Widget, which is where that type is registered with its class set-up;
// the order of the bases in the class declaration sees to it.
NoteText::NoteText() : Glib::ObjectBase("TvnNoteText"), NoteTextClass(), Gtk::Widget() {
  add_css_class("tvn-note-text");
  add_css_class("tvn-note-block");
  set_focus_on_click(false);
  set_focusable(false);
}

NoteText::~NoteText() = default;

void NoteText::set(const std::string& body, bool reversed, bool chinese, int lineHeight,
                   int spacing) {
  if (laidOut_ && body == body_ && reversed == reversed_ && chinese == chinese_ &&
      lineHeight == lineHeight_ && spacing == spacing_)
    return;
  // Worked out before `body_` is overwritten, since afterwards the comparison would always hold. A
  // text whose layouts were not yet made counts as new and goes through the parse cache again.
  const bool sameText = laidOut_ && body == body_;
  body_ = body;
  reversed_ = reversed;
  chinese_ = chinese;
  lineHeight_ = lineHeight;
  spacing_ = spacing;
  laidOut_ = false;
  if (reversed)
    add_css_class("tvn-note-reversed");
  else
    remove_css_class("tvn-note-reversed");
  if (!sameText) {
    // The paragraphs and their links as lately found for the same body, if they were.
    auto parsed = parsedNotes().find<const std::vector<Paragraph>>(body);
    if (!parsed) {
      auto made = std::make_shared<std::vector<Paragraph>>();
      for (auto& text : NotesLog::noteParagraphs(body)) {
        Paragraph paragraph;
        // The links are found before the text is moved away; they are byte ranges into that same
        // text.
        paragraph.links = tagLinks(text);
        paragraph.text = std::move(text);
        made->push_back(std::move(paragraph));
      }
      parsedNotes().add(body, made);
      parsed = std::move(made);
    }
    // A copy, so this widget's paragraphs do not depend on how long the cache keeps its entry. The
    // focused link is dropped with them, because its index counted the old text's links.
    paragraphs_ = *parsed;
    focusLink_.reset();
    set_focusable(linkCount() > 0);
    accessible::labelSoon(*this, body);
  }
  queue_resize();
}

std::vector<std::string> NoteText::paragraphs() const {
  std::vector<std::string> out;
  for (const auto& paragraph : paragraphs_) out.push_back(paragraph.text);
  return out;
}

void NoteText::makeLayouts() const {
  auto* self = const_cast<NoteText*>(this);
  auto context = self->get_pango_context();
  // Pango changes the serial whenever something in the context that affects layout changes, so
  // comparing it is enough to notice stale layouts, and the longer context key is rebuilt only
  // then.
  const guint serial = pango_context_get_serial(context->gobj());
  if (laidOut_ && serial == serial_) return;
  if (serial != serial_ || contextKey_.empty()) contextKey_ = layoutContextKey(context);
  serial_ = serial;
  laidOut_ = true;
  linkColour_ = linkColour();
  layouts_ = layOut(*linkColour_);
}

namespace {

// The laid-out paragraphs of the notes shown lately: enough for the rows a list keeps and
// the ones it trades them for while scrolling.
LayoutCache& shapedNotes() {
  static auto* cache = new LayoutCache(600);
  return *cache;
}

}  // namespace

// Everything that changes the shaped result must be in this key, or two notes would share a wrong
// layout. Spacing, wrap width and text colour are left out because they are applied outside the
// shaping. With a line height of 22, reversed and Chinese, the settings part reads "|22rc". The
// body comes last, after a newline, so that its own characters cannot pass for settings.
std::string NoteText::layoutKey(const GdkRGBA& c) const {
  std::string key = contextKey_;
  key += '|' + LogFonts::shared().face().to_string();
  if (chinese_ && LogFonts::shared().cjk()) key += '|' + LogFonts::shared().cjk()->to_string();
  key += '|' + std::to_string(lineHeight_) + (reversed_ ? "r" : "-") + (chinese_ ? "c" : "-");
  for (float v : {c.red, c.green, c.blue, c.alpha}) key += '|' + std::to_string(v);
  key += '\n';
  key += body_;
  return key;
}

// A hit returns the shared object itself, along with the widths and heights other widgets have
// already measured on it.
std::shared_ptr<NoteText::Layouts> NoteText::layOut(const GdkRGBA& c) const {
  std::string key = layoutKey(c);
  if (auto found = shapedNotes().find<Layouts>(key)) return found;
  auto* self = const_cast<NoteText*>(this);
  auto out = std::make_shared<Layouts>();
  const auto face = LogFonts::shared().face();
  const auto& cjk = LogFonts::shared().cjk();
  for (const auto& paragraph : paragraphs_) {
    Shaped shaped;
    shaped.layout = self->create_pango_layout(paragraph.text);
    auto& layout = shaped.layout;
    layout->set_wrap(Pango::WrapMode::WORD_CHAR);
    PangoAttrList* list = pango_attr_list_new();
    pango_attr_list_insert(list, pango_attr_font_desc_new(face.gobj()));
    if (chinese_ && cjk) {
      // Offsets are in bytes, not characters: in "好—" the ideograph takes bytes 0 to 3 and the
      // dash gets the range 3 to 6. These attributes go in after the one for the whole text, so
      // they win where both apply, even at byte 0.
      const char* text = paragraph.text.c_str();
      for (const char* p = text; *p; p = g_utf8_next_char(p))
        if (takesChineseFace(g_utf8_get_char(p)))
          insert(list, pango_attr_font_desc_new(cjk->gobj()), p - text, g_utf8_next_char(p) - text);
    }
    pango_attr_list_insert(list, pango_attr_line_height_new_absolute(lineHeight_ * PANGO_SCALE));
    if (reversed_) pango_attr_list_insert(list, pango_attr_strikethrough_new(TRUE));
    auto channel = [](float v) { return static_cast<guint16>(std::clamp(v, 0.f, 1.f) * 65535); };
    for (const auto& link : paragraph.links) {
      insert(list, pango_attr_foreground_new(channel(c.red), channel(c.green), channel(c.blue)),
             link.begin, link.end);
      insert(list, pango_attr_foreground_alpha_new(channel(c.alpha)), link.begin, link.end);
    }
    // No wrap width yet: `oneLine` reads a negative width as "never broken into lines".
    layout->set_width(-1);
    pango_layout_set_attributes(layout->gobj(), list);
    pango_attr_list_unref(list);
    out->push_back(std::move(shaped));
  }
  shapedNotes().add(std::move(key), out);
  return out;
}

void NoteText::widths(Shaped& paragraph) const {
  // Measured once per shared layout; -1 marks it as not done.
  if (paragraph.natural >= 0) return;
  // Laid out at the width a note's text last had (the rows of a list are as wide as each
  // other), so that the height asked next is already known; the widest line there stands
  // for the natural width, which the rows' columns do not use.
  auto& layout = paragraph.layout;
  if (layout->get_width() < 0 && lastWidth_ > 0) layout->set_width(lastWidth_ * PANGO_SCALE);
  Pango::Rectangle ink, logical;
  layout->get_extents(ink, logical);
  paragraph.natural = PANGO_PIXELS_CEIL(logical.get_width());
  // The text may break between any two characters: at its smallest it is as wide as its
  // widest character.
  int widest = 0;
  PangoLayoutIter* iter = pango_layout_get_iter(layout->gobj());
  do {
    PangoRectangle cluster;
    pango_layout_iter_get_cluster_extents(iter, nullptr, &cluster);
    widest = std::max(widest, cluster.width);
  } while (pango_layout_iter_next_cluster(iter));
  pango_layout_iter_free(iter);
  // Capped because GTK expects a minimum no larger than the natural size.
  paragraph.minimum = std::min(paragraph.natural, PANGO_PIXELS_CEIL(widest));
}

bool NoteText::oneLine(const Shaped& paragraph, int width) {
  return paragraph.natural >= 0 && width >= paragraph.natural && paragraph.layout->get_width() < 0;
}

// The floor of 1 matters because Pango takes a negative width as "do not wrap".
void NoteText::fit(Shaped& paragraph, int width) {
  if (!oneLine(paragraph, width)) paragraph.layout->set_width(std::max(width, 1) * PANGO_SCALE);
}

// A height found in the list leaves the layout at whatever width it had, while a newly measured
// one leaves it at `width`. Callers that go on to draw or look up positions must therefore call
// `fit` afterwards.
int NoteText::heightAt(Shaped& paragraph, int width) const {
  const int pangoWidth = std::max(width, 1) * PANGO_SCALE;
  for (const auto& [at, height] : paragraph.heights)
    if (at == pangoWidth) return height;
  if (oneLine(paragraph, width)) {
    // The whole text on one line: as it is at any width that holds it.
    int w = 0, h = 0;
    paragraph.layout->get_pixel_size(w, h);
    return h;
  }
  paragraph.layout->set_width(pangoWidth);
  int w = 0, h = 0;
  paragraph.layout->get_pixel_size(w, h);
  // The entry added first goes, not the one used least: a seventh width pushes out the first.
  if (paragraph.heights.size() == kHeightsKept) paragraph.heights.erase(paragraph.heights.begin());
  paragraph.heights.emplace_back(pangoWidth, h);
  return h;
}

Gtk::SizeRequestMode NoteText::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void NoteText::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                             int& minimumBaseline, int& naturalBaseline) const {
  minimumBaseline = naturalBaseline = -1;
  minimum = natural = 0;
  makeLayouts();
  if (orientation == Gtk::Orientation::HORIZONTAL) {
    for (auto& paragraph : *layouts_) {
      widths(paragraph);
      minimum = std::max(minimum, paragraph.minimum);
      natural = std::max(natural, paragraph.natural);
    }
    return;
  }
  for (auto& paragraph : *layouts_) {
    int width = forSize;
    if (width < 0) {
      widths(paragraph);
      width = paragraph.natural;
    }
    natural += heightAt(paragraph, width);
  }
  // Spacing goes between paragraphs only: heights of 22, 44 and 22 with a spacing of 8 give 88 +
  // 16 = 104. The test also keeps an empty list from wrapping round in `size() - 1`.
  if (paragraphs_.size() > 1) natural += spacing_ * static_cast<int>(paragraphs_.size() - 1);
  minimum = natural;
}

void NoteText::size_allocate_vfunc(int width, int, int) {
  // `width_` serves this widget's drawing and lookups; the shared `lastWidth_` is only a guess at
  // the width the next new layout will get.
  width_ = width;
  lastWidth_ = width;
}

GdkRGBA NoteText::linkColour() const {
  auto* widget = const_cast<GtkWidget*>(GTK_WIDGET(gobj()));
  GdkRGBA colour;
  if (!gtk_style_context_lookup_color(gtk_widget_get_style_context(widget), "tvn_note_link",
                                      &colour))
    colour = colourOf(widget);
  return colour;
}

void NoteText::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  GtkWidget* widget = GTK_WIDGET(gobj());
  GtkStyleContext* style = gtk_widget_get_style_context(widget);
  // The sheet's colours change with the desktop's style; the links' are in the layouts.
  if (linkColour_ && !(*linkColour_ == linkColour())) laidOut_ = false;
  makeLayouts();
  // The text colour is handed over at drawing time, so a change of it needs no new layouts.
  const GdkRGBA ink = colourOf(widget);
  GtkSnapshot* s = snapshot->gobj();
  int y = 0;
  for (auto& paragraph : *layouts_) {
    const int height = heightAt(paragraph, width_);
    fit(paragraph, width_);
    gtk_snapshot_save(s);
    const graphene_point_t at = GRAPHENE_POINT_INIT(0.f, static_cast<float>(y));
    gtk_snapshot_translate(s, &at);
    gtk_snapshot_append_layout(s, paragraph.layout->gobj(), &ink);
    gtk_snapshot_restore(s);
    y += height + spacing_;
  }
  if (focusLink_ && gtk_widget_has_visible_focus(widget)) {
    const auto [p, tag] = linkAtIndex(*focusLink_);
    if (tag) {
      // The link's box on its first line.
      auto& paragraph = (*layouts_)[p];
      const auto& layout = paragraph.layout;
      int top = 0;
      for (size_t k = 0; k < p; ++k) top += heightAt((*layouts_)[k], width_) + spacing_;
      fit(paragraph, width_);
      PangoRectangle first, last;
      pango_layout_index_to_pos(layout->gobj(), static_cast<int>(tag->begin), &first);
      // `end` is exclusive, so the last byte of the link is asked for. If it lies on another line
      // than the first, the box runs to the wrap width instead.
      pango_layout_index_to_pos(layout->gobj(), static_cast<int>(tag->end) - 1, &last);
      const int right = last.y == first.y ? last.x + last.width : layout->get_width();
      gtk_snapshot_render_focus(s, style, PANGO_PIXELS(first.x), top + PANGO_PIXELS(first.y),
                                PANGO_PIXELS(right - first.x), PANGO_PIXELS(first.height));
    }
  }
}

std::optional<std::pair<size_t, int>> NoteText::indexAt(double x, double y) const {
  makeLayouts();
  int top = 0;
  for (size_t i = 0; i < layouts_->size(); ++i) {
    auto& paragraph = (*layouts_)[i];
    const int height = heightAt(paragraph, width_);
    if (y >= top && y < top + height) {
      fit(paragraph, width_);
      int index = 0, trailing = 0;
      const bool inside =
          pango_layout_xy_to_index(paragraph.layout->gobj(), static_cast<int>(x * PANGO_SCALE),
                                   static_cast<int>((y - top) * PANGO_SCALE), &index, &trailing);
      // Pango gives the nearest index even for a point beyond the text; without this, a click
      // right of a line's end would open a link that ends there.
      if (!inside) return std::nullopt;
      return std::pair<size_t, int>{i, index};
    }
    top += height + spacing_;
  }
  return std::nullopt;
}

std::optional<std::string> NoteText::linkAt(double x, double y) const {
  const auto at = indexAt(x, y);
  if (!at) return std::nullopt;
  for (const auto& link : paragraphs_[at->first].links)
    if (static_cast<size_t>(at->second) >= link.begin && static_cast<size_t>(at->second) < link.end)
      return link.url;
  return std::nullopt;
}

std::vector<Gdk::Rectangle> NoteText::linkAreas() const {
  makeLayouts();
  std::vector<Gdk::Rectangle> out;
  int top = 0;
  for (size_t i = 0; i < layouts_->size(); ++i) {
    auto& paragraph = (*layouts_)[i];
    const int height = heightAt(paragraph, width_);
    fit(paragraph, width_);
    for (const auto& link : paragraphs_[i].links) {
      PangoRectangle box;
      pango_layout_index_to_pos(paragraph.layout->gobj(), static_cast<int>(link.begin), &box);
      // Rounds outwards to whole pixels, so the box still covers the character.
      pango_extents_to_pixels(&box, nullptr);
      out.emplace_back(box.x, top + box.y, std::max(1, box.width), std::max(1, box.height));
    }
    top += height + spacing_;
  }
  return out;
}

size_t NoteText::linkCount() const {
  size_t n = 0;
  for (const auto& paragraph : paragraphs_) n += paragraph.links.size();
  return n;
}

// Counts links across paragraphs: with 2, 0 and 3 links, n = 3 becomes 1 after the first paragraph
// and gives the second link of the third. Past the end the pointer is null. It points into
// `paragraphs_`, so it holds only until `set` replaces them.
std::pair<size_t, const TagLink*> NoteText::linkAtIndex(size_t n) const {
  for (size_t p = 0; p < paragraphs_.size(); ++p) {
    if (n < paragraphs_[p].links.size()) return {p, &paragraphs_[p].links[n]};
    n -= paragraphs_[p].links.size();
  }
  return {0, nullptr};
}

// Returning false lets GTK move the focus on to another widget. With three links, Tab stops at 0,
// 1 and 2 and then leaves.
bool NoteText::focusStep(GtkDirectionType direction) {
  const size_t count = linkCount();
  if (count == 0) return false;
  const bool back =
      direction == GTK_DIR_TAB_BACKWARD || direction == GTK_DIR_UP || direction == GTK_DIR_LEFT;
  if (!has_focus()) {
    // Coming in: the first link, or the last one going backwards.
    grab_focus();
    focusLink_ = back ? count - 1 : 0;
    queue_draw();
    return true;
  }
  // The widget can hold the focus without a link when `set` gave it a new text meanwhile; the step
  // then starts afresh from the end it comes from.
  if (!focusLink_) {
    focusLink_ = back ? count - 1 : 0;
  } else if (back) {
    if (*focusLink_ == 0) return false;
    --*focusLink_;
  } else {
    if (*focusLink_ + 1 >= count) return false;
    ++*focusLink_;
  }
  queue_draw();
  return true;
}

gboolean NoteText::focusCallback(GtkWidget* widget, GtkDirectionType direction) {
  auto* self = dynamic_cast<NoteText*>(Glib::wrap(widget));
  return self && self->focusStep(direction);
}

gboolean NoteText::activateCallback(GtkWidget* widget, GVariant*, gpointer) {
  auto* self = dynamic_cast<NoteText*>(Glib::wrap(widget));
  // FALSE leaves the key unhandled, so Enter can still reach other widgets.
  if (!self || !self->focusLink_) return FALSE;
  const auto [p, link] = self->linkAtIndex(*self->focusLink_);
  if (!link || !self->onLink) return FALSE;
  self->onLink(link->url);
  return TRUE;
}

}  // namespace tvn
