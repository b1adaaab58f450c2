// The updater against the stand-in service: a feed signed with a key made here is offered
// only when it verifies with that key and names a newer version; anything else offers
// nothing and writes one log line. Without a key nothing is offered or fetched at all.
#include "platform/updater.h"

#include <gtest/gtest.h>

#include "../common/signing_key.h"
#include "../common/stand_in_service.h"
#include "../common/temp_home.h"
#include "../common/wait.h"
#include "account/release_fetch.h"
#include "base/diag.h"

namespace tvn {
namespace {

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = setDiagSink([this](std::string_view line) { lines_.emplace_back(line); });
  }
  void TearDown() override { setDiagSink(std::move(previous_)); }

  std::string key() const { return key_.publicText(); }

  // Stores a feed for `version`, signed with our key, or with another when `forged`.
  void publish(const std::string& version, bool forged = false) {
    const testing::SigningKey other;
    service_.control("POST", "release",
                     (forged ? other : key_).feed(version, "https://tavrin.example/get"));
  }

  // Runs one check the user asked for; what was offered and what was said.
  struct Outcome {
    std::optional<Release> offered;
    bool quiet = false;
    std::optional<FeedVerdict> verdict;
  };
  Outcome check(Updater& updater) {
    Outcome out;
    int fetches = 0;
    updater.fetchFeed = [&] {
      ++fetches;
      return fetchReleaseFeed(service_.url(), "/updates/release.json");
    };
    updater.offer = [&](const Release& release) { out.offered = release; };
    updater.quiet = [&](std::optional<FeedVerdict> verdict) {
      out.quiet = true;
      out.verdict = verdict;
    };
    testing::finish(updater.checkNow(true));
    fetched_ = fetches;
    return out;
  }

  testing::TempHome home_;
  testing::StandInService service_;
  testing::SigningKey key_;
  std::vector<std::string> lines_;
  DiagSink previous_;
  int fetched_ = 0;
};

TEST_F(UpdaterTest, ASignedNewerReleaseIsOffered) {
  Updater updater(key(), "0.1", std::nullopt);
  publish("0.2");
  Outcome out = check(updater);
  ASSERT_TRUE(out.offered);
  EXPECT_EQ(*out.offered, (Release{"0.2", "https://tavrin.example/get"}));
  EXPECT_FALSE(out.quiet);
}

TEST_F(UpdaterTest, AForgedOlderOrMissingFeedOffersNothingAndLogsOneLine) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::optional<FeedVerdict> verdict;
  };
  const Case cases[] = {
      {"forged", [&] { publish("9.0", true); }, FeedVerdict::badSignature},
      {"same", [&] { publish("0.1"); }, FeedVerdict::notNewer},
      {"older", [&] { publish("0.0.9"); }, FeedVerdict::notNewer},
  };
  Updater updater(key(), "0.1", std::nullopt);
  // No feed published yet: the service answers 404 and the check says it could not read it.
  lines_.clear();
  Outcome missing = check(updater);
  EXPECT_FALSE(missing.offered);
  EXPECT_TRUE(missing.quiet);
  EXPECT_EQ(missing.verdict, std::nullopt);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    lines_.clear();
    Outcome out = check(updater);
    EXPECT_FALSE(out.offered);
    EXPECT_TRUE(out.quiet);
    EXPECT_EQ(out.verdict, c.verdict);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_NE(lines_[0].find(to_string(*c.verdict)), std::string::npos) << lines_[0];
  }
}

TEST_F(UpdaterTest, AFeedPastTheSizeLimitIsNotRead) {
  // A signed feed for a newer release, padded with a member the check ignores.
  auto padded = [&](size_t size) {
    nlohmann::json feed = key_.feed("0.2", "https://tavrin.example/get");
    feed["padding"] = "";
    feed["padding"] = std::string(size - feed.dump().size(), ' ');
    return feed.dump();
  };
  Updater updater(key(), "0.1", std::nullopt);
  for (const bool declared : {true, false}) {
    SCOPED_TRACE(declared ? "with its length" : "in chunks");
    // The stand-in sends a held-back answer in chunks, without a length.
    service_.control("POST", "fail",
                     {{"path", "/updates/release.json"},
                      {"status", 200},
                      {"type", "application/json"},
                      {"text", padded(kMaxReleaseFeed + 1)},
                      {"stall_ms", declared ? 0 : 1}});
    lines_.clear();
    Outcome out = check(updater);
    EXPECT_FALSE(out.offered);
    EXPECT_TRUE(out.quiet);
    EXPECT_EQ(out.verdict, std::nullopt);
    ASSERT_FALSE(lines_.empty());
    EXPECT_NE(lines_[0].find("larger than 64 KB"), std::string::npos) << lines_[0];
  }
  // A feed of exactly the limit is read and believed.
  service_.control("POST", "fail",
                   {{"path", "/updates/release.json"},
                    {"status", 200},
                    {"type", "application/json"},
                    {"text", padded(kMaxReleaseFeed)}});
  Outcome out = check(updater);
  ASSERT_TRUE(out.offered);
  EXPECT_EQ(out.offered->version, "0.2");
}

TEST_F(UpdaterTest, WithoutAKeyNothingIsOfferedOrFetched) {
  Updater updater("", "0.1", std::chrono::milliseconds(1));
  EXPECT_FALSE(updater.hasController());
  publish("0.2");
  Outcome out = check(updater);
  EXPECT_EQ(fetched_, 0);
  EXPECT_FALSE(out.offered);
  EXPECT_FALSE(out.quiet);
  EXPECT_FALSE(updater.canCheck());
}

TEST_F(UpdaterTest, AutomaticChecksAreOnUntilTurnedOff) {
  Updater updater(key(), "0.1", std::nullopt);
  EXPECT_TRUE(updater.automaticChecks());
  updater.setAutomaticChecks(false);
  EXPECT_FALSE(updater.automaticChecks());
}

}  // namespace
}  // namespace tvn
