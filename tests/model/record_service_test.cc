// Statistics against the stand-in service over real HTTP: the request with its flush, pause
// and encoded zone, the page's and the strip's loads with their generations, offsets back in
// time, a failure and its retry, signed out, and choosing the device's zone.
#include <gtest/gtest.h>

#include <unicode/timezone.h>

#include "../common/stand_in_service.h"
#include "account/account.h"
#include "model/l10n.h"
#include "model/record_dates.h"
#include "model/record_loader.h"
#include "model_with_page.h"

namespace tvn {
namespace {

using testing::finish;
using testing::runUntil;

// The device zone is fixed for each test, to one whose name holds both a slash and a plus, the two
// characters the query has to encode.
class RecordService : public testing::ModelWithPage {
 protected:
  void SetUp() override {
    L10n::use("en");
    // createDefault hands back a copy the caller owns, so the process-wide zone can be put back
    // after the test.
    savedZone_.reset(icu::TimeZone::createDefault());
    // Zones named "Etc/GMT+N" have their sign turned round: this one is five hours behind UTC. It
    // is set before the base SetUp, so what that sets up already runs under it.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Etc/GMT+5"));
    ModelWithPage::SetUp();
    Account::useServer(service_.url());
    grant_ = service_.issueToken();
    model_->statistics.pause = std::chrono::milliseconds(0);
  }
  void TearDown() override {
    ModelWithPage::TearDown();
    // setDefault copies its argument while adoptDefault takes ownership of it; savedZone_ still
    // owns the saved zone, so adopting it here would free it twice.
    icu::TimeZone::setDefault(*savedZone_);
    L10n::reset();
  }

  // The base's name has to be spelled out, because this version without arguments hides the one
  // that takes a token and a user.
  void signIn() { ModelWithPage::signIn(grant_.token, grant_.userId); }

  // Three months of writing: one entry every fourth day, 10 words more each time.
  void seedThreeMonths() {
    const int64_t day = 86400000;
    const int64_t now = static_cast<int64_t>(Statistics::now());
    Json writing = Json::array();
    // The first entry is at this moment and the last 22 * 4 = 88 days back. The older the entry,
    // the more words: 10 now, 230 at the far end, 2760 in all.
    for (int i = 0; i < 23; ++i)
      writing.push_back({{"at", now - i * 4 * day},
                         {"uid", "abcdefghjkmn"},
                         {"added", 10 * (i + 1)},
                         {"cut", i},
                         {"seconds", 60}});
    service_.control("POST", "seed", {{"user_id", grant_.userId}, {"writing", writing}});
  }

  std::vector<Json> statsRequests() {
    std::vector<Json> out;
    const Json log = service_.control("GET", "requests");
    for (const auto& r : log["requests"])
      if (r["path"] == "/api/v1/me/stats") out.push_back(r);
    return out;
  }

