// The search of the drafts page and the palette, answered on a connection of its own off the
// main loop: its answers are exactly the store's own, and follow the store's writes.
#include "model/draft_search.h"

#include <gtest/gtest.h>

#include <glibmm/main.h>

#include "library_fixture.h"

namespace tvn {
namespace {

using testing::uid;

template <typename T>
T answerOf(Task<T> task) {
  std::optional<T> out;
  auto waiter = [](Task<T> awaited, std::optional<T>& result) -> Task<void> {
    result = co_await awaited;
  }(std::move(task), out);
  auto context = Glib::MainContext::get_default();
  const auto deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (!out && g_get_monotonic_time() < deadline)
    if (!context->iteration(false)) g_usleep(200);
  EXPECT_TRUE(out.has_value()) << "no answer";
  return out.value_or(T{});
}

TEST(DraftSearchTest, AnswersAreTheStoresOwnSearch) {
  testing::Library shelf;
  const char* texts[] = {"The quick brown fox jumps over the lazy dog and runs far away",
                         "a café crème at 5% off", "snake_case and \"quoted words\"",
                         "the lazy river", "nothing to see", "Lazy afternoons"};
  char letter = 'a';
  for (const char* text : texts) {
    shelf.add(letter, 1000 + (letter - 'a') * 10);
    shelf.exec(std::string("UPDATE docs SET plain = '") + text + "' WHERE uid = '" + uid(letter) +
               "'");
    ++letter;
  }
  shelf.model->library.trash(uid('d'));
  Store& store = *shelf.model->store;
  auto& search = DraftSearch::shared();
  const char* queries[] = {"l", "la", "lazy", "LAZY", "cafe", "5%", "_", "\"quoted",
                           "a\"b", "  fox ", "zzz", "", " \n", "Draft", "river"};
  for (const char* q : queries) {
    SCOPED_TRACE(q);
    EXPECT_EQ(answerOf(search.search(store, q, 8)), store.search(q, 8));
    EXPECT_EQ(answerOf(search.search(store, q, 200)), store.search(q, 200));
    EXPECT_EQ(answerOf(search.searchUids(store, q, false, 200)), store.searchUids(q, 200));
    EXPECT_EQ(answerOf(search.searchUids(store, q, true, 200)), store.searchTrash(q, 200));
  }

  // A write of the store is in the next answer.
  shelf.model->library.restore(uid('d'));
  EXPECT_EQ(answerOf(search.searchUids(store, "river", false, 200)),
            (std::vector<std::string>{uid('d')}));
  EXPECT_EQ(answerOf(search.search(store, "river", 8)), store.search("river", 8));
}

// A page of the service's changes writes titles without indexing them; a search asked while
// the page is still held open waits for it, then indexes the page's drafts before it looks.
TEST(DraftSearchTest, ASearchWaitsForAHeldPageAndFindsWhatItRenamed) {
  testing::Library shelf;
  shelf.add('a', 1000);
  shelf.add('b', 1010);
  Store& store = *shelf.model->store;
  auto& search = DraftSearch::shared();
  ASSERT_EQ(answerOf(search.searchUids(store, "Morning station", false, 10)),
            std::vector<std::string>{});

  auto page = std::make_unique<Store::PageWrite>(store);
  ASSERT_TRUE(page->step([&] {
    return store.applyRemote({.uid = uid('a'), .title = "Morning station", .ySeq = 50}).ok;
  }));
  std::optional<std::vector<std::string>> found;
  auto asking = [](Task<std::vector<std::string>> awaited,
                   std::optional<std::vector<std::string>>& out) -> Task<void> {
    out = co_await awaited;
  }(search.searchUids(store, "Morning station", false, 10), found);
  auto context = Glib::MainContext::get_default();
  for (int turn = 0; turn < 20; ++turn) context->iteration(false);
  EXPECT_FALSE(found) << "answered while the page was held";
  EXPECT_TRUE(page->open()) << "the search set the page aside";
  ASSERT_TRUE(page->commit("c1"));

  const auto deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (!found && g_get_monotonic_time() < deadline)
    if (!context->iteration(false)) g_usleep(200);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, std::vector<std::string>{uid('a')});
  EXPECT_FALSE(store.indexDue());
  EXPECT_EQ(*found, store.searchUids("Morning station", 10));
}

}  // namespace
}  // namespace tvn
