// The index file behind the awaited interface, answering at once on the caller's thread.
#include "platform/search_index.h"

namespace tvn {
namespace {

Task<SearchIndex::Failure> settled(SearchIndex::Failure failure) {
  co_return failure;
}

class FileSearchIndex : public SearchIndex {
 public:
  explicit FileSearchIndex(std::filesystem::path file) : file_(std::move(file)) {}

  void beginBatch() override { file_.beginBatch(); }
  Task<Failure> endBatch(std::string domain, std::string clientState) override {
    return settled(file_.endBatch(domain, clientState));
  }
  Task<Failure> index(std::vector<SearchItem> items) override {
    return settled(file_.index(items));
  }
  Task<Failure> remove(std::vector<std::string> uids) override {
    return settled(file_.remove(uids));
  }
  Task<Failure> removeDomain(std::string domain) override {
    return settled(file_.removeDomain(domain));
  }
  Task<Failure> removeAll() override { return settled(file_.removeAll()); }
  Task<std::optional<std::string>> clientState(std::string domain) override {
    co_return file_.clientState(domain);
  }
  std::vector<std::string> search(const std::vector<std::string>& terms, int limit) override {
    return file_.search(terms, limit);
  }
  std::vector<SearchItem> items(const std::vector<std::string>& uids) override {
    return file_.items(uids);
  }

 private:
  SearchIndexFile file_;
};

}  // namespace

std::shared_ptr<SearchIndex> makeFileSearchIndex(std::filesystem::path file) {
  return std::make_shared<FileSearchIndex>(std::move(file));
}

}  // namespace tvn
