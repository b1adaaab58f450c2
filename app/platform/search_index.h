// The desktop-search index as the indexer and the shell's search provider use it: every
// operation is awaited, and its answer comes back on the main loop. The real one keeps the
// index file (store/search_index_file.h) on a worker thread with a connection of its own, so
// no turn of the main loop waits for the index's SQLite work: a rebuild of a large library
// writes batches of full-text rows that take far longer than a frame.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/task.h"
#include "store/search_index_file.h"

namespace tvn {

class SearchIndex {
 public:
  using Failure = SearchIndexFile::Failure;

  virtual ~SearchIndex() = default;

  // The operations of SearchIndexFile, in the order they are asked for. beginBatch() needs
  // no answer: what follows it is taken in order.
  virtual void beginBatch() = 0;
  virtual Task<Failure> endBatch(std::string domain, std::string clientState) = 0;
  virtual Task<Failure> index(std::vector<SearchItem> items) = 0;
  virtual Task<Failure> remove(std::vector<std::string> uids) = 0;
  virtual Task<Failure> removeDomain(std::string domain) = 0;
  virtual Task<Failure> removeAll() = 0;
  virtual Task<std::optional<std::string>> clientState(std::string domain) = 0;
  virtual Task<std::vector<std::string>> search(std::vector<std::string> terms, int limit) = 0;
  virtual Task<std::vector<SearchItem>> items(std::vector<std::string> uids) = 0;
};

// The index kept in `file`, worked on by a thread of its own that lives as long as the
// returned object. Answers that arrive after the object is gone are dropped.
std::shared_ptr<SearchIndex> makeFileSearchIndex(std::filesystem::path file);

}  // namespace tvn
