/*
 * Makes the keys and keeps the order of use for shared layouts. The list owns the entries, the
 * next to go at the front, and the index looks them up through views of the key strings inside the
 * list's nodes. An index entry must therefore be erased before its node, and be made from the key
 * already stored there.
 */
#include "views/log/layout_cache.h"

#include <pango/pangocairo.h>

#include <cstdint>

namespace tvn {

std::string layoutContextKey(const Glib::RefPtr<Pango::Context>& context) {
  PangoContext* c = context->gobj();
  // The font map is held by every layout made in the context, so its address names it
  // while any such layout lives.
  std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(pango_context_get_font_map(c)));
  char* described = pango_font_description_to_string(pango_context_get_font_description(c));
  key += '|';
  key += described;
  g_free(described);
  // Pango keeps a single PangoLanguage for each tag, so the address stands for the language.
  key += '|' + std::to_string(reinterpret_cast<std::uintptr_t>(pango_context_get_language(c)));
  key += '|' + std::to_string(static_cast<int>(pango_context_get_base_dir(c)));
  key += '|' + std::to_string(static_cast<int>(pango_context_get_base_gravity(c)));
  key += '|' + std::to_string(static_cast<int>(pango_context_get_round_glyph_positions(c)));
  if (const cairo_font_options_t* options = pango_cairo_context_get_font_options(c))
    key += '|' + std::to_string(cairo_font_options_hash(options));
  return key;
}

bool ContextKey::follow(const Glib::RefPtr<Pango::Context>& context) {
  const guint serial = pango_context_get_serial(context->gobj());
  // key_ is empty until the first call, which thus makes the key whatever the serial.
  if (serial == serial_ && !key_.empty()) return false;
  serial_ = serial;
  key_ = layoutContextKey(context);
  return true;
}

void LayoutCache::add(std::string key, std::shared_ptr<void> value) {
  if (auto it = index_.find(key); it != index_.end()) {
    auto entry = it->second;
    index_.erase(it);
    order_.erase(entry);
  }
  order_.emplace_back(std::move(key), std::move(value));
  index_.emplace(order_.back().first, std::prev(order_.end()));
  // An add leaves at most one entry too many, so dropping one is enough.
  if (order_.size() > kept_) {
    index_.erase(order_.front().first);
    order_.pop_front();
  }
}

}  // namespace tvn
