// The proxy's edges that the stand-in service cannot show: a request the page abandons
// while the service is still thinking, a redirect, answers longer than the proxy passes on,
// and requests that must never leave. A server inside the test holds the first request,
// answers the second with a redirect, and writes long or endless bodies.
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <cstdint>
#include <string>

#include "editor/proxy_body_stream.h"
#include "../gui/gui_support.h"

namespace tvn {
namespace {

class HeldServer {
 public:
  HeldServer() : server_(soup_server_new(nullptr, nullptr)) {
    soup_server_add_handler(server_, "/api/v1/", &HeldServer::handle, this, nullptr);
    soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~HeldServer() {
    if (held_) {
      soup_server_message_set_status(held_, 200, nullptr);
      soup_server_message_unpause(held_);
      g_object_unref(held_);
    }
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  SoupServerMessage* held() const { return held_; }
  int targetHits() const { return targetHits_; }
  std::uint64_t endlessWritten() const { return endlessWritten_; }
  bool endlessFinished() const { return endlessFinished_; }

  // Whether the client has closed the connection of the held request.
  bool heldConnectionClosed() const {
    GSocket* socket = soup_server_message_get_socket(held_);
    if (!socket || g_socket_is_closed(socket)) return true;
    if (!(g_socket_condition_check(socket, G_IO_IN) & G_IO_IN)) return false;
    char byte;
    return g_socket_receive(socket, &byte, 0, nullptr, nullptr) == 0 ||
           g_socket_condition_check(socket, G_IO_HUP);
  }

 private:
  static constexpr gsize kChunk = 64 * 1024;

  // An answer without end: one more chunk each time the last one has gone out.
  void startEndless(SoupServerMessage* msg) {
    soup_server_message_set_status(msg, 200, nullptr);
    soup_message_headers_set_encoding(soup_server_message_get_response_headers(msg),
                                      SOUP_ENCODING_CHUNKED);
    soup_message_body_set_accumulate(soup_server_message_get_response_body(msg), FALSE);
    g_signal_connect(msg, "wrote-chunk", G_CALLBACK(&HeldServer::wroteChunk), this);
    g_signal_connect(msg, "finished", G_CALLBACK(&HeldServer::endlessEnded), this);
    soup_message_body_append(soup_server_message_get_response_body(msg), SOUP_MEMORY_STATIC,
                             chunk().data(), kChunk);
  }
  static const std::string& chunk() {
    static const std::string bytes(kChunk, 'e');
    return bytes;
  }
  static void wroteChunk(SoupServerMessage* msg, gpointer data) {
    static_cast<HeldServer*>(data)->endlessWritten_ += kChunk;
    soup_message_body_append(soup_server_message_get_response_body(msg), SOUP_MEMORY_STATIC,
                             chunk().data(), kChunk);
  }
  static void endlessEnded(SoupServerMessage*, gpointer data) {
    static_cast<HeldServer*>(data)->endlessFinished_ = true;
  }

  static void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable* query,
                     gpointer data) {
    auto* self = static_cast<HeldServer*>(data);
    std::string_view route(path);
    if (route == "/api/v1/endless") {
      self->startEndless(msg);
    } else if (route == "/api/v1/long") {
      // ?bytes=N: a body of N bytes
      const char* bytes =
          query ? static_cast<const char*>(g_hash_table_lookup(query, "bytes")) : nullptr;
      std::string body(bytes ? std::stoul(bytes) : 0, 'x');
      soup_server_message_set_status(msg, 200, nullptr);
      soup_server_message_set_response(msg, "text/plain", SOUP_MEMORY_COPY, body.data(),
                                       body.size());
    } else if (route == "/api/v1/slow") {
      self->held_ = static_cast<SoupServerMessage*>(g_object_ref(msg));
      soup_server_message_pause(msg);
    } else if (route == "/api/v1/moved") {
      soup_server_message_set_redirect(msg, 302, "/api/v1/target");
    } else {
      ++self->targetHits_;
      soup_server_message_set_status(msg, 200, nullptr);
      soup_server_message_set_response(msg, "text/plain", SOUP_MEMORY_STATIC, "target", 6);
    }
  }

  SoupServer* server_;
  int port_ = 0;
  SoupServerMessage* held_ = nullptr;
  int targetHits_ = 0;
  std::uint64_t endlessWritten_ = 0;
  bool endlessFinished_ = false;
};

class ProxyEdges : public ::testing::Test {
 protected:
  void SetUp() override {
    auto setup = test::fixtureSetup();
    setup.boot.server = server_.url();
    setup.proxyBodyLimit = kLimit;
    editor_ = std::make_unique<test::ShownEditor>(setup);
    editor_->token = [] { return std::optional<std::string>("t"); };
    ASSERT_TRUE(editor_->waitReady());
  }

  static constexpr std::uint64_t kLimit = 1 << 20;

