// Answers to "tvn-app" requests: a whole body in one piece, or the file-does-not-exist
// failure. Shared by the bundle files and the proxy's local answers.
#pragma once

#include <optional>
#include <string_view>

#include <webkit/webkit.h>

namespace tvn {

// Answers with `status`, "Content-Type" and the body; "Content-Length" too when asked.
void replyWhole(WebKitURISchemeRequest* request, unsigned status, const char* contentType,
                GBytes* body, bool withLength);

// Fails the request as a missing file, telling the page nothing more.
void replyNotFound(WebKitURISchemeRequest* request);

}  // namespace tvn
