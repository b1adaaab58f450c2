// Machines signed in to one account of the stand-in service, for the tests of the sync run:
// each machine is a model on a data folder of its own (so a store of its own), with a page
// that does the document exchange the way the editor page does it (the newest side wins,
// and a draft's own times go with its body), through the service's update routes. The
// account is saved once through Account::save, as a finished sign-in leaves it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../common/fake_page.h"
#include "../common/stand_in_service.h"
#include "../common/temp_home.h"
#include "account/account.h"
#include "model/app_model.h"
#include "platform/keyring_fake.h"
#include "../common/wait.h"

namespace tvn::testing {

// A page whose document sync the test decides: by default the exchange below, or a hold
// that never answers.
class SyncPage : public FakePage {
 public:
  using FakePage::FakePage;
  std::function<Task<void>(std::vector<std::string>)> onSync;
  bool holdFlush = false;

  Task<void> syncDocs(std::vector<std::string> uids) override {
    calls.push_back({"syncDocs", Json{{"uids", uids}}});
    if (onSync) co_await onSync(std::move(uids));
  }
  Task<void> flush() override {
    calls.push_back({"flush", Json::object()});
    if (holdFlush) co_await never();
  }
  static AwaitCallback<bool> never() {
    return awaitCallback<bool>([](std::function<void(bool)>) {});
  }
};

class Machine {
 public:
  Machine(const TempHome& home, const std::string& name, const StandInService& service)
      : service_(service) {
    dir_ = home.root() / name;
    setenv("TVN_DATA_DIR", dir_.c_str(), 1);
    ModelServices services;
    services.makeEditor = [this](const BootInputs&, auto, PageLinks links) {
      auto made = std::make_unique<SyncPage>(std::move(links));
      page = made.get();
      page->onSync = [this](std::vector<std::string> uids) -> Task<void> {
        for (const auto& uid : uids) exchange(uid);
        co_return;
      };
      return made;
    };
    services.watchActivation = [this](std::function<void()> activated) {
      activations.push_back(std::move(activated));
    };
    model = std::make_unique<AppModel>(std::move(services));
  }

  // One whole run of its own, after any run a local change asked for (which would turn this
  // one away) has ended.
  void run() {
    settle();
    finish(model->sync.syncNow());
  }
  void settle() {
    runUntil([&] { return !model->sync.syncing; });
  }

  // The page saves a body the way the editor page does: the state, then an unsent update.
  void type(const std::string& uid, const std::string& body) {
    const auto record = page->store({{"op", "get"}, {"uid", uid}});
    const int64_t seq = record && record->is_object() ? record->value("y_seq", int64_t{0}) : 0;
    const std::string state = encode(body);
    ASSERT_EQ(page->store({{"op", "save"},
                           {"uid", uid},
                           {"state", state},
                           {"title", body},
                           {"plain", ""},
                           {"y_seq", seq},
                           {"snap_seq", seq},
                           {"words", 1}}),
              Json(true));
    ASSERT_EQ(page->store({{"op", "pending.add"},
                           {"uid", uid},
                           {"client", "test"},
                           {"cs", ++cs_},
                           {"data", state}}),
              Json(true));
  }

  // The body a draft's stored state holds, empty when none.
  std::string body(const std::string& uid) {
    auto record = page->store({{"op", "get"}, {"uid", uid}});
    if (!record || !record->is_object() || !(*record)["y_state"].is_string()) return {};
    return decode((*record)["y_state"].get<std::string>());
  }

  // A value of the database by raw SQL.
  int64_t integer(const std::string& sql) const {
    sqlite3* db = nullptr;
    sqlite3_open(model->store->url().c_str(), &db);
    int64_t value = -1;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    if (stmt && sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
  }
  void exec(const std::string& sql) const {
    sqlite3* db = nullptr;
    sqlite3_open(model->store->url().c_str(), &db);
    char* error = nullptr;
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(error, nullptr) << error << " in " << sql;
    sqlite3_free(error);
    sqlite3_close(db);
  }

  std::unique_ptr<AppModel> model;
  SyncPage* page = nullptr;
  std::vector<std::function<void()>> activations;

 private:
  static std::string encode(const std::string& text) {
    gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size());
    std::string out = b64;
    g_free(b64);
    return out;
  }
  // Seconds since 1970 as the service writes dates.
  static std::string iso(double seconds) {
    GDateTime* time = g_date_time_new_from_unix_utc(static_cast<gint64>(seconds));
    gchar* text = g_date_time_format(time, "%Y-%m-%dT%H:%M:%SZ");
    std::string out = text;
    g_free(text);
    g_date_time_unref(time);
    return out;
  }
  static std::string decode(const std::string& b64) {
    gsize size = 0;
    guchar* bytes = g_base64_decode(b64.c_str(), &size);
    std::string out(reinterpret_cast<const char*>(bytes), size);
    g_free(bytes);
    return out;
  }

