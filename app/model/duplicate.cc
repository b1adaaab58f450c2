// Drafts and files that only the editor page can fill: a copy of the open draft, a new draft
// from a template, and the Markdown file of a draft dragged out of the window; and the drag
// types and bookkeeping of rows dragged inside the window.
#include <gio/gio.h>

#include <algorithm>

#include "model/app_model.h"
#include "model/record_json.h"

namespace tvn {
namespace {

std::string textOf(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool hasText(const std::optional<Json>& reply, const char* key) {
  if (!reply || !reply->is_object()) return false;
  auto it = reply->find(key);
  return it != reply->end() && it->is_string();
}

}  // namespace

void AppModel::dragStarted(const SideGroup& from) {
  dragFrom = from;
  dragging = true;
  ++dragStarts;
}

const std::string& AppModel::markdownType() {
  static const std::string type = [] {
    // The desktop's Markdown type when its MIME database knows one, else what it calls a
    // ".md" file, else plain text.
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
      if (mime) found = mime;
      g_free(mime);
    }
    g_free(guessed);
    return found;
  }();
  return type;
}

Task<std::optional<std::filesystem::path>> AppModel::markdownFile(std::string uid) {
  auto record = store->record(uid);
  if (!record || !editor) co_return std::nullopt;
  Json args{{"d", recordJson(*record)}};
  auto reply = co_await editor->call("window.tvnMac.markdownFor(d)", std::move(args));
  if (!hasText(reply, "text")) co_return std::nullopt;
  std::string fallback;
  for (const auto& d : docs()) {
    if (d.uid == uid) fallback = d.firstSentence();
  }
  co_return dragFiles.write(fileBase(textOf(*reply, "title"), fallback),
                            (*reply)["text"].get<std::string>());
}

}  // namespace tvn
