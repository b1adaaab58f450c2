// Drafts deleted for good here whose deletion the service has not confirmed yet. The uids
// are kept in the database beside the drafts ("forever.pending", a JSON list), so a
// deletion made offline, or one whose request failed, is sent again by a later sync run
// instead of leaving the draft on the service to come back.
#pragma once

#include <string>
#include <vector>

#include "store/store.h"

namespace tvn {

class DeleteQueue {
 public:
  static constexpr const char* kKey = "forever.pending";

  explicit DeleteQueue(Store& store) : store_(store) {}

  // The queued uids, oldest first; an unreadable entry counts as empty.
  std::vector<std::string> uids() const;
  // Appends the uids not queued yet.
  void add(const std::vector<std::string>& uids);
  void remove(const std::string& uid);

 private:
  void write(const std::vector<std::string>& uids);

  Store& store_;
};

}  // namespace tvn
