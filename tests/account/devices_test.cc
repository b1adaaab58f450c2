// The Sync pane's devices: the reply read into rows (this device, names, last seen), and the
// list and sign-out requests against the stand-in service with an account saved directly.
#include "account/devices.h"

#include <gtest/gtest.h>

#include "../common/stand_in_service.h"
#include "../common/temp_home.h"
#include "account/account.h"
#include "platform/keyring_fake.h"
#include "store/store.h"
#include "../common/wait.h"

namespace tvn {
namespace {

TEST(DeviceRows, ReadTheReplyInItsOrder) {
  const AccountInfo me{"tok", 7, 1, "Ann", "ann@example.com"};
  const Json reply = Json::parse(R"({"devices": [
      {"id": 7, "name": "Laptop", "last_seen_at": "2024-03-05T10:00:00Z"},
      {"id": 8, "name": "Desk"},
      {"name": 3, "last_seen_at": "yesterday"},
      {"id": "7", "name": "Text id"},
      "not an object"]})");
  auto rows = deviceRows(reply, me);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (DeviceRow{7, "Laptop", Store::date("2024-03-05T10:00:00Z"), true}));
  EXPECT_EQ(rows[1], (DeviceRow{8, "Desk", std::nullopt, false}));
  // No numeric id: never this device, and nothing to sign out; no readable date: one line.
  EXPECT_EQ(rows[2], (DeviceRow{std::nullopt, "", std::nullopt, false}));
  EXPECT_EQ(rows[3], (DeviceRow{std::nullopt, "Text id", std::nullopt, false}));
  // Without an account nothing is this device.
  EXPECT_FALSE(deviceRows(reply, std::nullopt)[0].thisDevice);

  for (const char* text : {R"({})", R"({"devices": {}})", R"({"devices": null})", R"([])"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(deviceRows(Json::parse(text), me).empty());
  }
}

class DeviceRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    Account::useServer(service_.url());
    auto grant = service_.issueToken({{"name", "Ann"}, {"device_name", "Laptop"}});
    other_ = service_.issueToken({{"user_id", grant.userId}, {"device_name", "Desk"}});
    me_ = AccountInfo{grant.token, grant.device, grant.userId, "Ann", "ann@example.com"};
    Account::useKeyring(std::make_shared<FakeKeyring>(me_.toJson()));
  }
  void TearDown() override { Account::useKeyring(std::make_shared<FakeKeyring>()); }

  testing::TempHome home_;
  testing::StandInService service_;
  AccountInfo me_;
  testing::StandInService::Grant other_;
};

TEST_F(DeviceRequests, ListAndSignAnotherDeviceOut) {
  auto listed = testing::finish(loadDevices(me_));
  ASSERT_TRUE(listed.value && *listed.value);
  auto rows = **listed.value;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "Laptop");
  EXPECT_TRUE(rows[0].thisDevice);
  EXPECT_EQ(rows[1].id, other_.device);
  EXPECT_FALSE(rows[1].thisDevice);

  EXPECT_EQ(testing::finish(revokeDevice(rows[1], me_)), std::nullopt);
  auto after = testing::finish(loadDevices(me_));
  ASSERT_TRUE(after.value && *after.value);
  ASSERT_EQ((*after.value)->size(), 1u);
  EXPECT_EQ(service_.request("GET", "/api/v1/me/usage", {}, other_.token).status, 401);
}

TEST_F(DeviceRequests, SignedOutOrRefusedGivesNothing) {
  EXPECT_EQ(*testing::finish(loadDevices(std::nullopt)).value, std::nullopt);
  // A rejected token: the caller keeps its list.
  Account::useKeyring(std::make_shared<FakeKeyring>(
      AccountInfo{"bad", me_.device, me_.userId, "Ann", "a@b"}.toJson()));
  EXPECT_EQ(*testing::finish(loadDevices(me_)).value, std::nullopt);
  // A row without an id sends nothing.
  service_.request("DELETE", "/_test/requests");
  testing::finish(revokeDevice(DeviceRow{}, me_));
  EXPECT_TRUE(service_.control("GET", "requests")["requests"].empty());
}

}  // namespace
}  // namespace tvn
