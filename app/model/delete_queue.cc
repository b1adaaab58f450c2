/*
 * Keeps the queued uids as one JSON array in the store and no copy in memory: add() and remove()
 * read it whole through uids(), edit it, and write it back whole if the edit changed anything.
 */
#include "model/delete_queue.h"

#include <algorithm>
#include <unordered_set>

#include <nlohmann/json.hpp>

namespace tvn {

std::vector<std::string> DeleteQueue::uids() const {
  std::vector<std::string> out;
  auto text = store_.kv(kKey);
  if (!text) return out;
  // With exceptions off, malformed text parses to a discarded value, which is not an array and so
  // reads as empty.
  auto list = nlohmann::json::parse(*text, nullptr, false);
  if (!list.is_array()) return out;
  for (const auto& item : list)
    if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

void DeleteQueue::add(const std::vector<std::string>& uids) {
  auto queued = this->uids();
  std::unordered_set<std::string> seen(queued.begin(), queued.end());
  bool grew = false;
  for (const auto& uid : uids) {
    // insert() also refuses repeats within one call: with a and b queued, adding b, c, c appends a
    // single c.
    if (seen.insert(uid).second) {
      queued.push_back(uid);
      grew = true;
    }
  }
  if (grew) write(queued);
}

void DeleteQueue::remove(const std::string& uid) {
  auto queued = uids();
  auto end = std::remove(queued.begin(), queued.end(), uid);
  if (end == queued.end()) return;
  queued.erase(end, queued.end());
  write(queued);
}

void DeleteQueue::write(const std::vector<std::string>& uids) {
  // Replacing bad UTF-8 rather than throwing: a stored uid never holds any.
  store_.setKv(kKey,
               nlohmann::json(uids).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace tvn
