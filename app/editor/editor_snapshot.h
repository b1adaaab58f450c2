// A PNG picture of the editor's web view, for the launch snapshot.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <webkit/webkit.h>

namespace tvn::EditorSnapshot {

// `done` gets the PNG bytes and the picture's size in logical pixels, or nothing when
// WebKit gives no picture.
void take(WebKitWebView* view,
          std::function<void(std::optional<std::string> png, double width, double height)> done);

}  // namespace tvn::EditorSnapshot
