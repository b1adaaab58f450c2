// The desktop-search index of drafts as a SQLite full-text file of its own, apart from the
// drafts database: what the indexer writes and the desktop shell's searches read. Items are
// keyed by uid and carry a domain; writes come in batches, each recording a client state for
// its domain, so the indexer can tell at start whether the index still matches what it last
// wrote. It knows nothing of drafts or of the store; every call runs its SQLite work at once
// on the calling thread, one thread at a time (the application keeps it on a worker thread).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/connection.h"
#include "store/statement.h"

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

class SearchIndexFile {
 public:
  // What went wrong, in words for the log; none when the operation succeeded.
  using Failure = std::optional<std::string>;

  // The index kept in `file` (made 0600 when new; its folder must exist). The file is opened
  // at the first operation, and again at the next one after opening failed.
  explicit SearchIndexFile(std::filesystem::path file);
  SearchIndexFile(const SearchIndexFile&) = delete;
  SearchIndexFile& operator=(const SearchIndexFile&) = delete;
  ~SearchIndexFile();

  // A batch: what index() and remove() write between beginBatch() and endBatch() is kept
  // together with the client state, or not at all. A failing operation inside a batch
  // abandons it. Outside a batch each call stands alone.
  void beginBatch();
  Failure endBatch(std::string_view domain, std::string_view clientState);
  // Adds the items, replacing any with the same uid.
  Failure index(const std::vector<SearchItem>& items);
  Failure remove(const std::vector<std::string>& uids);
  Failure removeDomain(std::string_view domain);
  // Every item and every recorded client state.
  Failure removeAll();
  // The client state of the domain's last batch; none when never recorded or unreadable.
  std::optional<std::string> clientState(std::string_view domain);

  // Uids of items holding every term (ignoring case), at most `limit`: those with every
  // term in their title first, then the latest indexed. Blank terms are ignored; no terms
  // find nothing. Terms of one or two characters alone are looked for in titles only, and a
  // term found in very many items is looked for among the latest indexed of them, so that a
  // search costs about the same whatever the size of the library.
  std::vector<std::string> search(const std::vector<std::string>& terms, int limit);
  // The items with these uids, in the order asked, without their text; unknown uids are
  // left out.
  std::vector<SearchItem> items(const std::vector<std::string>& uids);

 private:
  template <class F>
  Failure write(F&& statements);
  std::string lastError() const;
  bool open();

  std::filesystem::path file_;
  std::unique_ptr<Connection> db_;
  Failure openError_;
  bool inBatch_ = false;
  // Declared after db_, so rolled back before the connection closes.
  std::optional<Transaction> batch_;
};

}  // namespace tvn
