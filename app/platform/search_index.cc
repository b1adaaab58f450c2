// The index file on a worker thread. Jobs run one at a time in the order they were asked
// for, against the one SearchIndexFile the thread owns, so its connection is only ever used
// there. Each answer goes to the default main context as an idle callback: the waiting task
// resumes on the main loop's thread, after pending input and redraws.
#include "platform/search_index.h"

#include "base/worker.h"

namespace tvn {
namespace {

class WorkerSearchIndex : public SearchIndex {
 public:
  explicit WorkerSearchIndex(std::filesystem::path file)
      : worker_([file = std::move(file)] { return std::make_unique<SearchIndexFile>(file); },
                "tvn-search") {}

  void beginBatch() override {
    worker_.post([](SearchIndexFile& file) { file.beginBatch(); });
  }
  Task<Failure> endBatch(std::string domain, std::string clientState) override {
    return worker_.ask<Failure>([domain = std::move(domain), clientState = std::move(clientState)](
                            SearchIndexFile& file) { return file.endBatch(domain, clientState); });
  }
  Task<Failure> index(std::vector<SearchItem> items) override {
    return worker_.ask<Failure>(
        [items = std::move(items)](SearchIndexFile& file) { return file.index(items); });
  }
  Task<Failure> remove(std::vector<std::string> uids) override {
    return worker_.ask<Failure>(
        [uids = std::move(uids)](SearchIndexFile& file) { return file.remove(uids); });
  }
  Task<Failure> removeDomain(std::string domain) override {
    return worker_.ask<Failure>(
        [domain = std::move(domain)](SearchIndexFile& file) { return file.removeDomain(domain); });
  }
  Task<Failure> removeAll() override {
    return worker_.ask<Failure>([](SearchIndexFile& file) { return file.removeAll(); });
  }
  Task<std::optional<std::string>> clientState(std::string domain) override {
    return worker_.ask<std::optional<std::string>>(
        [domain = std::move(domain)](SearchIndexFile& file) { return file.clientState(domain); });
  }
  Task<std::vector<std::string>> search(std::vector<std::string> terms, int limit) override {
    return worker_.ask<std::vector<std::string>>([terms = std::move(terms), limit](SearchIndexFile& file) {
      return file.search(terms, limit);
    });
  }
  Task<std::vector<SearchItem>> items(std::vector<std::string> uids) override {
    return worker_.ask<std::vector<SearchItem>>(
        [uids = std::move(uids)](SearchIndexFile& file) { return file.items(uids); });
  }

 private:
  // Destroyed first: it waits for the job in hand, and a batch left open is rolled back with
  // the connection.
  Worker<SearchIndexFile> worker_;
};

}  // namespace

std::shared_ptr<SearchIndex> makeFileSearchIndex(std::filesystem::path file) {
  return std::make_shared<WorkerSearchIndex>(std::move(file));
}

}  // namespace tvn
