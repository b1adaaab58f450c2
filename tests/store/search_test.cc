// Search over live drafts and the snippets around the first match.
#include <gtest/gtest.h>

#include <random>

#include "store/rank.h"
#include "store_fixture.h"

namespace tvn::testing {
namespace {

std::vector<std::string> uids(const std::vector<SearchHit>& hits) {
  std::vector<std::string> out;
  for (const auto& h : hits) out.push_back(h.row.uid);
  return out;
}

class SearchTest : public StoreTest {};

TEST_F(SearchTest, ShortQueriesMatchSubstringsLiterally) {
  save("pct", "Rates", "up 5% today");
  save("und", "snake_case", "x");
  save("bsl", "path", "C:\\dir");
  save("plain", "Nothing special", "ab cd");
  save("gone", "5% gone", "x");
  raw().exec(
      "UPDATE docs SET deleted_at = 1 WHERE uid = 'gone';"
      "UPDATE docs SET updated_at = 100 + rowid");
  struct Case {
    const char* query;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"%", {"pct"}},  {"_", {"und"}},
      {"\\", {"bsl"}}, {"AB", {"plain"}},               // ASCII case ignored
      {" \n", {}},     {"e", {"plain", "und", "pct"}},  // newest change first
  };
  for (const auto& c : cases) EXPECT_EQ(uids(store().search(c.query, 200)), c.found) << c.query;
  EXPECT_EQ(uids(store().search("e", 2)), (std::vector<std::string>{"plain", "und"}));
}

TEST_F(SearchTest, LongQueriesArePhrasesRankedByTitleWeight) {
  save("second", "x", "a report of the week");
  save("first", "report", "x");
  save("quoted", "He said \"hi there\" once", "x");
  save("ops", "alpha OR beta", "x");
  EXPECT_EQ(uids(store().search("report", 200)), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(uids(store().search("\"hi there\"", 200)), std::vector<std::string>{"quoted"});
  EXPECT_EQ(uids(store().search("a\"b", 200)), std::vector<std::string>{});
  // Operators are text inside the phrase.
  EXPECT_EQ(uids(store().search("alpha OR beta", 200)), std::vector<std::string>{"ops"});
  EXPECT_EQ(uids(store().search("alpha OR gamma", 200)), std::vector<std::string>{});
  EXPECT_EQ(uids(store().search("title:report", 200)), std::vector<std::string>{});
  raw().exec("UPDATE docs SET deleted_at = 1 WHERE uid = 'first'");
  EXPECT_EQ(uids(store().search("report", 200)), std::vector<std::string>{"second"});
  // A match in the title alone gives no snippet.
  save("t", "unicorn", "nothing here");
  auto hits = store().search("unicorn", 5);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].snippet, "");
}

// The search ranks as bm25 with the same weights would: the same drafts in the same order,
// over drafts of many lengths holding the phrase in the title, the text, both, or often.
TEST_F(SearchTest, RanksAsBm25Does) {
  const char* words[] = {"harbour", "light", "stone", "river", "quiet", "morning", "letter"};
  std::mt19937 random(7);
  auto some = [&](size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
      if (!out.empty()) out += ' ';
      out += words[random() % std::size(words)];
    }
    return out;
  };
  for (int i = 0; i < 60; ++i) {
    save("d" + std::to_string(i), some(1 + random() % 4), some(2 + random() % 80));
  }
  raw().exec("UPDATE docs SET deleted_at = 1 WHERE rowid % 9 = 0");
  ASSERT_TRUE(store().indexAll());
  ASSERT_TRUE(addRank(raw().get()));
  auto byBm25 = [&](const std::string& phrase) {
    return raw().column(
        "SELECT d.uid FROM docs_fts JOIN docs d ON d.rowid = docs_fts.rowid WHERE docs_fts MATCH "
        "'\"" +
        phrase + "\"' AND d.deleted_at IS NULL ORDER BY bm25(docs_fts, 5.0, 1.0) LIMIT 200");
  };
  for (const char* phrase : {"harbour", "river stone", "light", "mor", "quiet letter harbour"}) {
    SCOPED_TRACE(phrase);
    const auto expected = byBm25(phrase);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(store().searchUids(phrase, 200), expected);
    EXPECT_EQ(uids(store().search(phrase, 200)), expected);
  }
  // With more than one phrase, the scores are bm25's own.
  EXPECT_EQ(raw().integer("SELECT COUNT(*) FROM docs_fts WHERE docs_fts MATCH 'harbour river' "
                          "AND abs(tvn_rank(docs_fts, 5.0, 1.0) - bm25(docs_fts, 5.0, 1.0)) < "
                          "1e-12 * abs(bm25(docs_fts, 5.0, 1.0))"),
            raw().integer("SELECT COUNT(*) FROM docs_fts WHERE docs_fts MATCH 'harbour river'"));
}

