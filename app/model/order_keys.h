// Ordering keys that place one item among its neighbours without touching the others: the
// keys of pinned drafts (PinOrder, descending: the top draft has the largest key) and of
// folders and of drafts in a manually ordered folder (FolderOrder, ascending). Keys are in
// clock units, and `now` is always a fresh clock, so a key can be compared with a clock and
// the item placed last by time has the largest key of all.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tvn {

namespace PinOrder {

// A key for a draft shown between the pinned drafts with keys above and below; nothing when
// there is no room, and the caller then renumbers the whole list.
std::optional<int64_t> between(std::optional<int64_t> above, std::optional<int64_t> below,
                               int64_t now);

// count fresh keys for a whole pinned list, top first: now, then one second less each.
std::vector<int64_t> renumbered(int64_t count, int64_t now);

}  // namespace PinOrder

namespace FolderOrder {

// A key for an item placed between prev and next in an ascending order; nothing when there
// is no room.
std::optional<int64_t> between(std::optional<int64_t> prev, std::optional<int64_t> next,
                               int64_t now);

// count fresh keys for a whole ascending list, first item first, the last one now.
std::vector<int64_t> renumbered(int64_t count, int64_t now);

}  // namespace FolderOrder

}  // namespace tvn
