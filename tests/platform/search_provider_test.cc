// The desktop search over the bus: first the provider alone on a private bus, then the
// real program found, asked and told to open drafts the way the shell and a shell user do.
// Each test starts a bus of its own, so a program started here never meets another one.
#include "platform/search_provider.h"

#include "../common/child_program.h"
#include "../common/private_bus.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <glibmm/main.h>
#include <nlohmann/json.hpp>

#include "../common/temp_home.h"
#include "platform/defaults.h"
#include "store/store.h"

namespace tvn {
namespace {

using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

using testing::PrivateBus;

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using BusLink = std::unique_ptr<GDBusConnection, Unref>;

struct VariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// The result is a floating reference. The "@as" in g_variant_new() takes it over, so callers
// neither keep nor unref it. The type is fixed when the builder starts, so an empty list still
// makes a valid "as".
GVariant* strv(const Strings& items) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
  for (const auto& item : items) g_variant_builder_add(&builder, "s", item.c_str());
  return g_variant_builder_end(&builder);
}

Strings strings(GVariant* reply) {
  Strings out;
  GVariant* array = g_variant_get_child_value(reply, 0);
  gsize n = 0;
  // This allocates only the array of pointers; the texts still belong to the variant. They are
  // therefore copied into `out` before the variant is released, and g_free() frees just the
  // pointer array.
  const gchar** items = g_variant_get_strv(array, &n);
  out.assign(items, items + n);
  g_free(items);
  g_variant_unref(array);
  return out;
}

// Each meta of a GetResultMetas reply as its three texts.
std::vector<Strings> metas(GVariant* reply) {
  std::vector<Strings> out;
  GVariant* array = g_variant_get_child_value(reply, 0);
  for (gsize i = 0; i < g_variant_n_children(array); ++i) {
    GVariant* dict = g_variant_get_child_value(array, i);
    Strings meta;
    for (const char* key : {"id", "name", "description"}) {
      const gchar* text = nullptr;
      // "&s" lends a pointer into the dictionary, and the copy made by push_back outlives the
      // unref below. A key that is absent or not a string shows up as "(missing)" in the
      // comparison instead of crashing the test.
      meta.push_back(g_variant_lookup(dict, key, "&s", &text) ? text : "(missing)");
    }
    out.push_back(meta);
    g_variant_unref(dict);
  }
  g_variant_unref(array);
  return out;
}

// Calls the provider while this process's main loop turns, since it may serve the call.
Variant call(GDBusConnection* client, const std::string& destination, const char* method,
             GVariant* parameters) {
  // This can live on the stack because call() does not return until the callback has set `done`.
  struct Pending {
    GVariant* reply = nullptr;
    bool done = false;
  } pending;
  // An error or the 5000 ms timeout also ends in the callback, so the loop below always finishes.
  // A synchronous call would block the very thread whose main loop has to serve the request when
  // the provider lives in this process.
  g_dbus_connection_call(
      client, destination.c_str(), SearchProvider::kObjectPath, SearchProvider::kInterface, method,
      parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* p = static_cast<Pending*>(data);
        p->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        p->done = true;
      },
      &pending);
  auto context = Glib::MainContext::get_default();
  while (!pending.done) context->iteration(true);
  // A failed call leaves `reply` null, so callers get an empty Variant and must test it before
  // reading from it.
  return Variant(pending.reply);
}

