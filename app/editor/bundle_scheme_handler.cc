/*
 * Answers each page request by undoing the path's escapes once, then either passing it to the API
 * proxy or reading a file under the editor folder. The root is made canonical once, at
 * construction, and each file path is made canonical before the two are compared. A path that
 * fails to decode or to resolve gets the not-found reply. Files are read whole into memory on the
 * calling thread.
 */
#include "editor/bundle_scheme_handler.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <utility>

#include "base/diag.h"
#include "base/gobject_ptr.h"
#include "editor/api_proxy.h"
#include "editor/scheme_reply.h"

namespace tvn {
namespace {

constexpr std::string_view kApiPrefix = "/api/v1/";

std::string lower(std::string_view text) {
  std::string out(text);
  // Taken as unsigned char because tolower is undefined for negative values, which bytes above
  // 0x7F may be as plain char.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::optional<std::string> canonical(const std::string& path) {
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) return std::nullopt;
  return std::string(resolved);
}

// Compares whole segments, so "/a/../b" is caught while "/a..b" passes.
bool hasDotSegment(std::string_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    auto segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

BundleSchemeHandler::BundleSchemeHandler(const std::string& root, APIProxy& proxy)
    : root_(canonical(root).value_or("")), proxy_(proxy) {
  // Construction still succeeds; resolve() then refuses every path.
  if (root_.empty()) diag("editor folder is missing: " + root);
}

std::string BundleSchemeHandler::defaultRoot() {
  const char* fromEnv = std::getenv("TVN_RESOURCE_DIR");
  std::string resources = fromEnv && *fromEnv ? fromEnv : TVN_RESOURCE_DIR;
  return resources + "/editor";
}

const char* BundleSchemeHandler::contentType(std::string_view fileName) {
  static constexpr std::array<std::pair<std::string_view, const char*>, 8> types{{
      {"html", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"json", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
  }};
  auto slash = fileName.rfind('/');
  auto base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  // Searched in the last segment only: "/v1.2/readme" has no extension, despite the dot in its
  // folder.
  auto dot = base.rfind('.');
  if (dot != std::string_view::npos) {
    auto extension = lower(base.substr(dot + 1));
    for (const auto& [known, type] : types) {
      if (extension == known) return type;
    }
  }
  return "application/octet-stream";
}

std::optional<std::string> BundleSchemeHandler::decodedPath(std::string_view encoded) {
  auto folded = lower(encoded);
  // Checked before unescaping, since afterwards an escaped slash looks like a real separator.
  // Lower-casing lets "%2F" match too.
  for (std::string_view refused : {"%00", "%2f", "%5c"}) {
    if (folded.find(refused) != std::string::npos) return std::nullopt;
  }
  std::string text(encoded);
  char* raw = g_uri_unescape_string(text.c_str(), nullptr);
  if (!raw) return std::nullopt;  // a broken escape
  std::string decoded(raw);
  g_free(raw);
  if (decoded.find('\0') != std::string::npos || hasDotSegment(decoded)) return std::nullopt;
  return decoded;
}

std::optional<std::string> BundleSchemeHandler::resolve(const std::string& path) const {
  // With an empty root the prefix test below would be against "/" and accept any absolute path.
  if (root_.empty()) return std::nullopt;
  auto wanted = path.empty() || path == "/" ? std::string("/index.html") : path;
  if (wanted.front() != '/') wanted = "/" + wanted;
  // The real path decides: a symbolic link inside the folder that leads out is refused.
  auto real = canonical(root_ + wanted);
  // The added slash keeps out siblings: with root "/r/editor", "/r/editor2/x" does not match.
  if (!real || real->rfind(root_ + "/", 0) != 0) return std::nullopt;
  struct stat info {};
  if (stat(real->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return real;
}

void BundleSchemeHandler::start(WebKitURISchemeRequest* request) {
  const char* encoded = webkit_uri_scheme_request_get_path(request);
  auto path = decodedPath(encoded ? encoded : "");
  if (!path) return replyNotFound(request);

  // The choice is made on the decoded path, but the proxy gets the encoded one, to forward as the
  // page wrote it.
  if (path->rfind(kApiPrefix, 0) == 0) return proxy_.start(request, encoded);

  auto file = resolve(*path);
  gchar* bytes = nullptr;
  gsize size = 0;
  if (!file || !g_file_get_contents(file->c_str(), &bytes, &size, nullptr)) {
    return replyNotFound(request);
  }
  // Takes over the buffer, so only the GBytes reference is released below.
  GBytes* body = g_bytes_new_take(bytes, size);
  // The type follows the requested name, not the target of a link.
  replyWhole(request, 200, contentType(path->empty() || *path == "/" ? "index.html" : *path), body,
             true);
  g_bytes_unref(body);
}

}  // namespace tvn
