// The sync run against the stand-in service on 127.0.0.1: a first pull of 10,000 drafts and
// 500 folders in pages of 500 into an empty database, a push of 1,000 queued metadata rows,
// and a run with nothing to do. Beside each, the same store work without HTTP ("store_ms"),
// so the rest of the run's time ("http_ms") is the requests'. The first pull also gives the
// longest stretch the main loop waited for the run ("longest_turn_ms"): the replies are read
// off the main thread and each page merged in slices, so the window never stalls on a sync.
#include <benchmark/benchmark.h>

#include <glibmm/main.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../../tests/common/fake_page.h"
#include "../../tests/common/stand_in_service.h"
#include "../../tests/common/temp_home.h"
#include "../../tests/common/wait.h"
#include "account/account.h"
#include "account/remote_json.h"
#include "model/app_model.h"
#include "model/draft_search.h"
#include "platform/keyring_fake.h"

namespace tvn {
namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One service with one signed-in account, for the whole program.
struct Bench {
  Bench() {
    Account::useServer(service.url());
    Account::useKeyring(std::make_shared<FakeKeyring>());
    grant = service.issueToken();
    testing::finish(
        Account::save(AccountInfo{grant.token, grant.device, grant.userId, "B", "b@x.test"}));
  }
  // A machine; with a page, one that answers the document step at once, as a page does that
  // finds nothing to exchange.
  std::unique_ptr<AppModel> model(const std::string& name, bool withPage = false) {
    setenv("TVN_DATA_DIR", (home.root() / name).c_str(), 1);
    ModelServices services;
    if (withPage) {
      services.makeEditor = [](const BootInputs&, auto, PageLinks links) {
        return std::make_unique<testing::FakePage>(std::move(links));
      };
    }
    return std::make_unique<AppModel>(std::move(services));
  }
  testing::TempHome home;
  testing::StandInService service;
  testing::StandInService::Grant grant;
  int machines = 0;
};

// Awaits the task `start` gives, however long it takes; gives the longest turn of the main
// loop meanwhile, as a ticker at idle priority sees it (every turn the task leaves to the
// loop).
template <class Start>
double longestTurnOf(Start start) {
  double longest = 0;
  auto last = Clock::now();
  auto ticker = Glib::signal_idle().connect([&] {
    const auto now = Clock::now();
    longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
    return true;
  });
  auto task = start();
  testing::runUntil([&] { return task.done(); }, 600);
  ticker.disconnect();
  return longest;
}

// One run to its end, however long the pull takes.
double runToEnd(AppModel& model) {
  return longestTurnOf([&] { return model.sync.syncNow(); });
}

// The search index of what the run brought, brought up to date as a search asks for it.
double indexToEnd(AppModel& model) {
  return longestTurnOf([&] { return DraftSearch::shared().upToDate(*model.store); });
}

Bench& bench() {
  static Bench shared;
  return shared;
}

void seedLibrary(int drafts, int folders) {
  static bool seeded = false;
  if (seeded) return;
  seeded = true;
  Json list = Json::array();
  for (int i = 0; i < folders; ++i)
    list.push_back({{"uid", Store::newUid()}, {"name", "Folder " + std::to_string(i)}});
  bench().service.control("POST", "seed", {{"folders", list}});
  for (int done = 0; done < drafts; done += 1000) {
    list = Json::array();
    for (int i = done; i < done + 1000 && i < drafts; ++i)
      list.push_back({{"uid", Store::newUid()},
                      {"title", "Draft " + std::to_string(i)},
                      {"pinned", i % 7 == 0},
                      {"pinned_clock", 1}});
    bench().service.control("POST", "seed", {{"docs", list}});
  }
}

// The pages of the whole feed, as the run receives them.
std::vector<Json> feedPages() {
  std::vector<Json> pages;
  std::string cursor = "0";
  while (true) {
    auto page =
        bench()
            .service
            .request("GET", "/api/v1/sync/changes?cursor=" + cursor, {}, bench().grant.token)
            .json();
    pages.push_back(page);
    cursor = std::to_string(page["cursor"].get<int64_t>());
    if (page["more"] != true) return pages;
  }
}

void BM_FirstPull(benchmark::State& state) {
  seedLibrary(10000, 500);
  bench().service.control("POST", "config", {{"page_size", 500}});
  const auto pages = feedPages();
  double storeMs = 0, runMs = 0, longest = 0, indexMs = 0, indexLongest = 0;
  size_t pulled = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // With a page, as the window has one: the run hands it every draft pulled, then marks them.
    auto empty = bench().model("pull-" + std::to_string(++bench().machines), true);
    state.ResumeTiming();
    auto start = Clock::now();
    longest = std::max(longest, runToEnd(*empty));
    runMs += msSince(start);
    state.PauseTiming();
    start = Clock::now();
    indexLongest = std::max(indexLongest, indexToEnd(*empty));
    indexMs += msSince(start);
    auto again = bench().model("merge-" + std::to_string(++bench().machines));
    start = Clock::now();
    for (const auto& page : pages) {
      Store::PageWrite write(*again->store);
      write.step([&] {
        for (const auto& d : page["docs"]) again->store->applyRemote(*remoteDocFromJson(d));
        for (const auto& f : page["folders"])
          again->store->applyRemoteFolder(*remoteFolderFromJson(f));
        return true;
      });
      write.commit(std::to_string(page["cursor"].get<int64_t>()));
    }
    storeMs += msSince(start);
    pulled = empty->store->list().size();
    state.ResumeTiming();
  }
  state.counters["store_ms"] = storeMs / state.iterations();
  state.counters["http_ms"] = (runMs - storeMs) / state.iterations();
  state.counters["ratio"] = runMs / storeMs;
  state.counters["longest_turn_ms"] = longest;
  // The search index's upkeep of the pulled drafts, in slices after the run.
  state.counters["index_ms"] = indexMs / state.iterations();
  state.counters["index_longest_turn_ms"] = indexLongest;
  if (pulled != 10000) state.SkipWithError("the pull did not bring every draft");
}
BENCHMARK(BM_FirstPull)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PushMetadata(benchmark::State& state) {
  seedLibrary(10000, 500);
  auto m = bench().model("push");
  runToEnd(*m);
  const auto docs = m->store->list();
  double storeMs = 0, runMs = 0;
  size_t queued = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < 1000; ++i) m->store->setMeta(docs[i].uid, "archived", true, m->clock());
    const auto rows = m->store->metaOutbox();
    state.ResumeTiming();
    auto start = Clock::now();
    runToEnd(*m);
    runMs += msSince(start);
    state.PauseTiming();
    // The same store work: reading the queue and retiring each row, on rows queued again.
    for (size_t i = 0; i < 1000; ++i) m->store->setMeta(docs[i].uid, "archived", false, m->clock());
    start = Clock::now();
    for (const auto& row : m->store->metaOutbox())
      m->store->metaSent(row.uid, row.field, row.clock);
    storeMs += msSince(start);
    queued = rows.size();
    state.ResumeTiming();
  }
  state.counters["store_ms"] = storeMs / state.iterations();
  state.counters["http_ms"] = (runMs - storeMs) / state.iterations();
  if (queued != 1000) state.SkipWithError("expected 1000 queued rows");
}
BENCHMARK(BM_PushMetadata)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EmptyRun(benchmark::State& state) {
  seedLibrary(10000, 500);
  auto m = bench().model("idle", true);
  runToEnd(*m);  // the first pull, and the page's one look at the drafts it brought
  if (!m->store->needingSync().empty()) state.SkipWithError("drafts still wait for the page");
  double storeMs = 0;
  for (auto _ : state) {
    runToEnd(*m);
    state.PauseTiming();
    auto start = Clock::now();
    m->store->kv("cursor");
    m->store->folderOutbox();
    m->store->noteOutbox();
    m->store->metaOutbox();
    m->store->needingSync();
    m->library.reloadList();
    m->library.reloadList();
    storeMs += msSince(start);
    state.ResumeTiming();
  }
  state.counters["store_ms"] = storeMs / state.iterations();
}
BENCHMARK(BM_EmptyRun)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace tvn