// The provider and its client share this process but hold separate connections, so requests and
// replies really cross the bus. The handlers only record what they are given, for the tests to
// compare.
class SearchProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
      GTEST_SKIP() << "needs D-Bus (the test command runs under dbus-run-session)";
    std::filesystem::create_directories(home_.dataDir());
    index = makeFileSearchIndex(home_.dataDir() / "search-index.sqlite");
    // Nobody awaits these three jobs. The index takes work in the order it is asked for, so a
    // search made later by a test already sees the items.
    index->beginBatch();
    // The bytes 0xff and 0xfe never occur in valid UTF-8. The space after each escape matters: a
    // hex escape swallows all hex digits that follow, and the "b" of "bytes" or "bad" is one.
    std::vector<SearchItem> items = {
        {"harbour", "local", "Harbour notes", "Boats in the harbour at dawn.", "Boats…", 1, 3},
        {"walk", "local", "Mountain walk", "The ridge path above the harbour.", "The ridge…", 1, 2},
        {"broken", "local", "Bad \xff bytes", "broken text", "also \xfe bad", 1, 1},
    };
    index->index(items).detach();
    index->endBatch("local", "v2|local|on").detach();

    provider = std::make_unique<SearchProvider>(
        index,
        SearchProvider::Handlers{[this](const std::string& uid) { activated.push_back(uid); },
                                 [this] { ++launched; }});
    server.reset(bus.connect());
    client.reset(bus.connect());
    ASSERT_TRUE(server && client);
    ASSERT_TRUE(provider->exportOn(server.get()));
    // No well-known name is requested in these tests, so the client addresses the provider by the
    // unique name the bus gave its connection.
    name = g_dbus_connection_get_unique_name(server.get());
  }

  // Members are destroyed in reverse order: the connections are dropped first, then the provider
  // and the index, and after them the bus and the temporary home they relied on.
  testing::TempHome home_;
  PrivateBus bus;
  std::shared_ptr<SearchIndex> index;
  std::unique_ptr<SearchProvider> provider;
  BusLink server, client;
  std::string name;
  Strings activated;
  int launched = 0;
};

TEST_F(SearchProviderTest, AnswersResultSetsFromTheIndex) {
  struct Case {
    const char* name;
    const char* method;
    // A function rather than a ready variant, because the call consumes its floating parameters;
    // each case builds its own just before it is sent.
    GVariant* (*parameters)();
    Strings results;
  };
  // "harbour" is in the first item's title and in the text of "walk", so both are found, while
  // adding "ridge" leaves only "walk": all terms must match. The same holds for "bo", which is
  // inside "harbour". Refining the pair with "dawn" keeps only the first.
  const std::vector<Case> cases = {
      {"initial",
       "GetInitialResultSet",
       [] { return g_variant_new("(@as)", strv({"harbour"})); },
       {"harbour", "walk"}},
      {"initial, two terms",
       "GetInitialResultSet",
       [] {
         return g_variant_new("(@as)", strv({"harbour", "ridge"}));
       },
       {"walk"}},
      {"initial, two letters found in a title and in a text",
       "GetInitialResultSet",
       [] { return g_variant_new("(@as)", strv({"bo"})); },
       {"harbour", "walk"}},
      {"initial, nothing",
       "GetInitialResultSet",
       [] { return g_variant_new("(@as)", strv({"zeppelin"})); },
       {}},
      {"refined",
       "GetSubsearchResultSet",
       [] {
         return g_variant_new("(@as@as)", strv({"harbour", "walk"}), strv({"harbour", "dawn"}));
       },
       {"harbour"}},
  };
  for (const auto& c : cases) {
    auto reply = call(client.get(), name, c.method, c.parameters());
    ASSERT_TRUE(reply) << c.name;
    // The vectors are compared as they are, so the order of the results counts too.
    EXPECT_EQ(strings(reply.get()), c.results) << c.name;
  }
}

TEST_F(SearchProviderTest, DescribesKnownResultsInTheOrderAskedWithValidText) {
  auto reply = call(client.get(), name, "GetResultMetas",
                    g_variant_new("(@as)", strv({"walk", "unknown", "broken", "harbour"})));
  ASSERT_TRUE(reply);
  auto found = metas(reply.get());
  // Four were asked for and three come back: an unknown uid is left out instead of getting an
  // empty entry, and the others keep the order of the request.
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0], (Strings{"walk", "Mountain walk", "The ridge…"}));
  EXPECT_EQ(found[1][0], "broken");
  EXPECT_TRUE(g_utf8_validate(found[1][1].c_str(), -1, nullptr)) << "bus strings must be UTF-8";
  // Repairing the title must keep its readable part, not replace the whole text.
  EXPECT_NE(found[1][1].find("bytes"), std::string::npos);
  EXPECT_EQ(found[2], (Strings{"harbour", "Harbour notes", "Boats…"}));
}

