// What a service sends of the wrong type or range never reaches the library as a value: an
// entry with a mistyped field is left out and logged, and a time far ahead of this machine's
// clock is read as the time of the merge, so nothing sits above every draft or note for good.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/diag.h"
#include "sync_machines.h"

namespace tvn {
namespace {

using testing::Machine;
using testing::SyncAccount;

using RemoteValues = SyncAccount;

double nowSeconds() {
  return static_cast<double>(g_get_real_time()) / G_USEC_PER_SEC;
}

TEST_F(RemoteValues, MistypedEntriesAreSkippedAndTimesFarAheadReadAsTheMerge) {
  Machine& a = machine("a");
  const std::string late = Store::newUid(), wrongTitle = Store::newUid();
  const std::string blank = Store::newUid(), lateNote = Store::newUid();
  const std::string folder = Store::newUid();
  const Json reply{
      {"docs",
       {{{"uid", late}, {"title", "From the year 9999"}, {"updated_at", "9999-12-31T00:00:00Z"}},
        {{"uid", wrongTitle}, {"title", 5}}}},
      {"notes",
       {{{"uid", blank}, {"body", 5}, {"at", "2024-05-01T10:00:00Z"}},
        {{"uid", lateNote}, {"body", "Last of all"}, {"at", INT64_MAX}}}},
      {"folders", {{{"uid", folder}, {"name", 7}}}},
      {"cursor", 1}};
  fail({{"path", "/api/v1/sync/changes"},
        {"status", 200},
        {"type", "application/json"},
        {"text", reply.dump()}});
  std::vector<std::string> skipped;
  auto previous = setDiagSink([&](std::string_view line) {
    if (line.find("skipped a remote") != std::string_view::npos) skipped.emplace_back(line);
  });
  a.run();
  setDiagSink(std::move(previous));

  EXPECT_EQ(a.model->store->kv("cursor"), "1") << "the page was taken";
  EXPECT_EQ(skipped.size(), 3u);
  EXPECT_FALSE(a.model->store->rowFor(wrongTitle));
  EXPECT_TRUE(a.model->store->folders().empty());
  auto row = a.model->store->rowFor(late);
  ASSERT_TRUE(row);
  EXPECT_NEAR(row->updatedAt, nowSeconds(), 60);
  const auto notes = a.model->store->notes(10);
  ASSERT_EQ(notes.size(), 1u) << "no blank note of 1970";
  EXPECT_EQ(notes[0].body, "Last of all");
  EXPECT_NEAR(static_cast<double>(notes[0].at) / 1000, nowSeconds(), 60);

  // A draft written here afterwards is the newest, as it should be.
  const std::string mine = Store::newUid();
  a.type(mine, "Written today");
  EXPECT_EQ(a.model->store->list().front().uid, mine);
}

// Values of the right type but out of range are held in range when a page is merged: a
// count below zero, a time before 2000 or the lowest integer (read as the time of the
// merge, like one far ahead), a zone no machine knows, a name longer than one typed here,
// NUL bytes inside texts.
TEST_F(RemoteValues, ValuesOutOfRangeAreHeldInRange) {
  Machine& a = machine("a");
  const std::string doc = Store::newUid(), note = Store::newUid(), zoned = Store::newUid();
  const std::string folder = Store::newUid();
  const Json reply{
      {"docs",
       {{{"uid", doc},
         {"title", std::string("Old\0 draft", 10)},
         {"words", -5},
         {"updated_at", "1999-12-31T23:59:59Z"},
         {"created_at", "1970-01-01T00:00:00Z"}}}},
      {"notes",
       {{{"uid", note},
         {"body", std::string("one\0two #t\0ag", 13)},
         {"at", INT64_MIN},
         {"tz", std::string(2000, 'Z')}},
        {{"uid", zoned}, {"body", "zoned"}, {"at", 1714557600000}, {"tz", "Nowhere/Else"}}}},
      {"folders", {{{"uid", folder}, {"name", std::string(100000, 'f')}, {"name_clock", 1}}}},
      {"cursor", 3}};
  fail({{"path", "/api/v1/sync/changes"},
        {"status", 200},
        {"type", "application/json"},
        {"text", reply.dump()}});
  a.run();

  ASSERT_EQ(a.model->store->kv("cursor"), "3") << "the page was taken";
  auto row = a.model->store->rowFor(doc);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->words, 0);
  EXPECT_EQ(row->title, "Old draft");
  EXPECT_NEAR(row->updatedAt, nowSeconds(), 60);
  EXPECT_NEAR(row->createdAt, nowSeconds(), 60);
  const auto notes = a.model->store->notes(10);
  const auto found = std::find_if(notes.begin(), notes.end(),
                                  [&](const NoteRow& n) { return n.uid == note; });
  ASSERT_NE(found, notes.end());
  EXPECT_EQ(found->body, "onetwo #tag");
  EXPECT_NEAR(static_cast<double>(found->at) / 1000, nowSeconds(), 60);
  for (const std::string& uid : {note, zoned})
    EXPECT_EQ(a.integer("SELECT tz = '' FROM notes WHERE uid = '" + uid + "'"), 1) << uid;
  const auto folders = a.model->store->folders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0].name, std::string(120, 'f'));
}

// An escape of half a character (JSON's way of writing a lone surrogate) costs that
// character only, not the page: before, the whole reply was refused and the same page was
// asked for at every run, so nothing after it ever arrived.
TEST_F(RemoteValues, AnEscapedHalfCharacterCostsOnlyThatCharacter) {
  Machine& a = machine("a");
  const std::string note = Store::newUid();
  fail({{"path", "/api/v1/sync/changes"},
        {"status", 200},
        {"type", "application/json"},
        {"text", R"({"notes":[{"uid":")" + note +
                     R"(","body":"Half \ud800 a pair","at":1714557600000}],"cursor":2})"}});
  a.run();

  EXPECT_EQ(a.model->store->kv("cursor"), "2") << "the page was taken";
  const auto notes = a.model->store->notes(10);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].body, "Half \xEF\xBF\xBD a pair");
}

}  // namespace
}  // namespace tvn
