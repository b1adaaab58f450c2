// Finding rows of the model's lists by uid, and the steps shared by every placing of an item
// among its neighbours (pinned drafts, folders, drafts in a folder): the place it goes to,
// and the key it gets there. Shared by the library operations (pins, trash, folders).
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tvn {

// Position of the first row with the uid.
template <typename Row>
std::optional<size_t> indexOf(const std::vector<Row>& rows, std::string_view uid) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].uid == uid) return i;
  return std::nullopt;
}

// Positions of the first row of each uid, for operations on many drafts. The keys view the
// rows' uids: the map must not outlive the rows or a change of their uids.
template <typename Row>
std::unordered_map<std::string_view, size_t> positions(const std::vector<Row>& rows) {
  std::unordered_map<std::string_view, size_t> out;
  out.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) out.emplace(rows[i].uid, i);
  return out;
}

// An index into a list of `count` items: negative gives 0, past the end gives `count`.
inline size_t clampIndex(int64_t index, size_t count) {
  if (index < 0) return 0;
  return std::min(static_cast<size_t>(index), count);
}

// Takes the item at `from` out of `list`, and gives its place among the rest for the target
// index given before the removal; none when that is the place it had.
template <typename Row>
std::optional<size_t> takeOut(std::vector<Row>& list, size_t from, size_t target) {
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
  const size_t at = from < target ? target - 1 : target;
  if (at == from) return std::nullopt;
  return at;
}

// The two key functions of one order (PinOrder or FolderOrder).
struct KeyOrder {
  std::optional<int64_t> (*between)(std::optional<int64_t>, std::optional<int64_t>, int64_t);
  std::vector<int64_t> (*renumbered)(int64_t, int64_t);
};

// Writes the key of `item` placed at `at` of `list` (which does not hold it): the key between
// its neighbours, or, when they leave no room, fresh keys for the whole list with the item
// in it, all with the one clock. `write(uid, key)` stores one key.
template <typename Row, typename KeyOf, typename Write>
void writePlacement(std::vector<Row> list, size_t at, const Row& item, int64_t clock,
                    const KeyOrder& order, KeyOf keyOf, Write write) {
  std::optional<int64_t> before, after;
  if (at >= 1) before = keyOf(list[at - 1]);
  if (at < list.size()) after = keyOf(list[at]);
  if (auto key = order.between(before, after, clock)) {
    write(item.uid, *key);
    return;
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), item);
  auto keys = order.renumbered(static_cast<int64_t>(list.size()), clock);
  for (size_t p = 0; p < list.size(); ++p) write(list[p].uid, keys[p]);
}

}  // namespace tvn
