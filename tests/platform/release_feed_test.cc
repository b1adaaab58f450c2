// The release feed is believed only when its signature verifies with this build's key, and
// offers something only when it names a newer version and an https page.
#include "platform/release_feed.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <nlohmann/json.hpp>

#include "../common/signing_key.h"

namespace tvn {
namespace {

using Key = testing::SigningKey;

// The dumped text is what gets signed, so a test passes the same string to both sign() and feed();
// even a change in spacing would break the signature.
std::string releaseText(const std::string& version, const std::string& page) {
  return nlohmann::json{{"version", version}, {"page", page}}.dump();
}

// The release goes in as a JSON string rather than a nested object. Parsing the outer object then
// gives back exactly the bytes that were signed, whatever key order or spacing a second dump would
// choose.
std::string feed(const std::string& text, const std::string& signature) {
  return nlohmann::json{{"release", text}, {"signature", signature}}.dump();
}

TEST(ReleaseFeed, OnlyASignedNewerReleaseIsOffered) {
  // sodium_init() returns 0 the first time and 1 when the library is already initialised, so both
  // pass; -1 is the failure.
  ASSERT_GE(sodium_init(), 0);
  const Key key, other;
  const std::string page = "https://tavrin.example/download";
  const std::string newer = releaseText("1.3.0", page);
  std::string tampered = newer;
  // Five characters replace five, so the text stays valid JSON and names a version above 1.2.0.
  // Nothing but the signature can turn it down.
  tampered.replace(tampered.find("1.3.0"), 5, "9.9.9");
  struct Case {
    const char* name;
    std::string reply;
    FeedVerdict verdict;
  };
  // All are checked against version 1.2.0. The rows refused for their content carry a good
  // signature, so their verdict comes from the version or the page: "1.2" counts as equal to
  // 1.2.0.
  const Case cases[] = {
      {"good", feed(newer, key.sign(newer)), FeedVerdict::newer},
      {"tampered", feed(tampered, key.sign(newer)), FeedVerdict::badSignature},
      {"wrong key", feed(newer, other.sign(newer)), FeedVerdict::badSignature},
      {"no signature", nlohmann::json{{"release", newer}}.dump(), FeedVerdict::badSignature},
      {"garbled signature", feed(newer, "not base64!"), FeedVerdict::badSignature},
      {"same version", feed(releaseText("1.2", page), key.sign(releaseText("1.2", page))),
       FeedVerdict::notNewer},
      {"older", feed(releaseText("1.1.9", page), key.sign(releaseText("1.1.9", page))),
       FeedVerdict::notNewer},
      {"page not https",
       feed(releaseText("2.0", "http://x.example/"),
            key.sign(releaseText("2.0", "http://x.example/"))),
       FeedVerdict::malformed},
      {"no version", feed(releaseText("", page), key.sign(releaseText("", page))),
       FeedVerdict::malformed},
      {"not a feed", "<html>", FeedVerdict::malformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FeedCheck check = checkFeed(c.reply, key.publicText(), "1.2.0");
    EXPECT_EQ(check.verdict, c.verdict);
    EXPECT_EQ(check.release.has_value(), c.verdict == FeedVerdict::newer);
  }
  FeedCheck good = checkFeed(feed(newer, key.sign(newer)), key.publicText(), "1.2.0");
  EXPECT_EQ(good.release, (Release{"1.3.0", page}));
  // A key that is not a key verifies nothing.
  EXPECT_EQ(checkFeed(feed(newer, key.sign(newer)), "short", "1.2.0").verdict,
            FeedVerdict::badSignature);
}

TEST(ReleaseFeed, VersionsCompareNumerically) {
  struct Case {
    const char* a;
    const char* b;
    std::optional<int> order;
  };
  // Parts compare as numbers, so 1.10 is above 1.9, and a missing part counts as zero. An empty or
  // non-numeric part on either side gives no order at all, which {} stands for here.
  const Case cases[] = {
      {"1.10", "1.9", 1}, {"1.2", "1.2.0", 0}, {"0.9.9", "1.0", -1}, {"2", "10", -1},
      {"1.a", "1.0", {}}, {"", "1", {}},       {"1..2", "1", {}},    {"1.2.", "1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(compareVersions(c.a, c.b), c.order);
  }
}

}  // namespace
}  // namespace tvn
