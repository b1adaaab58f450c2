// Laid-out text shared between the widgets of the log that show the same text the same
// way. A list gives its rows over and again to notes it showed a moment before (GTK 4.8
// trades a dozen or more rows for others on each step of a scroll), and laying text out
// again is most of what showing a note costs. Main thread only.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <pangomm/context.h>

namespace tvn {

// What of a Pango context decides how text is shaped and placed: layouts made in one
// context serve in another with the same key.
std::string layoutContextKey(const Glib::RefPtr<Pango::Context>& context);

// A widget's context key, made again only when the context changes (its serial moves on).
class ContextKey {
 public:
  // True when the context changed since the last call, or on the first one.
  bool follow(const Glib::RefPtr<Pango::Context>& context);
  const std::string& key() const { return key_; }

 private:
  guint serial_ = 0;
  std::string key_;
};

// The values of the texts used lately, by key, the least lately used going first once more
// than `kept` are held.
class LayoutCache {
 public:
  explicit LayoutCache(size_t kept) : kept_(kept) {}

  template <typename T>
  std::shared_ptr<T> find(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.end(), order_, it->second);
    return std::static_pointer_cast<T>(it->second->second);
  }
  void add(std::string key, std::shared_ptr<void> value);
  size_t size() const { return order_.size(); }

 private:
  using Entry = std::pair<std::string, std::shared_ptr<void>>;
  size_t kept_;
  std::list<Entry> order_;
  std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
};

}  // namespace tvn
