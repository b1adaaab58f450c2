// The desktop-search index as the indexer and the shell's search provider use it, with its
// writes awaited. The real one is the index file of the store (store/search_index_file.h);
// see there for what each operation does.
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

  virtual void beginBatch() = 0;
  virtual Task<Failure> endBatch(std::string domain, std::string clientState) = 0;
  virtual Task<Failure> index(std::vector<SearchItem> items) = 0;
  virtual Task<Failure> remove(std::vector<std::string> uids) = 0;
  virtual Task<Failure> removeDomain(std::string domain) = 0;
  virtual Task<Failure> removeAll() = 0;
  virtual Task<std::optional<std::string>> clientState(std::string domain) = 0;
  virtual std::vector<std::string> search(const std::vector<std::string>& terms, int limit) = 0;
  virtual std::vector<SearchItem> items(const std::vector<std::string>& uids) = 0;
};

// The index kept in `file`.
std::shared_ptr<SearchIndex> makeFileSearchIndex(std::filesystem::path file);

}  // namespace tvn
