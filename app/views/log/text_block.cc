#include "views/log/text_block.h"

#include <algorithm>

namespace tvn {

TextBlock::TextBlock() {
  set_overflow(Gtk::Overflow::VISIBLE);
}

TextBlock::~TextBlock() {
  for (auto& text : texts_) text.label->unparent();
}

void TextBlock::append(Gtk::Label& label) {
  gtk_widget_insert_before(GTK_WIDGET(label.gobj()), GTK_WIDGET(gobj()), nullptr);
  texts_.push_back(Text{&label, {}, {}, {}, 0, 0, 0, {}});
  queue_resize();
}

void TextBlock::remove(Gtk::Label& label) {
  auto it = std::find_if(texts_.begin(), texts_.end(),
                         [&](const Text& text) { return text.label == &label; });
  if (it == texts_.end()) return;
  texts_.erase(it);
  label.unparent();
  queue_resize();
}

void TextBlock::setSpacing(int spacing) {
  if (spacing == spacing_) return;
  spacing_ = spacing;
  queue_resize();
}

void TextBlock::follow(Text& text) {
  // The label keeps its layout until its text, attributes or style change; then it makes a
  // new one (and asks for a new size), which is when the copies are made again. The held
  // reference keeps an old layout's address from being taken by a new one.
  auto source = text.label->get_layout();
  const guint serial = pango_context_get_serial(source->get_context()->gobj());
  if (source == text.source && serial == text.serial) return;
  text.serial = serial;
  text.heights.clear();
  text.source = source;
  text.widest = source->copy();
  text.widest->set_width(-1);
  text.wrapped = source->copy();
  Pango::Rectangle ink, logical;
  text.widest->get_extents(ink, logical);
  text.natural = PANGO_PIXELS_CEIL(logical.get_width());
  // The text may break between any two characters: at its smallest it is as wide as its
  // widest character.
  int widestCluster = 0;
  PangoLayoutIter* iter = pango_layout_get_iter(text.widest->gobj());
  do {
    PangoRectangle cluster;
    pango_layout_iter_get_cluster_extents(iter, nullptr, &cluster);
    widestCluster = std::max(widestCluster, cluster.width);
  } while (pango_layout_iter_next_cluster(iter));
  pango_layout_iter_free(iter);
  text.minimum = std::min(text.natural, PANGO_PIXELS_CEIL(widestCluster));
}

int TextBlock::heightAt(Text& text, int width) {
  follow(text);
  // As the label measures itself: its layout at that width, in whole pixels.
  const int pangoWidth = std::max(width, text.minimum) * PANGO_SCALE;
  // Where the whole text fits on one line, it is that line.
  if (width >= text.natural) {
    int w = 0, h = 0;
    text.widest->get_pixel_size(w, h);
    return h;
  }
  for (const auto& [at, height] : text.heights)
    if (at == pangoWidth) return height;
  text.wrapped->set_width(pangoWidth);
  int w = 0, h = 0;
  text.wrapped->get_pixel_size(w, h);
  if (text.heights.size() == kHeightsKept) text.heights.erase(text.heights.begin());
  text.heights.emplace_back(pangoWidth, h);
  return h;
}

Gtk::SizeRequestMode TextBlock::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void TextBlock::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                              int& minimumBaseline, int& naturalBaseline) const {
  minimumBaseline = naturalBaseline = -1;
  minimum = natural = 0;
  if (orientation == Gtk::Orientation::HORIZONTAL) {
    for (auto& text : texts_) {
      if (!text.label->get_visible()) continue;
      follow(text);
      minimum = std::max(minimum, text.minimum);
      natural = std::max(natural, text.natural);
    }
    return;
  }
  int shown = 0;
  for (auto& text : texts_) {
    if (!text.label->get_visible()) continue;
    int width = forSize;
    if (width < 0) {
      follow(text);
      width = text.natural;
    }
    natural += heightAt(text, width);
    ++shown;
  }
  if (shown > 1) natural += spacing_ * (shown - 1);
  minimum = natural;
}

void TextBlock::size_allocate_vfunc(int width, int, int) {
  int y = 0;
  for (auto& text : texts_) {
    if (!text.label->get_visible()) continue;
    const int height = heightAt(text, width);
    text.label->size_allocate(Gtk::Allocation(0, y, width, height), -1);
    y += height + spacing_;
  }
}

}  // namespace tvn
