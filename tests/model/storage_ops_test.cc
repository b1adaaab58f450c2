#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "base/diag.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "model_with_page.h"

namespace tvn {
namespace {

class StorageOps : public testing::ModelWithPage {
 protected:
  std::optional<Json> store(const std::string& op, Json body) {
    body["op"] = op;
    return page_->store(body);
  }

  Json save(const std::string& uid, const std::string& title, const std::string& plain = "body",
            int64_t ySeq = 1) {
    return store("save", {{"uid", uid},
                          {"state", "AQID"},
                          {"title", title},
                          {"plain", plain},
                          {"y_seq", ySeq},
                          {"snap_seq", ySeq},
                          {"words", 1}})
        .value_or(Json(nullptr));
  }

  std::vector<std::string> listed() const {
    std::vector<std::string> uids;
    for (const auto& d : model_->library.docs()) uids.push_back(d.uid);
    return uids;
  }
};

TEST_F(StorageOps, SaveCreatesOnlyDraftsWithContentAndAnswersWhetherItStored) {
  EXPECT_EQ(save("aaaaaaaaaaa2", "", " \n\t "), false);  // an empty new draft is never created
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(save("aaaaaaaaaaa2", "x", ""), true);
  EXPECT_EQ(listed(), std::vector<std::string>{"aaaaaaaaaaa2"});
  EXPECT_EQ(store("save", {{"uid", "aaaaaaaaaaa2"}, {"state", "not base64!"}}), Json(false));
  EXPECT_EQ(store("save", {{"uid", ""}, {"state", "AQID"}, {"title", "x"}}), Json(false));
}

TEST_F(StorageOps, SaveMovesOnlyTheOpenDraftToTheTop) {
  const std::string current = model_->navigation.currentUid();
  save("bbbbbbbbbbb2", "Background");
  save(current, "Open");
  save("ccccccccccc2", "Other");
  EXPECT_EQ(listed(), (std::vector<std::string>{"ccccccccccc2", current, "bbbbbbbbbbb2"}));
  double stamped = model_->library.docs()[2].updatedAt;
  save("bbbbbbbbbbb2", "Background again");  // not the open draft: keeps its place and time
  EXPECT_EQ(model_->library.docs()[2].title, "Background again");
  EXPECT_EQ(model_->library.docs()[2].updatedAt, stamped);
  save(current, "Open again");
  EXPECT_EQ(listed().front(), current);
}

// While another program holds the file's write lock, every write is refused, as with a full
// disk. (Taking the write bit away is no test: a process that has the file open keeps
// writing, and root ignores it.)
TEST_F(StorageOps, ARefusedSaveIsAnsweredFalseNoticedUntilStoredAndTriedAgain) {
  model_->noticeSecond = std::chrono::milliseconds(1);  // ordinary notices go at once
  model_->session.refusedSaves().retryEvery = std::chrono::milliseconds(10);
  int refusals = 0;
  auto previous = setDiagSink([&](std::string_view line) {
    if (line.find("locked") != std::string_view::npos) ++refusals;
  });
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(model_->store->url().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  const std::string unsaved = t("app.store.not_saved");
  EXPECT_EQ(save("aaaaaaaaaaa2", "Kept"), false);
  EXPECT_EQ(model_->notice(), unsaved);
  // Tried again and again, the notice stays, past any ordinary notice's lifetime.
  testing::runUntil([&] { return refusals >= 4; });
  EXPECT_GE(refusals, 4);
  EXPECT_EQ(model_->notice(), unsaved);
  // Another notice takes its place for a while; the trouble's notice comes back after it.
  model_->say("Something else");
  testing::runUntil([&] { return model_->notice() == unsaved; });
  EXPECT_EQ(model_->notice(), unsaved);
  EXPECT_FALSE(model_->store->rowFor("aaaaaaaaaaa2"));

  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  testing::runUntil([&] { return !model_->notice(); });
  EXPECT_EQ(model_->notice(), std::nullopt);
  ASSERT_TRUE(model_->store->rowFor("aaaaaaaaaaa2"));
  EXPECT_EQ(model_->store->rowFor("aaaaaaaaaaa2")->title, "Kept");
  EXPECT_EQ(listed(), std::vector<std::string>{"aaaaaaaaaaa2"});
  EXPECT_TRUE(model_->session.refusedSaves().empty());
  setDiagSink(previous);
}

TEST_F(StorageOps, ANewerSaveThatIsStoredEndsTheNoticeAndTheRetries) {
  model_->session.refusedSaves().retryEvery = std::chrono::hours(1);
  auto previous = setDiagSink([](std::string_view) {});
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(model_->store->url().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(save("aaaaaaaaaaa2", "Old", "body", 1), false);
  EXPECT_EQ(save("bbbbbbbbbbb2", "Other", "body", 1), false);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  setDiagSink(previous);
  EXPECT_EQ(save("aaaaaaaaaaa2", "New", "body", 2), true);
  // One draft is still waiting: the notice stays.
  EXPECT_EQ(model_->notice(), t("app.store.not_saved"));
  EXPECT_EQ(save("bbbbbbbbbbb2", "Other", "body", 2), true);
  EXPECT_EQ(model_->notice(), std::nullopt);
  EXPECT_TRUE(model_->session.refusedSaves().empty());
  EXPECT_EQ(model_->store->rowFor("aaaaaaaaaaa2")->title, "New");
}

// Quitting while the store refuses every write (a full disk, another program's lock) keeps
// what was typed over the quit: the next start hands it to the store, and says so. When the
// data folder takes no file either, the user's runtime folder keeps it.
TEST_F(StorageOps, ChangesRefusedUntilTheQuitAreKeptAndTheNextStartStoresThem) {
  struct Case {
    const char* name;
    bool folderTakesNothing;  // a folder stands where the file beside the database would go
  };
  const Case cases[] = {{"beside the database", false}, {"in the runtime folder", true}};
  auto previous = setDiagSink([](std::string_view) {});
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string uid = std::string("aaaaaaaaaaa") + char('2' + n++);
    const auto storeFile = model_->store->url();
    const auto files = RefusedSaves::recoveryFiles(storeFile);
    if (c.folderTakesNothing) std::filesystem::create_directory(files[0]);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(storeFile.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(save(uid, "Kept over the quit", "typed while the disk was full"), false);

    bool quit = false;
    model_->prepareToQuit([&] { quit = true; });
    testing::runUntil([&] { return quit; });
    ASSERT_TRUE(quit);  // quitting is never held back
    EXPECT_TRUE(std::filesystem::is_regular_file(files[c.folderTakesNothing ? 1 : 0]));
    model_.reset();
    if (c.folderTakesNothing) std::filesystem::remove(files[0]);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    startModel();
    EXPECT_EQ(model_->notice(), t("app.store.restored"));
    auto row = model_->store->rowFor(uid);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title, "Kept over the quit");
    EXPECT_EQ(model_->store->record(uid)->yState, "AQID");
    EXPECT_TRUE(model_->session.refusedSaves().empty());
    for (const auto& file : files) EXPECT_FALSE(std::filesystem::exists(file)) << file;
  }
  setDiagSink(previous);
}

TEST_F(StorageOps, GetAnswersTheRecordOrNull) {
  EXPECT_EQ(store("get", {{"uid", "aaaaaaaaaaa2"}}), std::nullopt);
  save("aaaaaaaaaaa2", "Title", "text", 5);
  save("aaaaaaaaaaa2", "Title", "text", 3);  // a lower sequence keeps the stored one
  auto record = store("get", {{"uid", "aaaaaaaaaaa2"}});
  ASSERT_TRUE(record);
  EXPECT_EQ((*record)["y_state"], "AQID");
  EXPECT_EQ((*record)["y_seq"], 5);
  EXPECT_EQ((*record)["snap_seq"], 3);
  EXPECT_EQ((*record)["json"], nullptr);
  EXPECT_FALSE(record->contains("recovered"));
}

TEST_F(StorageOps, PendingUpdatesAreCountedForLiveDrafts) {
  save("aaaaaaaaaaa2", "Title");
  const Json add{{"uid", "aaaaaaaaaaa2"}, {"client", "c1"}, {"cs", 1}, {"data", "AQ=="}};
  EXPECT_EQ(store("pending.add", add), Json(true));
  EXPECT_EQ(model_->sync.pendingDrafts(), 1);
  EXPECT_EQ(
      store("pending.add", {{"uid", "aaaaaaaaaaa2"}, {"client", "c1"}, {"cs", 2}, {"data", "%%%"}}),
      Json(false));
  auto list = store("pending.list", {{"uid", "aaaaaaaaaaa2"}});
  ASSERT_TRUE(list && list->is_array());
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0], (Json{{"client", "c1"}, {"cs", 1}, {"data", "AQ=="}}));
  EXPECT_EQ(store("pending.ack", {{"uid", "aaaaaaaaaaa2"}, {"client", "c1"}, {"upTo", 1}}),
            Json(true));
  EXPECT_EQ(model_->sync.pendingDrafts(), 0);
  EXPECT_EQ(store("pending.list", {{"uid", "aaaaaaaaaaa2"}}), Json::array());
}

TEST_F(StorageOps, BadBase64NeverDeletesAStoredBase) {
  const std::string uid = "aaaaaaaaaaa2";
  EXPECT_EQ(store("base.set",
                  {{"uid", uid}, {"client", "c"}, {"data", "AQ=="}, {"seq", 4}, {"except", "e"}}),
            Json(true));
  EXPECT_EQ(store("base.set", {{"uid", uid}, {"client", "c"}, {"data", "A Q=="}}), Json(false));
  auto bases = store("base.list", {{"uid", uid}});
  ASSERT_TRUE(bases);
  EXPECT_EQ(
      *bases,
      (Json::array(
          {{{"client", "c"}, {"data", "AQ=="}, {"seq", 4}, {"except", "e"}, {"offline", true}}})));
  EXPECT_EQ(store("base.set", {{"uid", uid}, {"client", "c"}}), Json(true));  // no data: delete
  EXPECT_EQ(store("base.list", {{"uid", uid}}), Json::array());
}

// A uid from the page names a row and, once synced, a request path: one that is not of the
// uid form is refused whole, and nothing is stored under it.
TEST_F(StorageOps, RequestsNamingSomethingOtherThanAUidAreRefused) {
  for (const std::string uid : {"..", "/", "../../etc/x", "aaaaaaaaaaa1"}) {
    EXPECT_EQ(store("save", {{"uid", uid}, {"state", "AQID"}, {"title", "x"}}), std::nullopt)
        << uid;
    EXPECT_EQ(store("pending.add", {{"uid", uid}, {"client", "c"}, {"cs", 1}, {"data", "AQ=="}}),
              std::nullopt)
        << uid;
    EXPECT_EQ(store("pending.list", {{"uid", uid}}), std::nullopt) << uid;
  }
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(model_->sync.pendingDrafts(), 0);
}

TEST_F(StorageOps, UnknownOperationsAnswerNull) {
  EXPECT_EQ(store("drop.everything", {{"uid", "aaaaaaaaaaa2"}}), std::nullopt);
  EXPECT_EQ(page_->store(Json::array()), std::nullopt);
}

}  // namespace
}  // namespace tvn
