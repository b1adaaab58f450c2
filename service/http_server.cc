// Request plumbing of the stand-in service on top of libsoup's SoupServer.
#include "http_server.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "json_read.h"

namespace tvn {

namespace {

// Carries each request from libsoup to a ServiceState handler and its reply back to the client.
// handle copies the message into a Request, lets control answer test paths, and otherwise applies
// a matching forced failure before dispatch picks the route, checks the token and parses the body.
// send writes a plain reply at once and hands a delayed or streamed one to a Stream, which lives
// on main loop timers until its message finishes. The request log and the failure list are shared
// between ordinary requests, which fill or use them, and control, which reads, adds or clears.
std::vector<std::string> segments(const std::string& path) {
  std::vector<std::string> out;
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The length test keeps a bare "{}" a literal piece.
bool isPlaceholder(const std::string& piece) {
  return piece.size() > 2 && piece[0] == '{';
}

// At most 18 digits, so the largest id, 999999999999999999, still fits a signed 64-bit integer.
bool validId(const std::string& text) {
  return !text.empty() && text.size() <= 18 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string lower(std::string text) {
  // tolower is undefined for negative values, which a plain char above 127 can be, hence the cast
  // to unsigned char first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// One streamed answer in progress: the pieces still to send and the timer that sends the
// next. It owns a reference to the message and ends itself when the message finishes.
struct Stream {
  SoupServerMessage* msg;
  std::vector<std::string> pieces;
  size_t next = 0;
  int delayMs = 0;
  bool repeatLast = false;
  // Zero when no timer is pending, which finished relies on to avoid removing a source that has
  // already gone.
  guint timer = 0;
  gulong finishedHandler = 0;

  // The message stays paused until the first timer appends something. The extra reference keeps it
  // alive for the timers, and finished gives that reference back. The list of pieces must not be
  // empty, because sendNext takes one without checking.
  static void start(SoupServerMessage* msg, std::vector<std::string> pieces, int firstDelayMs,
                    int delayMs, bool repeatLast) {
    auto* stream = new Stream{msg, std::move(pieces), 0, delayMs, repeatLast};
    g_object_ref(msg);
    stream->finishedHandler =
        g_signal_connect_swapped(msg, "finished", G_CALLBACK(finished), stream);
    soup_server_message_pause(msg);
    stream->timer = g_timeout_add(static_cast<guint>(firstDelayMs), sendNext, stream);
  }

  static gboolean sendNext(gpointer data) {
    auto* stream = static_cast<Stream*>(data);
    SoupMessageBody* body = soup_server_message_get_response_body(stream->msg);
    const std::string& piece = stream->pieces[stream->next++];
    // The bytes are copied, so the body does not depend on the pieces, which go away with the
    // Stream.
    soup_message_body_append(body, SOUP_MEMORY_COPY, piece.data(), piece.size());
    // Stepping back keeps the index on the last piece, so it is sent again at each interval and
    // the body is never completed. With three pieces, next goes to 3 and back to 2; such a stream
    // ends only when the client leaves.
    if (stream->repeatLast && stream->next == stream->pieces.size()) --stream->next;
    const bool last = stream->next == stream->pieces.size();
    if (last) soup_message_body_complete(body);
    // The writer pauses the message by itself whenever it runs out of appended data.
    stream->timer = last ? 0 : g_timeout_add(static_cast<guint>(stream->delayMs), sendNext, stream);
    soup_server_message_unpause(stream->msg);
    return G_SOURCE_REMOVE;
  }

  // The answer was written to its end, or the client went away: stop and let go.
  static void finished(gpointer data) {
    auto* stream = static_cast<Stream*>(data);
    // A client that leaves between two pieces leaves a timer pending, which would otherwise fire
    // on the deleted stream.
    if (stream->timer) g_source_remove(stream->timer);
    g_signal_handler_disconnect(stream->msg, stream->finishedHandler);
    g_object_unref(stream->msg);
    delete stream;
  }
};

}  // namespace

std::string dumpJson(const nlohmann::json& value) {
  // Bytes that are not valid UTF-8 become the replacement character, where the default handler
  // would throw. The -1 keeps the text on one line.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

HttpServer::HttpServer(ServiceState& state) : state_(state) {
  using S = ServiceState;
  const Access open = Access::Open, token = Access::Token;
  // dispatch takes the first entry that fits both path and method, so an earlier one wins over a
  // later one. Open entries skip the token check. The test paths for the request log and forced
  // failures are absent here because control answers them itself.
  routes_ = {
      {"GET", "/app/auth", open, &S::authPage},
      {"POST", "/api/v1/devices/exchange", open, &S::exchange},
      {"GET", "/api/v1/devices", token, &S::listDevices},
      {"DELETE", "/api/v1/devices/{id}", token, &S::revokeDevice},
      {"GET", "/api/v1/me/usage", token, &S::usage},
      {"GET", "/api/v1/me/prefs", token, &S::getPrefs},
      {"PATCH", "/api/v1/me/prefs", token, &S::patchPrefs},
      {"POST", "/api/v1/me/feedback", token, &S::feedback},
      {"GET", "/api/v1/me/stats", token, &S::stats},
      {"PUT", "/api/v1/me/stats/zone", token, &S::putStatsZone},
      {"GET", "/api/v1/sync/changes", token, &S::changes},
      {"PATCH", "/api/v1/docs/{uid}/meta", token, &S::patchDocMeta},
      {"PATCH", "/api/v1/folders/{uid}", token, &S::patchFolder},
      {"PATCH", "/api/v1/log/{uid}", token, &S::patchNote},
      {"GET", "/api/v1/docs/{uid}", token, &S::getDoc},
      {"DELETE", "/api/v1/docs/{uid}", token, &S::deleteDoc},
      {"GET", "/api/v1/docs/{uid}/updates", token, &S::docUpdates},
      {"POST", "/api/v1/docs/{uid}/updates", token, &S::postDocUpdate},
      {"POST", "/api/v1/ai/edit", token, &S::aiEdit},
      {"POST", "/api/v1/ai/events/{id}", token, &S::aiOutcome},
      {"POST", "/_test/token", open, &S::testToken},
      {"POST", "/_test/seed", open, &S::testSeed},
      {"GET", "/_test/state", open, &S::testState},
      {"POST", "/_test/config", open, &S::testConfig},
      {"POST", "/_test/ai", open, &S::testAi},
      {"GET", "/updates/release.json", open, &S::releaseFeed},
      {"POST", "/_test/release", open, &S::testRelease},
  };
  server_ = soup_server_new("server-header", "tavrin-service", nullptr);
  // A null path makes this the handler for all paths. It keeps a bare pointer to this object,
  // which is why the class cannot be copied.
  soup_server_add_handler(server_, nullptr, onRequest, this, nullptr);
}

HttpServer::~HttpServer() {
  // Closes the listening sockets before the reference is dropped.
  soup_server_disconnect(server_);
  g_object_unref(server_);
}

int HttpServer::listen(int port, std::string& error) {
  GError* failure = nullptr;
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, static_cast<guint16>(port));
  g_object_unref(loopback);
  const bool ok = soup_server_listen(server_, address, SoupServerListenOptions(0), &failure);
  g_object_unref(address);
  if (!ok) {
    error = failure->message;
    g_error_free(failure);
    return -1;
  }
  GSList* uris = soup_server_get_uris(server_);
  // The port is read back from the server because with port 0 the system chooses it.
  int bound = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : -1;
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return bound;
}

void HttpServer::onRequest(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*,
                           gpointer self) {
  static_cast<HttpServer*>(self)->handle(msg);
}

void HttpServer::handle(SoupServerMessage* msg) {
  Request request;
  request.method = soup_server_message_get_method(msg);
  GUri* uri = soup_server_message_get_uri(msg);
  request.path = g_uri_get_path(uri);
  if (const char* query = g_uri_get_query(uri)) {
    request.rawQuery = query;
    // A query that cannot be parsed leaves the parameters empty, though rawQuery still holds its
    // text.
    if (GHashTable* params = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr)) {
      GHashTableIter it;
      gpointer key, value;
      g_hash_table_iter_init(&it, params);
      while (g_hash_table_iter_next(&it, &key, &value)) {
        request.query[static_cast<const char*>(key)] = static_cast<const char*>(value);
      }
      g_hash_table_unref(params);
    }
  }
  soup_message_headers_foreach(
      soup_server_message_get_request_headers(msg),
      [](const char* name, const char* value, gpointer data) {
        // Names are stored in lower case since HTTP header names ignore case, and lookups such as
        // "authorization" depend on it. If a header repeats, the last value stays.
        static_cast<Request*>(data)->headers[lower(name)] = value;
      },
      &request);
  SoupMessageBody* body = soup_server_message_get_request_body(msg);
  // Copied by length, so zero bytes inside the body survive.
  if (body && body->data) request.body.assign(body->data, static_cast<size_t>(body->length));

  // Test control comes first: these requests are not logged and cannot use up a forced failure
  // meant for the code under test.
  if (request.path.starts_with("/_test/")) {
    Reply reply = control(request);
    if (request.method != "GET") state_.persist();
    send(msg, std::move(reply));
    return;
  }
  nlohmann::json entry = {{"method", request.method},
                          {"path", request.path},
                          {"query", request.rawQuery},
                          {"body", request.body},
                          {"headers", request.headers}};
  // The pointer leads into failures_, so nothing may add to or clear that list while it is in use.
  // Only control does so, and it has returned above.
  if (const Failure* failure = takeFailure(request)) {
    if (failure->drop) {
      // A dropped request is never dispatched, so it changes no state; status 0 in the log marks
      // that no answer was sent.
      entry["status"] = 0;
      log_.push_back(entry);
      // Stealing hands the connection over to this code, which must therefore both close and
      // release it.
      GIOStream* connection = soup_server_message_steal_connection(msg);
      g_io_stream_close(connection, nullptr, nullptr);
      g_object_unref(connection);
      return;
    }
    Reply reply;
    if (failure->answer) {
      reply = Reply{failure->status, failure->body, failure->type, failure->text};
      reply.headers = failure->headers;
    } else {
      reply = dispatch(request);
      state_.persist();
    }
    // The longer delay wins; the two are not added. A reply due after 200 ms with a stall of 1000
    // ms goes out after 1000 ms.
    reply.delayMs = std::max(reply.delayMs, failure->stallMs);
    // Padding needs a JSON object to add a member to, so raw text, arrays and null pass unchanged.
    if (failure->padBytes > 0 && reply.contentType.empty() && reply.body.is_object())
      reply.body["_pad"] = std::string(static_cast<size_t>(failure->padBytes), 'x');
    entry["status"] = reply.status;
    log_.push_back(entry);
    send(msg, std::move(reply));
    return;
  }
  Reply reply = request.path == "/api/v1/echo" ? echo(request) : dispatch(request);
  if (request.method != "GET") state_.persist();
  entry["status"] = reply.status;
  log_.push_back(entry);
  send(msg, std::move(reply));
}

Reply HttpServer::dispatch(Request& request) {
  const std::vector<std::string> pieces = segments(request.path);
  const Route* found = nullptr;
  // Tells a wrong method from a wrong path: PUT on /api/v1/me/prefs gives 405, while an unknown
  // path gives 404.
  bool pathKnown = false;
  for (const Route& route : routes_) {
    const std::vector<std::string> pattern = segments(route.pattern);
    if (pattern.size() != pieces.size()) continue;
    bool match = true;
    for (size_t i = 0; match && i < pattern.size(); ++i) {
      // An empty piece never fills a placeholder, so /api/v1/docs/ with nothing after the slash
      // matches no route.
      match = isPlaceholder(pattern[i]) ? !pieces[i].empty() : pattern[i] == pieces[i];
    }
    if (!match) continue;
    pathKnown = true;
    if (request.method != route.method) continue;
    found = &route;
    request.captures.clear();
    for (size_t i = 0; i < pattern.size(); ++i) {
      // Ids are checked before the token, so a malformed one gets 404 even from a caller who is
      // not signed in.
      if (pattern[i] == "{uid}" && !validUid(pieces[i]))
        return errorReply(404, "not_found", "Bad uid");
      if (pattern[i] == "{id}" && !validId(pieces[i]))
        return errorReply(404, "not_found", "Bad id");
      // Captures keep the order of the pattern; handlers such as getDoc read the uid as
      // captures.at(0).
      if (isPlaceholder(pattern[i])) request.captures.push_back(pieces[i]);
    }
    break;
  }
  if (!found) {
    return pathKnown ? errorReply(405, "method_not_allowed", "Method not allowed")
                     : errorReply(404, "not_found", "No such path");
  }

  Call call{request};
  if (found->access == Access::Token) {
    const std::string authorization = request.header("authorization");
    const std::string bearer =
        authorization.starts_with("Bearer ") ? authorization.substr(7) : std::string();
    // Runs before the handler because handlers such as getDoc dereference call.account unchecked.
    // A header without the exact "Bearer " beginning is passed on as an empty token.
    if (!state_.authenticate(bearer, call)) return errorReply(401, "unauthenticated", "Sign in");
  }
  // An empty body is not parsed, so a request without one is not refused as bad JSON. The false
  // argument makes the parser return a discarded value instead of throwing.
  if (!request.body.empty()) {
    call.body = nlohmann::json::parse(request.body, nullptr, false);
    if (call.body.is_discarded()) return errorReply(400, "bad_json", "The body is not JSON");
  }
  return (state_.*(found->handler))(call);
}

Reply HttpServer::control(Request& request) {
  if (request.path == "/_test/requests") {
    // Clearing happens first, so the answer to DELETE shows an empty log.
    if (request.method == "DELETE") log_ = nlohmann::json::array();
    return {200, {{"requests", log_}}};
  }
  if (request.path == "/_test/fail" && request.method == "DELETE") {
    failures_.clear();
    return okReply();
  }
  if (request.path == "/_test/fail" && request.method == "POST") {
    nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    // Text that is not JSON yields no path either, so it ends in the same 400.
    auto path = textMember(body, "path");
    if (!path) return errorReply(400, "invalid", "\"path\" is needed");
    Failure failure;
    failure.method = textMember(body, "method").value_or("");
    failure.path = *path;
    failure.status = static_cast<int>(intMember(body, "status").value_or(500));
    failure.count = static_cast<int>(intMember(body, "count").value_or(1));
    failure.skip =
        static_cast<int>(std::clamp<int64_t>(intMember(body, "skip").value_or(0), 0, 100000));
    failure.stallMs =
        static_cast<int>(std::clamp<int64_t>(intMember(body, "stall_ms").value_or(0), 0, 600000));
    // A stall or a padding without a status serves the request as usual, only late or long.
    // A stalled answer goes out in chunks, without a length ahead.
    failure.padBytes = std::clamp<int64_t>(intMember(body, "pad_bytes").value_or(0), 0, 1 << 30);
    // With only "stall_ms" the real handler runs and its reply is late; adding "status" 503 sends
    // a late 503 without running it. With neither a stall nor padding the failure answers by
    // itself, with 500 by default.
    failure.answer = body.contains("status") || body.contains("text") ||
                     (failure.stallMs == 0 && failure.padBytes == 0);
    failure.drop = boolMember(body, "drop").value_or(false);
    failure.text = textMember(body, "text").value_or("");
    // An empty type makes send use the JSON body, so raw text gets text/plain unless the caller
    // names a type.
    failure.type = textMember(body, "type").value_or(failure.text.empty() ? "" : "text/plain");
    failure.body = errorReply(failure.status, textMember(body, "code").value_or("forced"),
                              textMember(body, "message").value_or("Forced failure"))
                       .body;
    if (body.contains("headers") && body["headers"].is_object()) {
      for (const auto& [name, value] : body["headers"].items()) {
        if (value.is_string()) failure.headers.emplace_back(name, value.get<std::string>());
      }
    }
    failures_.push_back(std::move(failure));
    return okReply();
  }
  return dispatch(request);
}

// Looks through the failures in the order they were added and uses up one count of the first that
// applies. Spent entries stay in the list and are passed over until it is cleared.
const HttpServer::Failure* HttpServer::takeFailure(const Request& request) {
  for (Failure& failure : failures_) {
    if (failure.count <= 0) continue;
    if (!failure.method.empty() && failure.method != request.method) continue;
    const bool prefix = failure.path.ends_with('*');
    const std::string stem =
        prefix ? failure.path.substr(0, failure.path.size() - 1) : failure.path;
    if (prefix ? !request.path.starts_with(stem) : request.path != stem) continue;
    // With skip 2 and count 1, two matching requests pass and the third fails. A skipped entry
    // does not end the search, so a later one may still catch the same request.
    if (failure.skip > 0) {
      --failure.skip;
      continue;
    }
    --failure.count;
    return &failure;
  }
  return nullptr;
}

Reply HttpServer::echo(const Request& request) const {
  Reply reply;
  reply.body = {{"method", request.method},
                {"path", request.path},
                {"query", request.rawQuery},
                {"body", request.body},
                {"authorization", request.header("authorization")},
                {"content_type", request.header("content-type")},
                {"accept", request.header("accept")}};
  if (request.hasParam("status")) {
    try {
      // Numbers outside the range move to its nearest end, so 999 becomes 599; text that is not a
      // number throws and gives 400.
      reply.status = std::clamp(std::stoi(request.param("status")), 100, 599);
    } catch (const std::exception&) {
      reply.status = 400;
    }
  }
  if (request.hasParam("type")) {
    reply.contentType = request.param("type");
    // Once a content type is set, send writes text instead of body, so the JSON has to be copied
    // there.
    reply.text = dumpJson(reply.body);
  }
  // A header besides the content type, for tests of proxies that pass on only that one.
  reply.headers.emplace_back("X-Tvn-Echo", "1");
  if (auto delay = request.intParam("delay_ms", 0); delay && *delay > 0) {
    reply.delayMs = static_cast<int>(std::min<int64_t>(*delay, 600000));
  }
  return reply;
}

void HttpServer::send(SoupServerMessage* msg, Reply reply) {
  soup_server_message_set_status(msg, static_cast<guint>(reply.status), nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  for (const auto& [name, value] : reply.headers) {
    soup_message_headers_replace(headers, name.c_str(), value.c_str());
  }
  const std::string text = reply.contentType.empty() ? dumpJson(reply.body) : reply.text;
  const std::string type = reply.contentType.empty() ? "application/json" : reply.contentType;
  // The usual case: the whole body is known and goes out with its length.
  if (reply.stream.empty() && reply.delayMs <= 0) {
    soup_server_message_set_response(msg, type.c_str(), SOUP_MEMORY_COPY, text.data(), text.size());
    return;
  }
  // Streamed or held back: written in pieces with chunked encoding as time passes.
  soup_message_headers_set_content_type(headers, type.c_str(), nullptr);
  soup_message_headers_replace(headers, "Cache-Control", "no-cache");
  soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
  // A delayed reply becomes a stream of one piece, which also meets Stream's need for at least
  // one.
  if (reply.stream.empty()) reply.stream.push_back(text);
  // delayMs is the wait before the first piece. Between pieces the reply's own delay applies, and
  // a negative one means the service-wide setting.
  Stream::start(msg, std::move(reply.stream), reply.delayMs,
                reply.pieceDelayMs >= 0 ? reply.pieceDelayMs : state_.chunkDelayMs(),
                reply.repeatLast);
}

}  // namespace tvn