  HeldServer server_;
  std::unique_ptr<test::ShownEditor> editor_;
};

TEST_F(ProxyEdges, AnAbandonedRequestIsCancelledAtTheService) {
  editor_->eval(
      "(window.abort = new AbortController(), window.outcome = null,"
      " fetch('/api/v1/slow', {signal: window.abort.signal})"
      "   .then(() => { window.outcome = 'answered'; }, () => { window.outcome = 'aborted'; }),"
      " true)");
  ASSERT_TRUE(test::runUntil([&] { return server_.held() != nullptr; }));
  EXPECT_FALSE(server_.heldConnectionClosed());
  editor_->eval("(window.abort.abort(), true)");
  EXPECT_TRUE(test::runUntil([&] { return server_.heldConnectionClosed(); }, 5000));
  EXPECT_EQ(editor_->eval("window.outcome"), Json("aborted"));
  // The page goes on using the proxy.
  EXPECT_EQ(editor_->eval("fetch('/api/v1/other').then(r => r.text())"), Json("target"));
}

TEST_F(ProxyEdges, RedirectsAreNotFollowed) {
  auto status = editor_->eval("fetch('/api/v1/moved').then(r => r.status, e => String(e))");
  EXPECT_EQ(status, Json(302));
  EXPECT_EQ(server_.targetHits(), 0);
}

TEST_F(ProxyEdges, TheTokenNeverGoesToAPlainHttpServiceElsewhere) {
  auto setup = test::fixtureSetup();
  setup.boot.server = "http://service.example";
  test::ShownEditor elsewhere(setup);
  elsewhere.token = [] { return std::optional<std::string>("t"); };
  ASSERT_TRUE(elsewhere.waitReady());
  auto seen = elsewhere.eval("fetch('/api/v1/me').then(r => r.status, e => 'failed')");
  EXPECT_EQ(seen, Json("failed"));
}

TEST_F(ProxyEdges, AnAnswerLongerThanTheLimitIsCutOffWithAnError) {
  struct Case {
    std::uint64_t bytes;
    Json seen;  // the length the page read, or "failed"
  };
  for (const auto& c : {Case{kLimit, Json(kLimit)}, Case{kLimit + 1, Json("failed")},
                        Case{4 * kLimit, Json("failed")}}) {
    SCOPED_TRACE(c.bytes);
    auto seen = editor_->eval("fetch(p).then(r => r.text()).then(t => t.length, e => 'failed')",
                              {{"p", "/api/v1/long?bytes=" + std::to_string(c.bytes)}});
    EXPECT_EQ(seen, c.seen);
  }
}

TEST_F(ProxyEdges, AnEndlessAnswerThePageNeverReadsStopsAtTheLimit) {
  // The page takes the answer's head and never reads its body. The proxy reads the service
  // only as WebKit reads from it, and past the limit it closes the service's connection, so
  // neither process gathers the endless body.
  auto head = editor_->eval("fetch('/api/v1/endless').then(r => r.status, e => String(e))");
  EXPECT_EQ(head, Json(200));
  ASSERT_TRUE(test::runUntil([&] { return server_.endlessFinished(); }, 10000))
      << server_.endlessWritten() << " bytes written and still going";
  // What was written beyond the limit is what the sockets between can hold, not the body.
  EXPECT_LT(server_.endlessWritten(), kLimit + (16u << 20));
  // The page goes on using the proxy.
  EXPECT_EQ(editor_->eval("fetch('/api/v1/other').then(r => r.text())"), Json("target"));
}

TEST_F(ProxyEdges, TheServiceIsReadNoFasterThanThePageTakesTheAnswerIn) {
  auto setup = test::fixtureSetup();
  setup.boot.server = server_.url();
  test::ShownEditor reading(setup);  // the full limit
  reading.token = [] { return std::optional<std::string>("t"); };
  ASSERT_TRUE(reading.waitReady());
  reading.eval(
      "(window.got = 0, window.abort = new AbortController(),"
      " fetch('/api/v1/endless', {signal: window.abort.signal}).then(async r => {"
      "   const reader = r.body.getReader();"
      "   for (;;) { const {done, value} = await reader.read(); if (done) break;"
      "              window.got += value.length; } }).catch(() => {}), true)");
  // At each step, what the service has written beyond what the page has read is what the
  // sockets between hold and a window or two, never a backlog queued inside this process.
  constexpr std::uint64_t kStep = 16u << 20, kSockets = 16u << 20;
  for (std::uint64_t mark = kStep; mark <= 8 * kStep; mark += kStep) {
    ASSERT_TRUE(test::runUntil([&] { return server_.endlessWritten() >= mark; }, 60000));
    auto got = reading.eval("window.got").value_or(Json(0)).get<std::uint64_t>();
    std::uint64_t written = server_.endlessWritten();
    ASSERT_LT(written - got, kSockets + 2 * ProxyBodyStream::kWindow)
        << "written " << written << ", read by the page " << got;
  }
  reading.eval("(window.abort.abort(), true)");
  EXPECT_TRUE(test::runUntil([&] { return server_.endlessFinished(); }, 10000));
}

TEST_F(ProxyEdges, RequestsOfAnotherHostOrWithARawBackslashNeverLeave) {
  for (const char* address :
       {"tvn-app://other/api/v1/other", "/api/v1/other\\..\\x", "/api/v1/a\\b"}) {
    SCOPED_TRACE(address);
    auto seen = editor_->eval(
        "fetch(a, {mode: 'no-cors'}).then(r => r.type + ' ' + r.status, e => 'failed')",
        {{"a", address}});
    EXPECT_EQ(seen, Json("failed"));
  }
  EXPECT_EQ(server_.targetHits(), 0);
}

}  // namespace
}  // namespace tvn