  testing::StandInService service_;
  testing::StandInService::Grant grant_;
  std::unique_ptr<icu::TimeZone> savedZone_;
};

TEST_F(RecordService, SignedOutSendsNothingAndDoesNotFlush) {
  auto result = finish(model_->statistics.record("week", 0));
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->code, "cancelled");
  EXPECT_TRUE(page_->argsOf("flushLog").empty());
  RecordPageState page(*model_);
  page.reload();
  EXPECT_EQ(page.content(), RecordPageState::Content::signedOut);
  RecordStripState strip(*model_);
  strip.reload();
  EXPECT_FALSE(strip.shown());
  // Checked last so that it covers the three attempts above: the direct call, the page's reload
  // and the strip's.
  EXPECT_TRUE(statsRequests().empty());
}

TEST_F(RecordService, AsksAfterTheFlushWithTheZoneEncoded) {
  signIn();
  auto result = finish(model_->statistics.record("month", -2));
  // An assertion rather than an expectation, since the value is dereferenced below; the error's
  // code is printed when there is no value.
  ASSERT_TRUE(result.value) << (result.error ? result.error->code : "");
  EXPECT_EQ(page_->argsOf("flushLog").size(), 1u);
  auto requests = statsRequests();
  ASSERT_EQ(requests.size(), 1u);
  // The query as it went over the wire. A bare "+" in a query is commonly read as a space, which
  // would name another zone.
  EXPECT_EQ(requests[0]["query"], "period=month&offset=-2&zone=Etc%2FGMT%2B5");
  RecordStats s(*result.value);
  EXPECT_EQ(s.zone, "Etc/GMT+5");  // the service read the "+" as a plus
  EXPECT_EQ(s.period, "month");
  EXPECT_EQ(s.offset, -2);
}

TEST_F(RecordService, APageThatDoesNotFlushHoldsTheRequestBackOnlyUpToTheLimit) {
  signIn();
  page_->holdFlushLog = true;
  // The page keeps its flush open, so the request can only go out once these 50 ms have run out.
  model_->statistics.flushLimit = std::chrono::milliseconds(50);
  auto result = finish(model_->statistics.record("week", 0));
  EXPECT_TRUE(result.value);
  EXPECT_EQ(statsRequests().size(), 1u);
}

TEST_F(RecordService, WeekMonthAndYearOfThreeMonthsOfWriting) {
  signIn();
  seedThreeMonths();
  RecordPageState page(*model_);
  int64_t total = 0;
  for (RecordPeriod period : kRecordPeriods) {
    page.choose(period);
    // current() is null until figures for the chosen period and offset are there, so this waits
    // for the right reply and not for the previous tab's.
    runUntil([&] { return page.current() != nullptr; });
    const RecordStats* s = page.current();
    ASSERT_TRUE(s) << to_string(period);
    const auto bars = RecordDates::bars(period, *s);
    int64_t sum = 0;
    // Bars after today carry no value and count as nothing in the sum.
    for (const auto& bar : bars) sum += bar.added.value_or(0);
    EXPECT_EQ(sum, s->added) << to_string(period);  // the bars hold the totals
    // Holds for the current week too, however young it is, because one entry was written at this
    // very moment.
    EXPECT_GT(s->added, 0);
    EXPECT_EQ(s->lifetime, 2760);  // 10 + 20 + ... + 230
    if (period == RecordPeriod::year) total = s->added;
  }
  // An upper bound only: early in a calendar year part of the 88 days falls into the year before.
  EXPECT_LE(total, 2760);

  // Back in time: two months back holds writing from about eight weeks ago.
  page.choose(RecordPeriod::week);
  runUntil([&] { return page.current() != nullptr; });
  // The steps are taken without waiting for replies in between; the offset adds up to -8.
  for (int i = 0; i < 8; ++i) page.step(-1);
  EXPECT_FALSE(page.current());  // the old week's figures are not shown for this one
  runUntil([&] { return page.current() != nullptr; });
  ASSERT_TRUE(page.current());
  EXPECT_EQ(page.current()->offset, -8);
  // Entries are four days apart, so a week that lies within the 88 days holds at least one.
  EXPECT_GT(page.current()->added, 0);
  EXPECT_TRUE(page.canStepForward());
  page.step(1);
  // The offset moves at once, before any reply to this step.
  EXPECT_EQ(page.offset(), -7);
}

TEST_F(RecordService, OnlyTheLatestLoadIsKept) {
  signIn();
  RecordPageState page(*model_);
  page.choose(RecordPeriod::month);  // left behind at once
  page.choose(RecordPeriod::year);
  // Read after both choices, so it belongs to the year's load; the month's late reply must leave
  // it alone.
  const int64_t latest = page.generation();
  // Waiting for two logged requests shows that the month was really asked for and its reply
  // dropped, not that its request was skipped.
  runUntil([&] { return statsRequests().size() == 2 && page.current(); });
  ASSERT_TRUE(page.stats());
  EXPECT_EQ(page.stats()->period, "year");  // the month reply stored nothing
  EXPECT_EQ(page.generation(), latest);
}

TEST_F(RecordService, ChoosingTheShownTabAtTheCurrentPeriodReloads) {
  signIn();
  RecordPageState page(*model_);
  page.reload();
  runUntil([&] { return page.current() != nullptr; });
  // A new page state starts on the week, so this is the tab already shown and the call acts as a
  // reload.
  page.choose(RecordPeriod::week);
  EXPECT_TRUE(page.current());  // the figures stay while it reloads
  runUntil([&] { return statsRequests().size() == 2; });
  EXPECT_EQ(statsRequests().size(), 2u);
  runUntil([&] { return page.current() != nullptr; });
  EXPECT_TRUE(page.current());
}

TEST_F(RecordService, AFailedLoadShowsOfflineAndTheRetryClearsIt) {
  signIn();
  // With a count of 1 only the next request to this path fails; the retry gets a real answer.
  service_.control("POST", "fail", {{"path", "/api/v1/me/stats"}, {"status", 500}, {"count", 1}});
  RecordPageState page(*model_);
  RecordStripState strip(*model_);
  page.reload();
  runUntil([&] { return page.failed().has_value(); });
  EXPECT_EQ(page.content(), RecordPageState::Content::failed);
  EXPECT_EQ(*page.failed(), t("record.offline"));
  page.reload();
  EXPECT_FALSE(page.failed());  // cleared before asking again
  runUntil([&] { return page.current() != nullptr; });
  EXPECT_EQ(page.content(), RecordPageState::Content::stats);

  strip.reload();
  runUntil([&] { return strip.shown(); });
  EXPECT_TRUE(strip.shown());
  service_.control("POST", "fail", {{"path", "/api/v1/me/stats"}, {"status", 500}, {"count", 1}});
  int changes = 0;
  // The strip is already shown, so shown() alone cannot tell when the second load has ended. The
  // signal can, and it is connected late so that the first load is not counted.
  strip.changed.connect([&] { ++changes; });
  strip.reload();
  runUntil([&] { return changes > 0; });
  EXPECT_FALSE(strip.shown());  // a failure hides the strip
}

TEST_F(RecordService, UseThisZoneSetsTheAccountZone) {
  signIn();
  finish(model_->statistics.useThisZoneForRecord());
  EXPECT_EQ(model_->sync.accountZone(), "Etc/GMT+5");
  // Read from the service itself, to see that the zone arrived there and was not just noted in the
  // model.
  auto state = service_.control("GET", "state?user_id=" + std::to_string(grant_.userId));
  EXPECT_EQ(state["zone"], "Etc/GMT+5");

  // A refused zone leaves the account's zone as it was.
  icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Europe/Paris"));
  // Only the zone's path is made to fail. The device is now in Paris, so an account zone taken
  // over before the answer would show below.
  service_.control("POST", "fail",
                   {{"path", "/api/v1/me/stats/zone"}, {"status", 500}, {"count", 1}});
  finish(model_->statistics.useThisZoneForRecord());
  EXPECT_EQ(model_->sync.accountZone(), "Etc/GMT+5");
}

}  // namespace
}  // namespace tvn
