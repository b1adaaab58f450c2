// Serves the "tvn-app" scheme: the editor page's files from the resources' editor folder,
// and hands requests under "/api/v1/" to the API proxy. Nothing outside the editor folder is
// ever answered, whatever the path, its encoding or the symbolic links inside the folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <webkit/webkit.h>

namespace tvn {

class APIProxy;

class BundleSchemeHandler {
 public:
  // `root`: the editor folder; it must exist for anything to be served.
  BundleSchemeHandler(const std::string& root, APIProxy& proxy);

  void start(WebKitURISchemeRequest* request);

  // The editor folder of the resources: $TVN_RESOURCE_DIR when set, else the build's.
  static std::string defaultRoot();

  // "Content-Type" by the file name's extension, compared without case.
  static const char* contentType(std::string_view fileName);

  // The request path with its escapes undone, or nothing when it carries an escaped NUL,
  // "/" or "\", a broken escape, or a "." or ".." segment.
  static std::optional<std::string> decodedPath(std::string_view encoded);

  // The real path of the regular file that a decoded request path names inside the root,
  // or nothing.
  std::optional<std::string> resolve(const std::string& path) const;

 private:
  std::string root_;  // canonical; empty when the folder is missing
  APIProxy& proxy_;
};

}  // namespace tvn
