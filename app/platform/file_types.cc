/*
 * Asks GIO for the Markdown type, first among the registered types, then by a guess from a file
 * name.
 */
#include "platform/file_types.h"

#include <gio/gio.h>

namespace tvn {

const std::string& markdownMimeType() {
  static const std::string type = [] {
    std::string found = "text/plain";
    GList* known = g_content_types_get_registered();
    bool markdown = false;
    for (GList* it = known; it; it = it->next)
      markdown = markdown || g_strcmp0(static_cast<const char*>(it->data), "text/markdown") == 0;
    g_list_free_full(known, g_free);
    if (markdown) return std::string("text/markdown");
    gchar* guessed = g_content_type_guess("draft.md", nullptr, 0, nullptr);
    if (guessed && !g_content_type_is_unknown(guessed)) {
      gchar* mime = g_content_type_get_mime_type(guessed);
      // A null result leaves "text/plain" in place; found takes its own copy, so mime can be freed
      // right after.
      if (mime) found = mime;
      g_free(mime);
    }
    g_free(guessed);
    return found;
  }();
  return type;
}

}  // namespace tvn
