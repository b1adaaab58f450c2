// What the desktop calls the kinds of files we hand it.
#pragma once

#include <string>

namespace tvn {

// The MIME type of a Markdown file on this desktop: "text/markdown" when its MIME database
// knows it, else what it calls a ".md" file, else "text/plain". Read once.
const std::string& markdownMimeType();

}  // namespace tvn
