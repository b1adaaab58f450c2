// The desktop-search index file: batches that keep all or nothing, client states per domain,
// the search the desktop shell runs, and the file itself.
#include "store/search_index_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace tvn {
namespace {

using Uids = std::vector<std::string>;

// The fifth field reads "about " plus the uid, so it puts "ab" in each item. The search case for
// "ab" finds just two of six drafts, which shows that this field is not searched.
SearchItem item(std::string uid, std::string title, std::string text,
                std::string domain = "local") {
  return {uid, domain, title, text, "about " + uid, 1, 2};
}

class SearchIndexFileTest : public ::testing::Test {
 protected:
  // The index sits one folder below the temporary directory, so a test can delete that folder and
  // leave the directory itself standing.
  std::filesystem::path dataDir() const { return dir_.path() / "data"; }
  std::filesystem::path file() const { return dataDir() / "search-index.sqlite"; }
  void SetUp() override {
    std::filesystem::create_directories(dataDir());
    index = std::make_unique<SearchIndexFile>(file());
  }
  // Writes the items as one finished batch. The state is filed under "local" whatever domain the
  // items carry, and a failed ASSERT here leaves only this helper, so the calling test runs on.
  void write(std::vector<SearchItem> items, std::string state = "v2|local|on") {
    index->beginBatch();
    ASSERT_EQ(index->index(items), std::nullopt);
    ASSERT_EQ(index->endBatch("local", state), std::nullopt);
  }

  // Members are destroyed in reverse order, so the index goes before the directory that holds its
  // file. Keep this declaration first.
  testing::TempDir dir_;
  std::unique_ptr<SearchIndexFile> index;
};

TEST_F(SearchIndexFileTest, FileIsPrivateAndItsFolderMustExist) {
  // The folder goes after the index object was made, so the failure has to come back from the
  // first call that needs the file.
  std::filesystem::remove_all(dataDir());
  auto failure = index->removeAll();
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find("search-index.sqlite"), std::string::npos) << *failure;
  EXPECT_FALSE(std::filesystem::exists(dataDir())) << "the index makes no folders";