  // The editor page's exchange of one draft: the service's newer state when nothing local
  // waits, else the local state sent on top.
  void exchange(const std::string& uid) {
    auto record = page->store({{"op", "get"}, {"uid", uid}});
    if (!record || !record->is_object()) return;
    const auto listed = page->store({{"op", "pending.list"}, {"uid", uid}});
    const bool unsent = listed && listed->is_array() && !listed->empty();
    int64_t seq = (*record)["y_seq"].get<int64_t>();
    const bool onServer = (*record)["on_server"] == true;
    const std::string path = "/api/v1/docs/" + uid + "/updates";
    if (onServer) {
      auto got = service_.request("GET", path + "?after=" + std::to_string(seq), {}, token());
      if (got.status != 200) return;
      const Json reply = got.json();
      const int64_t remote = reply["y_seq"].get<int64_t>();
      if (remote > seq && !unsent && !reply["updates"].empty()) {
        keep(uid, reply["updates"].back()["update"].get<std::string>(), remote);
        return;
      }
      seq = std::max(seq, remote);
    }
    if (!(*record)["y_state"].is_string()) return;
    const std::string state = (*record)["y_state"];
    Json update{{"update", state}, {"title", decode(state)}};
    for (const char* key : {"created_at", "updated_at"})
      if ((*record)[key].is_number()) update[key] = iso((*record)[key].get<double>());
    if (onServer) update["base_seq"] = seq;
    auto sent = service_.request("POST", path, update.dump(), token());
    if (sent.status != 200) return;
    keep(uid, state, sent.json()["y_seq"].get<int64_t>());
    if (unsent)
      for (const auto& p : *listed)
        page->store(
            {{"op", "pending.ack"}, {"uid", uid}, {"client", p["client"]}, {"upTo", p["cs"]}});
    page->store({{"op", "onServer"}, {"uid", uid}});
  }

  // Stores a state under the service's number; a title the draft has is kept.
  void keep(const std::string& uid, const std::string& state, int64_t seq) {
    auto record = page->store({{"op", "get"}, {"uid", uid}});
    std::string title = record && record->is_object() ? record->value("title", "") : "";
    if (title.empty()) title = decode(state);
    page->store({{"op", "save"},
                 {"uid", uid},
                 {"state", state},
                 {"title", title},
                 {"plain", ""},
                 {"y_seq", seq},
                 {"snap_seq", seq},
                 {"words", 1}});
  }

  static std::string token() { return Account::token().value_or(""); }

  const StandInService& service_;
  std::filesystem::path dir_;
  int64_t cs_ = 0;
};

// The account, the service and a home for the machines.
class SyncAccount : public ::testing::Test {
 protected:
  void SetUp() override {
    Account::useServer(service.url());
    Account::useKeyring(std::make_shared<FakeKeyring>());
    grant = service.issueToken({{"email", "ann@example.com"}, {"name", "Ann"}});
    info = AccountInfo{grant.token, grant.device, grant.userId, "Ann", "ann@example.com"};
    ASSERT_FALSE(finish(Account::save(info)));
  }
  void TearDown() override {
    machines.clear();
    Account::useKeyring(std::make_shared<FakeKeyring>());
  }

  Machine& machine(const std::string& name) {
    machines.push_back(std::make_unique<Machine>(home, name, service));
    const auto& loaded = machines.back()->model->sync.account();
    EXPECT_TRUE(loaded && loaded->userId == info.userId) << "the saved account was not loaded";
    return *machines.back();
  }

  // The service's requests since the last call, as "METHOD path", control requests aside.
  std::vector<std::string> requests() {
    std::vector<std::string> out;
    const Json log = service.control("GET", "requests");
    for (const auto& r : log["requests"])
      out.push_back(r["method"].get<std::string>() + " " + r["path"].get<std::string>());
    service.control("DELETE", "requests");
    return out;
  }
  Json state() { return service.control("GET", "state", nullptr); }
  void fail(Json rule) { service.control("POST", "fail", rule); }

  TempHome home;
  StandInService service;
  StandInService::Grant grant;
  AccountInfo info;
  std::vector<std::unique_ptr<Machine>> machines;
};

}  // namespace tvn::testing