TEST_F(SearchProviderTest, ActivatingAResultOrTheSearchHandsItToTheApplication) {
  // The arguments are the result's id, the search terms and a timestamp. The handler runs on this
  // thread while call() turns the main loop, so `activated` can be read without a lock.
  auto reply = call(client.get(), name, "ActivateResult",
                    g_variant_new("(s@asu)", "walk", strv({"ridge"}), 0u));
  ASSERT_TRUE(reply);
  EXPECT_EQ(activated, Strings{"walk"});
  EXPECT_EQ(launched, 0);

  // Launching goes to the other handler, so the list of activated drafts must stay as it was.
  reply = call(client.get(), name, "LaunchSearch", g_variant_new("(@asu)", strv({"x"}), 0u));
  ASSERT_TRUE(reply);
  EXPECT_EQ(launched, 1);
  EXPECT_EQ(activated, Strings{"walk"});
}

// The real program: the drafts it indexes after its first look are found through the bus,
// and choosing one, or naming one with --open, makes it the open draft.
using Program = testing::ChildProgram;

// The user default "lastUid" as the program last wrote it.
std::string lastUid() {
  std::ifstream in(Defaults::file());
  // With exceptions off, a missing or half-written file parses to a discarded value, which is not
  // an object. The function then returns "" and a polling caller simply tries again.
  auto json = nlohmann::json::parse(in, nullptr, false);
  if (!json.is_object() || !json.contains("lastUid") || !json["lastUid"].is_string()) return "";
  return json["lastUid"].get<std::string>();
}

