#include <gtest/gtest.h>

#include <memory>

#include "model/app_model.h"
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
