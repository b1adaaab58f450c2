/*
 * Runs one request on the calling thread while a second thread keeps its deadline. The two share
 * the cancellable: cancelling it makes a blocked send or read return with an error. Headers have
 * to be set before send(), and read() needs the body stream that a successful send() leaves
 * behind.
 */
#include "service_call.h"

namespace tvn {

ServiceCall::ServiceCall(const SignIn& signIn, std::string_view path, const nlohmann::json& body,
                         std::chrono::milliseconds deadline)
    : cancellable_(g_cancellable_new()) {
  watcher_ = std::thread([this, deadline] { watch(deadline); });
  const std::string url = signIn.url(path);
  // Silence longer than the whole call's time would end it anyway.
  const auto silence = std::chrono::ceil<std::chrono::seconds>(deadline).count();
  // libsoup counts whole seconds and takes 0 as no timeout, so the rounding goes up: 300 ms
  // becomes 1 s, not 0.
  session_ = soup_session_new_with_options("timeout", static_cast<guint>(silence), nullptr);
  // Plain http is only ever the loopback address; no proxy may see that token.
  if (url.starts_with("http:")) g_object_set(session_, "proxy-resolver", nullptr, nullptr);
  message_ = soup_message_new("POST", url.c_str());
  // An unusable server makes url() return an empty string, which yields no message; send() then
  // returns false.
  if (!message_) return;
  soup_message_add_flags(message_, SOUP_MESSAGE_NO_REDIRECT);
  const std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  GBytes* bytes = g_bytes_new(text.data(), text.size());
  soup_message_set_request_body_from_bytes(message_, "application/json", bytes);
  g_bytes_unref(bytes);
  header("Authorization", "Bearer " + signIn.token);
  header("X-TVN-Surface", "safari");
}

ServiceCall::~ServiceCall() {
  {
    // The flag changes under the lock, so the watcher cannot test it just before the change and
    // then sleep through the notification. The join must precede the unref, as the watcher may
    // still be cancelling.
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  over_.notify_one();
  watcher_.join();
  g_object_unref(cancellable_);
  if (body_) g_object_unref(body_);
  if (message_) g_object_unref(message_);
  g_object_unref(session_);
}

void ServiceCall::watch(std::chrono::milliseconds deadline) {
  std::unique_lock lock(mutex_);
  // False means the time ran out with the call unfinished; the predicate keeps a spurious wakeup
  // from counting as either outcome.
  if (!over_.wait_for(lock, deadline, [this] { return finished_; })) {
    g_cancellable_cancel(cancellable_);
  }
}

void ServiceCall::header(const char* name, const std::string& value) {
  if (!message_) return;
  soup_message_headers_replace(soup_message_get_request_headers(message_), name, value.c_str());
}

bool ServiceCall::send() {
  if (!message_) return false;
  GError* error = nullptr;
  body_ = soup_session_send(session_, message_, cancellable_, &error);
  if (error) {
    // The error text may name the server but never the token; it is not logged anyway.
    g_error_free(error);
    return false;
  }
  return body_ != nullptr;
}

int ServiceCall::status() const {
  return message_ ? static_cast<int>(soup_message_get_status(message_)) : 0;
}

// The limit must be above 0, because a read of zero bytes returns 0 and would pass for the end of
// the body.
ServiceCall::Read ServiceCall::read(std::string& piece, size_t limit) {
  piece.resize(limit);
  GError* error = nullptr;
  const gssize n = g_input_stream_read(body_, piece.data(), limit, cancellable_, &error);
  if (n < 0) {
    g_error_free(error);
    piece.clear();
    return Read::Failed;
  }
  piece.resize(static_cast<size_t>(n));
  return n == 0 ? Read::End : Read::Data;
}

}  // namespace tvn
