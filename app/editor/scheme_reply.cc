/*
 * Ends a WebKit scheme request with either bytes already in memory or an error; each function
 * finishes the request it is given, so a caller uses one of them, once per request.
 */
#include "editor/scheme_reply.h"

#include <string>

#include <libsoup/soup.h>

#include "base/gobject_ptr.h"

namespace tvn {

void replyWhole(WebKitURISchemeRequest* request, unsigned status, const char* contentType,
                GBytes* body, bool withLength) {
  // The stream takes its own reference to the bytes, so the caller still owns `body`.
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  auto size = static_cast<gint64>(g_bytes_get_size(body));
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  // WebKit reports 200 for any response without a reason phrase, so one is always given.
  const char* phrase = soup_status_get_phrase(status);
  webkit_uri_scheme_response_set_status(response.get(), status, phrase ? phrase : "");
  webkit_uri_scheme_response_set_content_type(response.get(), contentType);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", contentType);
  // WebKit has the size from the response either way; this only decides whether the headers state
  // it too, as "5" for a five-byte body.
  if (withLength) {
    soup_message_headers_append(headers, "Content-Length", std::to_string(size).c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes it
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void replyNotFound(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(
      WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, "File does not exist");
  // WebKit keeps its own copy of the error, so ours is freed here.
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

}  // namespace tvn