  std::filesystem::create_directories(dataDir());
  write({item("a", "Alpha", "text")});  // opening is tried again
  struct stat st;
  ASSERT_EQ(stat(file().c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions: read and write for
  // the owner, nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SearchIndexFileTest, ClientStatesAreKeptPerDomainAndForgottenWithEverything) {
  EXPECT_EQ(index->clientState("local"), std::nullopt);
  write({item("a", "Alpha", "text")}, "v2|local|on");
  // A batch without items still stores its state, and storing one for u1-host must leave the one
  // for local as it was.
  index->beginBatch();
  ASSERT_EQ(index->endBatch("u1-host", "v2|u1-host|off"), std::nullopt);
  EXPECT_EQ(index->clientState("local"), "v2|local|on");
  EXPECT_EQ(index->clientState("u1-host"), "v2|u1-host|off");

  ASSERT_EQ(index->removeAll(), std::nullopt);
  EXPECT_EQ(index->clientState("local"), std::nullopt);
  EXPECT_EQ(index->clientState("u1-host"), std::nullopt);
  EXPECT_TRUE(index->items({"a"}).empty());
  EXPECT_TRUE(index->search({"Alpha"}, 10).empty());
  write({item("a", "Alpha", "text")});
  EXPECT_EQ(index->search({"Alpha"}, 10), Uids{"a"}) << "the emptied index takes items again";
}

TEST_F(SearchIndexFileTest, ABatchNotEndedKeepsNothing) {
  write({item("a", "Alpha", "text")});
  index->beginBatch();
  ASSERT_EQ(index->index({item("b", "Beta", "text")}), std::nullopt);
  ASSERT_EQ(index->remove({"a"}), std::nullopt);
  index->beginBatch();  // the indexer gave up on the last one and starts again
  // This ends only the second, empty batch. Had the first one leaked into it, "a" would be gone
  // and "b" present, while the new state must be stored all the same.
  ASSERT_EQ(index->endBatch("local", "v2|local|off"), std::nullopt);

  EXPECT_EQ(index->items({"a"}).size(), 1u);
  EXPECT_TRUE(index->items({"b"}).empty());
  EXPECT_EQ(index->clientState("local"), "v2|local|off");
}

TEST_F(SearchIndexFileTest, IndexingAgainReplacesAndRemovingByIdOrDomainForgets) {
  write({item("a", "Alpha", "first words"), item("b", "Beta", "text"),
         item("c", "Gamma", "text", "u1-host")});
  write({item("a", "Alpha again", "second words")});
  EXPECT_EQ(index->items({"a"})[0].title, "Alpha again");
  EXPECT_TRUE(index->search({"first"}, 10).empty()) << "the old text left the full-text index";
  EXPECT_EQ(index->search({"second"}, 10), Uids{"a"});

  // An unknown uid is no error. Both removals run outside a batch, and the lookups below must
  // already see them.
  ASSERT_EQ(index->remove({"b", "unknown"}), std::nullopt);
  ASSERT_EQ(index->removeDomain("u1-host"), std::nullopt);
  EXPECT_EQ(index->items({"a", "b", "c"}).size(), 1u);
  EXPECT_TRUE(index->search({"Gamma"}, 10).empty());
  // Only "b" and "c" held the word "text", since "a" now reads "second words". No hits means the
  // removals reached the searchable text as well as the items.
  EXPECT_TRUE(index->search({"text"}, 10).empty());
}

TEST_F(SearchIndexFileTest, ItemsComeInTheOrderAskedWithoutUnknownOnes) {
  write({item("a", "Alpha", "text"), item("b", "Beta", "text")});
  auto found = index->items({"b", "zzz", "a"});
  ASSERT_EQ(found.size(), 2u);
  // The comparison covers the whole item, so every field except the text has to come back as it
  // was written.
  auto b = item("b", "Beta", "text");
  b.text.clear();  // the text is searched, never given back
  EXPECT_EQ(found[0], b);
  EXPECT_EQ(found[1].uid, "a");
  EXPECT_TRUE(index->items({}).empty());
}

TEST_F(SearchIndexFileTest, SearchMatchesEveryTermIgnoringCaseTitlesFirst) {
  // The order of writing matters: "letters" comes last, so it leads "old" for "ab", where both
  // titles match. For "co" the title match in "trip" still beats the later "letters", which has it
  // only in "counting".
  write({
      item("trip", "Trip to the coast", "We took the early train to the sea."),
      item("recipe", "Train bread", "Flour, water, salt."),
      item("quote", "A \"quoted\" title", "x"),
      item("kanji", "日本の旅", "東京から京都へ"),
      item("old", "Ab", "ab ab"),
      item("letters", "Abacus", "counting beads"),
  });
  struct Case {
    const char* name;
    Uids terms;
    Uids found;
  };
  // Terms under three characters are the short ones, and 日本 counts as two although it takes six
  // bytes in UTF-8. If OR worked as an operator, "train OR salt" would find "recipe" and "trip";
  // as plain text it matches nothing.
  const std::vector<Case> cases = {
      {"a title match ranks first", {"train"}, {"recipe", "trip"}},
      {"ignores case", {"TRAIN"}, {"recipe", "trip"}},
      {"every term must match", {"train", "coast"}, {"trip"}},
      {"a part of a word", {"rai"}, {"recipe", "trip"}},
      {"a short term narrows a long one", {"train", "co"}, {"trip"}},
      {"short terms alone, latest first", {"ab"}, {"letters", "old"}},
      {"every short term", {"ab", "cu"}, {"letters"}},
      {"short terms find the text too", {"sa"}, {"recipe"}},
      {"a short term in a title ranks first", {"co"}, {"trip", "letters"}},
      {"wildcards are letters", {"%"}, {}},
      {"a quote in a term is text", {"\"quoted\""}, {"quote"}},
      {"a full-text operator is text", {"train OR salt"}, {}},
      {"not in any draft", {"zeppelin"}, {}},
      {"other scripts", {"京から"}, {"kanji"}},
      {"other scripts, short", {"日本"}, {"kanji"}},
      {"blank terms are ignored", {"  ", "coast"}, {"trip"}},
      {"no terms", {}, {}},
      {"only blank terms", {" ", ""}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(index->search(c.terms, 10), c.found) << c.name;
}

TEST_F(SearchIndexFileTest, ADraftIndexedAgainComesFirst) {
  write({item("a", "One", "shared words"), item("b", "Two", "shared words")});
  EXPECT_EQ(index->search({"shared"}, 10), (Uids{"b", "a"}));
  // Only "a" is written again, and it moves ahead of "b" even though its text is now longer.
  write({item("a", "One", "shared words, edited")});
  EXPECT_EQ(index->search({"shared"}, 10), (Uids{"a", "b"}));
}

TEST_F(SearchIndexFileTest, SearchStopsAtTheLimit) {
  std::vector<SearchItem> items;
  for (int n = 0; n < 30; ++n) {
    std::string uid = "d";
    uid += std::to_string(n);
    items.push_back(item(uid, "Note", "same"));
  }
  write(items);
  // All 30 drafts match, so the limit alone decides the count. The next check does the same with a
  // two-letter term found in the title "Note", and a limit of 0 means no results, not unlimited
  // ones.
  EXPECT_EQ(index->search({"same"}, 7).size(), 7u);
  EXPECT_EQ(index->search({"no"}, 5).size(), 5u) << "titles";
  EXPECT_TRUE(index->search({"same"}, 0).empty());
}

}  // namespace
}  // namespace tvn
