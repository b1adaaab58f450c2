// The desktop's search index of drafts: what the indexer writes and the desktop's search
// provider reads. Items are keyed by uid and carry a domain; writes come in batches, each
// recording a client state for its domain, so the indexer can tell at start whether the
// index still matches what it last wrote. The real index is a SQLite full-text file in the
// data folder; it knows nothing of drafts or of the store.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/task.h"

namespace tvn {

struct SearchItem {
  std::string uid;
  std::string domain;
  std::string title;
  std::string text;         // searched, never shown nor given back
  std::string description;  // shown under the title
  double created = 0;       // seconds since 1970
  double modified = 0;
  bool operator==(const SearchItem&) const = default;
};

class SearchIndex {
 public:
  // What went wrong, in words for the log; none when the operation succeeded.
  using Failure = std::optional<std::string>;

  virtual ~SearchIndex() = default;

  // A batch: what index() and remove() write between beginBatch() and endBatch() is kept
  // together with the client state, or not at all. A failing operation inside a batch
  // abandons it. Outside a batch each call stands alone.
  virtual void beginBatch() = 0;
  virtual Task<Failure> endBatch(std::string domain, std::string clientState) = 0;
  // Adds the items, replacing any with the same uid.
  virtual Task<Failure> index(std::vector<SearchItem> items) = 0;
  virtual Task<Failure> remove(std::vector<std::string> uids) = 0;
  virtual Task<Failure> removeDomain(std::string domain) = 0;
  // Every item and every recorded client state.
  virtual Task<Failure> removeAll() = 0;
  // The client state of the domain's last batch; none when never recorded or unreadable.
  virtual Task<std::optional<std::string>> clientState(std::string domain) = 0;

  // Uids of items holding every term (ignoring case), at most `limit`: those with every
  // term in their title first, then the latest indexed. Blank terms are ignored; no terms
  // find nothing. Terms of one or two characters alone are looked for in titles only, and a
  // term found in very many items is looked for among the latest indexed of them, so that a
  // search costs about the same whatever the size of the library.
  virtual std::vector<std::string> search(const std::vector<std::string>& terms, int limit) = 0;
  // The items with these uids, in the order asked, without their text; unknown uids are
  // left out.
  virtual std::vector<SearchItem> items(const std::vector<std::string>& uids) = 0;
};

// The index kept in `file` (made 0600 when new; its folder must exist). The file is opened
// at the first operation, and again at the next one after opening failed.
std::shared_ptr<SearchIndex> makeFileSearchIndex(std::filesystem::path file);

}  // namespace tvn
