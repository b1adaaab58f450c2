// The proxy's edges that the stand-in service cannot show: a request the page abandons
// while the service is still thinking, and a redirect. A server inside the test holds the
// first request and answers the second with a redirect.
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include "gui_support.h"

namespace tvn {
namespace {

// The server listens on the main context of the test's own thread, so a request is handled only
// while the test runs that context, as it does when it waits or evaluates page code.
class HeldServer {
 public:
  HeldServer() : server_(soup_server_new(nullptr, nullptr)) {
    soup_server_add_handler(server_, "/api/v1/", &HeldServer::handle, this, nullptr);
    // Port 0 lets the system choose a free port, so the real one has to be read back from the
    // server's URIs.
    soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~HeldServer() {
    // A request still paused is answered and released before the server goes, and the reference
    // taken in handle() is given back.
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

  // Whether the client has closed the connection of the held request.
  bool heldConnectionClosed() const {
    // This reads through held_, so a test must first wait until held() is set.
    GSocket* socket = soup_server_message_get_socket(held_);
    if (!socket || g_socket_is_closed(socket)) return true;
    // A close by the client makes the socket readable, so nothing to read means it is still open,
    // and the receive below does not block.
    if (!(g_socket_condition_check(socket, G_IO_IN) & G_IO_IN)) return false;
    char byte;
    return g_socket_receive(socket, &byte, 0, nullptr, nullptr) == 0 ||
           g_socket_condition_check(socket, G_IO_HUP);
  }

 private:
  static void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                     gpointer data) {
    auto* self = static_cast<HeldServer*>(data);
    std::string_view route(path);
    if (route == "/api/v1/slow") {
      // The message outlives this call, so it needs its own reference; pausing it stops libsoup
      // from answering once the handler returns.
      self->held_ = static_cast<SoupServerMessage*>(g_object_ref(msg));
      soup_server_message_pause(msg);
    } else if (route == "/api/v1/moved") {
      soup_server_message_set_redirect(msg, 302, "/api/v1/target");
    } else {
      // Every other path under /api/v1/ counts as a hit, not just the redirect's target.
      ++self->targetHits_;
      soup_server_message_set_status(msg, 200, nullptr);
      soup_server_message_set_response(msg, "text/plain", SOUP_MEMORY_STATIC, "target", 6);
    }
  }

  SoupServer* server_;
  int port_ = 0;
  SoupServerMessage* held_ = nullptr;
  int targetHits_ = 0;
};

class ProxyEdges : public ::testing::Test {
 protected:
  void SetUp() override {
    auto setup = test::fixtureSetup();
    setup.boot.server = server_.url();
    editor_ = std::make_unique<test::ShownEditor>(setup);
    editor_->token = [] { return std::optional<std::string>("t"); };
    ASSERT_TRUE(editor_->waitReady());
  }

  // Declared before the editor, so it listens before SetUp asks for its address and outlives the
  // editor that calls it.
  HeldServer server_;
  std::unique_ptr<test::ShownEditor> editor_;
};

TEST_F(ProxyEdges, AnAbandonedRequestIsCancelledAtTheService) {
  // The list ends in true so that eval gets a plain value at once and does not wait for a fetch
  // that stays pending.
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
  // The page sees the 302 itself; a followed redirect would give 200 and raise targetHits to 1.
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

}  // namespace
}  // namespace tvn
