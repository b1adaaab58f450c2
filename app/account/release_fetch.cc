#include "account/release_fetch.h"

#include <memory>

#include "account/service_client.h"
#include "base/app_info.h"
#include "base/diag.h"

namespace tvn {
namespace {

// The whole read, from sending to the feed's last byte.
constexpr std::chrono::seconds kFeedDeadline{30};

// What the worker thread brings back.
struct FeedRead {
  std::int64_t status = 0;
  std::optional<std::string> body;  // only a whole 200 answer within the limit
  std::string problem;              // why there is none, for the log
};

// Sends and reads on the worker thread, with a session of the thread's own (a session
// belongs to the thread that uses it). Nothing past the limit is read.
FeedRead readFeed(SoupMessage* message, GCancellable* cancellable) {
  FeedRead read;
  GObjectPtr<SoupSession> session(
      soup_session_new_with_options("timeout", static_cast<guint>(kFeedDeadline.count()), nullptr));
  GError* error = nullptr;
  GObjectPtr<GInputStream> body(soup_session_send(session.get(), message, cancellable, &error));
  if (!body) {
    read.problem = ServiceClient::failure(error).code;
    g_error_free(error);
    return read;
  }
  read.status = static_cast<std::int64_t>(soup_message_get_status(message));
  if (read.status != 200) {
    read.problem = "HTTP " + std::to_string(read.status);
    return read;
  }
  const goffset declared =
      soup_message_headers_get_content_length(soup_message_get_response_headers(message));
  std::string text;
  if (declared > static_cast<goffset>(kMaxReleaseFeed)) text.resize(kMaxReleaseFeed + 1);
  char piece[16 * 1024];
  while (text.size() <= kMaxReleaseFeed) {
    const gssize n = g_input_stream_read(body.get(), piece, sizeof piece, cancellable, &error);
    if (n < 0) {
      read.problem = ServiceClient::failure(error).code;
      g_error_free(error);
      return read;
    }
    if (n == 0) break;
    text.append(piece, static_cast<size_t>(n));
  }
  if (text.size() > kMaxReleaseFeed) {
    read.problem = "larger than " + std::to_string(kMaxReleaseFeed / 1024) + " KB";
    return read;
  }
  read.body = std::move(text);
  return read;
}

// The read on a worker thread; `done` is called with its result on the main loop.
void readFeedInBackground(GObjectPtr<SoupMessage> message, GCancellable* cancellable,
                          std::function<void(FeedRead)> done) {
  using Done = std::function<void(FeedRead)>;
  GTask* task = g_task_new(
      nullptr, cancellable,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Done> finish(static_cast<Done*>(data));
        std::unique_ptr<FeedRead> read(
            static_cast<FeedRead*>(g_task_propagate_pointer(G_TASK(result), nullptr)));
        (*finish)(read ? std::move(*read) : FeedRead{0, std::nullopt, "cancelled"});
      },
      new Done(std::move(done)));
  // The task owns the message until the worker is done with it.
  g_task_set_task_data(task, message.release(), g_object_unref);
  // A cancelled read still answers with what the worker found, once it has let go.
  g_task_set_check_cancellable(task, FALSE);
  g_task_run_in_thread(task, [](GTask* self, gpointer, gpointer data, GCancellable* cancel) {
    g_task_return_pointer(self, new FeedRead(readFeed(static_cast<SoupMessage*>(data), cancel)),
                          [](gpointer read) { delete static_cast<FeedRead*>(read); });
  });
  g_object_unref(task);
}

}  // namespace

std::string releaseFeedPath() {
  const std::string& chosen = AppInfo::shared().updateFeed;
  const bool plain = chosen.size() > 1 && chosen[0] == '/' && chosen[1] != '/' &&
                     chosen.find_first_of("?#@\\ ") == std::string::npos;
  return plain ? chosen : "/updates/release.json";
}

Task<std::optional<std::string>> fetchReleaseFeed(std::string server, std::string path) {
  GObjectPtr<SoupMessage> message;
  try {
    message = ServiceClient(server, "updates").message("GET", path, nullptr, std::nullopt);
  } catch (const APIError& e) {
    diag("release feed: " + e.code);
    co_return std::nullopt;
  }
  // The deadline cancels the read; the worker then lets go of the message and answers.
  GObjectPtr<GCancellable> cancellable(g_cancellable_new());
  const guint timer = g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(kFeedDeadline.count()),
      [](gpointer cancel) {
        g_cancellable_cancel(static_cast<GCancellable*>(cancel));
        return G_SOURCE_REMOVE;
      },
      g_object_ref(cancellable.get()), g_object_unref);
  auto* cancel = cancellable.get();
  FeedRead read = co_await awaitCallback<FeedRead>([&message, cancel](auto done) {
    readFeedInBackground(std::move(message), cancel, std::move(done));
  });
  const bool late = g_cancellable_is_cancelled(cancel);
  if (!late) g_source_remove(timer);
  if (read.body) co_return read.body;
  diag("release feed: " +
       (late ? "no whole answer within " + std::to_string(kFeedDeadline.count()) + " s"
             : read.problem));
  co_return std::nullopt;
}

}  // namespace tvn