// The check runs at least once, and the limit is looked at only after it has failed. A slow check
// can therefore overrun the limit by its own duration plus the 100 ms pause.
bool eventually(const std::function<bool()>& check, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!check()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

TEST(SearchProviderProgram, OpensTheDraftChosenInTheDesktopSearchOrNamedWithOpen) {
  if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
    GTEST_SKIP() << "needs a display and D-Bus (the test command provides both)";
  testing::TempHome home;
  PrivateBus bus;
  ASSERT_FALSE(bus.address().empty()) << "cannot start dbus-daemon";
  const std::string harbour = Store::newUid(), walk = Store::newUid(), garden = Store::newUid();
  std::set<std::string> listFinds;  // what the drafts list's search shows for two letters
  {
    // The block closes the store before the program starts, so the two never have the database
    // open at the same time.
    Defaults::makeDataDir();
    Store store(home.dataDir() / "drafts.sqlite");
    store.createDoc(harbour, "Harbour notes", "{}", "Boats in the harbour at dawn.", 6, {});
    store.createDoc(walk, "Mountain walk", "{}", "The ridge path above the lake.", 6, {});
    store.createDoc(garden, "Garden plan", "{}", "Tomatoes by the wall.", 4, {});
    for (const auto& hit : store.search("La", 200)) listFinds.insert(hit.id());
    Defaults::setString("lastUid", harbour);
    Defaults::flush();  // the program reads the file
  }

  // g_get_environ() returns a copy and g_environ_setenv() may move it, hence the assignments. The
  // same list later goes to the "--open" runs, which must be on the same bus to reach the running
  // program.
  gchar** env = g_get_environ();
  env = g_environ_setenv(env, "DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), TRUE);
  env = g_environ_setenv(env, "GTK_A11Y", "none", TRUE);  // the private bus has no a11y bus
  const char* argv[] = {TVN_BIN_TAVRIN, nullptr};
  Program app;
  ASSERT_EQ(app.start(argv, env), "");
  ASSERT_TRUE(app.waitFor("[tvn-timing] model.ready", 30s)) << app.output;

  BusLink client(bus.connect());
  ASSERT_TRUE(client);
  // Blocking is fine here, unlike in call(), since another process answers. An error, such as the
  // name not being on the bus yet, gives an empty Variant.
  auto ask = [&](const char* method, GVariant* parameters) {
    return Variant(g_dbus_connection_call_sync(
        client.get(), "com.tavrin.mac", SearchProvider::kObjectPath, SearchProvider::kInterface,
        method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
  };
  // The index is filled three seconds after start, at the indexer's first look.
  Strings found;
  // `found` keeps the last answer, so the exact comparison after the wait looks at the result that
  // ended it.
  EXPECT_TRUE(eventually(
      [&] {
        auto reply = ask("GetInitialResultSet", g_variant_new("(@as)", strv({"ridge"})));
        found = reply ? strings(reply.get()) : Strings{};
        return !found.empty();
      },
      20s));
  EXPECT_EQ(found, Strings{walk});
  // Two letters are too few for the full-text index; the desktop still finds what the
  // drafts list finds, in titles and texts alike.
  auto shortReply = ask("GetInitialResultSet", g_variant_new("(@as)", strv({"La"})));
  ASSERT_TRUE(shortReply);
  const Strings shortFound = strings(shortReply.get());
  // Compared as sets, because the two searches need not agree on the order.
  EXPECT_EQ(std::set<std::string>(shortFound.begin(), shortFound.end()), listFinds);
  // "La" matches "plan" in the garden's title and "lake" in the text of the walk, and nothing in
  // the harbour draft. Naming the two also keeps the comparison above from passing with both sides
  // empty.
  EXPECT_EQ(listFinds, (std::set<std::string>{walk, garden}));
  auto described = ask("GetResultMetas", g_variant_new("(@as)", strv({walk})));
  ASSERT_TRUE(described);
  ASSERT_EQ(metas(described.get()).size(), 1u);
  EXPECT_EQ(metas(described.get())[0][1], "Mountain walk");

  // Still the seeded value, so the change awaited next must come from the activation.
  EXPECT_EQ(lastUid(), harbour);
  EXPECT_TRUE(ask("ActivateResult", g_variant_new("(s@asu)", walk.c_str(), strv({"ridge"}), 0u)));
  // The reply does not mean that the defaults file has been written, so the file is polled.
  EXPECT_TRUE(eventually([&] { return lastUid() == walk; }, 10s)) << lastUid();

  // From a shell: the command line goes to the running program, which answers for it.
  auto runOpen = [&](const std::string& uid, std::string& errors) {
    const char* open[] = {TVN_BIN_TAVRIN, "--open", uid.c_str(), nullptr};
    gchar* err = nullptr;
    gint status = -1;
    // g_spawn_sync() waits for the child and fills in a wait status, not an exit code, so it has
    // to be decoded. A child killed by a signal, or one that never started, is reported as -1.
    EXPECT_TRUE(g_spawn_sync(nullptr, const_cast<char**>(open), env, G_SPAWN_STDOUT_TO_DEV_NULL,
                             nullptr, nullptr, nullptr, &err, &status, nullptr));
    errors = err ? err : "";
    g_free(err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string errors;
  EXPECT_EQ(runOpen(garden, errors), 0) << errors;
  EXPECT_TRUE(eventually([&] { return lastUid() == garden; }, 10s)) << lastUid();
  // The running program's refusal has to reach the shell: exit code 1 and a message on the error
  // output that names the option.
  EXPECT_EQ(runOpen("not/a-uid", errors), 1);
  EXPECT_NE(errors.find("--open"), std::string::npos) << errors;
  EXPECT_EQ(lastUid(), garden) << "a wrong uid opens nothing";

  // The signature takes the action's name, its parameters and the platform data. A null for either
  // container makes an empty one.
  auto quit = Variant(g_dbus_connection_call_sync(
      client.get(), "com.tavrin.mac", "/com/tavrin/mac", "org.freedesktop.Application",
      "ActivateAction", g_variant_new("(sava{sv})", "quit", nullptr, nullptr), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
  EXPECT_TRUE(quit);
  // The program has to end by itself with code 0; being killed by a signal would fail the check as
  // well.
  int status = app.waitExit(15s);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << app.output;
  g_strfreev(env);
}

}  // namespace
}  // namespace tvn
