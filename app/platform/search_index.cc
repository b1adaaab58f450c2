// The index file on a worker thread. Jobs run one at a time in the order they were asked
// for, against the one SearchIndexFile the thread owns, so its connection is only ever used
// there. Each answer goes to the default main context as an idle callback: the waiting task
// resumes on the main loop's thread, after pending input and redraws.
#include "platform/search_index.h"

#include <glib.h>
#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "base/diag.h"

namespace tvn {
namespace {

void onMainLoop(std::function<void()> done) {
  using Done = std::function<void()>;
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        (*static_cast<Done*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Done(std::move(done)), [](gpointer data) { delete static_cast<Done*>(data); });
}

class WorkerSearchIndex : public SearchIndex {
 public:
  explicit WorkerSearchIndex(std::filesystem::path file)
      : thread_([this, file = std::move(file)] { work(file); }) {}

  // Waits for the job in hand, if any; the ones still queued are dropped, and a batch left
  // open is rolled back with the connection.
  ~WorkerSearchIndex() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  void beginBatch() override {
    post([](SearchIndexFile& file) { file.beginBatch(); });
  }
  Task<Failure> endBatch(std::string domain, std::string clientState) override {
    return ask<Failure>([domain = std::move(domain), clientState = std::move(clientState)](
                            SearchIndexFile& file) { return file.endBatch(domain, clientState); });
  }
  Task<Failure> index(std::vector<SearchItem> items) override {
    return ask<Failure>(
        [items = std::move(items)](SearchIndexFile& file) { return file.index(items); });
  }
  Task<Failure> remove(std::vector<std::string> uids) override {
    return ask<Failure>(
        [uids = std::move(uids)](SearchIndexFile& file) { return file.remove(uids); });
  }
  Task<Failure> removeDomain(std::string domain) override {
    return ask<Failure>(
        [domain = std::move(domain)](SearchIndexFile& file) { return file.removeDomain(domain); });
  }
  Task<Failure> removeAll() override {
    return ask<Failure>([](SearchIndexFile& file) { return file.removeAll(); });
  }
  Task<std::optional<std::string>> clientState(std::string domain) override {
    return ask<std::optional<std::string>>(
        [domain = std::move(domain)](SearchIndexFile& file) { return file.clientState(domain); });
  }
  Task<std::vector<std::string>> search(std::vector<std::string> terms, int limit) override {
    return ask<std::vector<std::string>>([terms = std::move(terms), limit](SearchIndexFile& file) {
      return file.search(terms, limit);
    });
  }
  Task<std::vector<SearchItem>> items(std::vector<std::string> uids) override {
    return ask<std::vector<SearchItem>>(
        [uids = std::move(uids)](SearchIndexFile& file) { return file.items(uids); });
  }

 private:
  using Job = std::function<void(SearchIndexFile&)>;

  void post(Job job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
  }

  // Runs `work` on the thread and gives its answer on the main loop, unless this index is
  // gone by then: the answer would reach a task that outlived its index.
  template <class T, class F>
  Task<T> ask(F work) {
    std::weak_ptr<bool> alive = alive_;
    typename AwaitCallback<T>::Start start =
        [this, alive, work = std::move(work)](std::function<void(T)> resume) {
          post([alive, work, resume = std::move(resume)](SearchIndexFile& file) {
            auto answer = std::make_shared<T>(work(file));
            onMainLoop([alive, answer, resume] {
              if (!alive.expired()) resume(std::move(*answer));
            });
          });
        };
    return answerOf<T>(std::move(start));
  }

  // The awaiter is a named local: GCC 12 destroys the captures of a temporary one twice.
  template <class T>
  static Task<T> answerOf(typename AwaitCallback<T>::Start start) {
    auto answer = awaitCallback<T>(std::move(start));
    T value = co_await answer;
    co_return value;
  }

  void work(const std::filesystem::path& file) {
    pthread_setname_np(pthread_self(), "tvn-search");
    SearchIndexFile index(file);
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      // The index file reports its failures as values; anything thrown past it would end the
      // process from this thread, so it is logged instead, and that one answer never comes.
      try {
        job(index);
      } catch (const std::exception& e) {
        diag(std::string("search index: ") + e.what());
      }
    }
  }

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  // Last, so that everything the thread uses exists before it starts.
  std::thread thread_;
};

}  // namespace

std::shared_ptr<SearchIndex> makeFileSearchIndex(std::filesystem::path file) {
  return std::make_shared<WorkerSearchIndex>(std::move(file));
}

}  // namespace tvn
