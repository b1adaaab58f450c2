// Where two versions of a list differ: how many items they share at their start and, of the
// items after those, how many at their end. Lists that views show use it to replace only the
// run of items between, keeping the rest and their widgets.
#pragma once

#include <cstddef>
#include <vector>

namespace tvn {

struct CommonEnds {
  size_t head = 0;
  size_t tail = 0;
};

template <typename Item>
CommonEnds commonEnds(const std::vector<Item>& before, const std::vector<Item>& after) {
  CommonEnds ends;
  const size_t shorter = before.size() < after.size() ? before.size() : after.size();
  while (ends.head < shorter && before[ends.head] == after[ends.head]) ++ends.head;
  while (ends.tail < shorter - ends.head &&
         before[before.size() - 1 - ends.tail] == after[after.size() - 1 - ends.tail])
    ++ends.tail;
  return ends;
}

}  // namespace tvn