TEST(SnippetTest, CutsAroundTheFirstMatch) {
  const std::string fox =
      "The quick brown fox jumps over the lazy dog and keeps running far away into the green "
      "hills beyond the river";
  struct Case {
    std::string query, text, snippet;
  };
  const Case cases[] = {
      {"lazy", fox,
       "\u2026fox jumps over the \x02lazy\x03 dog and keeps running far away into the green "
       "h\u2026"},
      {"quick", fox, "The \x02quick\x03 brown fox jumps over the lazy dog and keeps run\u2026"},
      {"THE", "the end", "\x02the\x03 end"},
      {"cafe", "caf\u00E9 cr\u00E8me",
       "\x02"
       "caf\u00E9\x03 cr\u00E8me"},
      {"CR\u00C8ME", "caf\u00E9 creme",
       "caf\u00E9 \x02"
       "creme\x03"},
      {"\u4E16\u754C", "\u4F60\u597D\u4E16\u754C\u3002", "\u4F60\u597D\x02\u4E16\u754C\x03\u3002"},
      {"two", "line one\nline two", "line one line \x02two\x03"},
      {"absent", "nothing to see", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Store::snippet(c.query, c.text), c.snippet) << c.query;
}

TEST(SnippetTest, CountsCharactersNotBytes) {
  // 30 accented characters before the match: the start is 24 characters back, inside them,
  // with no space to move to.
  std::string before;
  for (int i = 0; i < 30; ++i) before += "\u00E9";
  std::string snippet = Store::snippet("zz", before + "zz");
  std::string expected = "\u2026";
  for (int i = 0; i < 24; ++i) expected += "\u00E9";
  expected += "\x02zz\x03";
  EXPECT_EQ(snippet, expected);
}

TEST_F(SearchTest, HitsCarrySnippetsOfTheirText) {
  save("a", "Caf\u00E9 notes", "We met at the caf\u00E9 by the river.");
  auto hits = store().search("cafe", 10);
  ASSERT_EQ(hits.size(), 0u);  // the trigram index does not fold diacritics
  hits = store().search("caf\u00E9", 10);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].snippet,
            "We met at the \x02"
            "caf\u00E9\x03 by the river.");
}

// The uids alone are the same drafts in the same order as the full hits, also where ties in
// the order meet the limit and where the trash holds matches.
TEST_F(SearchTest, UidsAloneFollowTheFullSearch) {
  for (int i = 0; i < 24; ++i) {
    const std::string n = std::to_string(i);
    save("d" + n, i % 3 ? "Weekly report " + n : "Notes " + n,
         i % 2 ? "a report of the week, line " + n : "ab cd 5% " + n);
  }
  raw().exec(
      "UPDATE docs SET updated_at = 100 + rowid / 4;"
      "UPDATE docs SET deleted_at = 1 WHERE uid IN ('d3', 'd10', 'd17')");
  const char* queries[] = {"e",      "AB",  "%",  " 5", "report", "Weekly report 1",
                           "of the", "zzz", " \n"};
  for (const char* q : queries)
    for (std::int64_t limit : {1, 5, 7, 200}) {
      const auto full = uids(store().search(q, limit));
      EXPECT_EQ(store().searchUids(q, limit), full) << q << " " << limit;
    }
  EXPECT_EQ(store().searchUids("report", 200).size(), 17u);  // 20 reports less 3 trashed
}

}  // namespace
}  // namespace tvn::testing
