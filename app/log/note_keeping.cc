// Notes the store refused (a full disk, a file another program holds locked), kept over a
// quit: the field that was sent still holds the text while the program runs, but nothing
// holds it once the program ends, so the note itself is written to a file of its own and
// stored at the next start.
#include "base/diag.h"
#include "log/notes_log.h"
#include "model/app_model.h"
#include "model/kept_over_quit.h"
#include "model/l10n.h"

namespace tvn {
namespace {

constexpr std::string_view kKind = "unsaved-notes";

}  // namespace

std::vector<std::filesystem::path> NotesLog::keptFiles(const std::filesystem::path& storeFile) {
  return tvn::keptFiles(storeFile, kKind);
}

bool NotesLog::keepForNextLaunch(const std::filesystem::path& storeFile) {
  if (refused_.empty() && carried_.empty()) return true;
  Json kept = Json::array();
  auto add = [&](const NewNote& note) {
    Json entry = {{"body", note.body}, {"decision", note.decision}, {"at", note.at}};
    if (note.line) entry["line"] = *note.line;
    kept.push_back(std::move(entry));
  };
  for (const auto& note : carried_) add(note);
  for (const auto& [field, note] : refused_) add(note);
  if (keepOverQuit(storeFile, kKind, Json{{"notes", kept}})) return true;
  diag("quit: " + std::to_string(kept.size()) + " unsaved notes could be written nowhere");
  return false;
}

bool NotesLog::restore(const std::filesystem::path& storeFile) {
  const bool found = takeKept(storeFile, kKind, [&](const Json& kept) {
    auto list = kept.find("notes");
    if (list == kept.end() || !list->is_array()) return;
    for (const auto& entry : *list) {
      auto body = entry.find("body");
      auto at = entry.find("at");
      if (!entry.is_object() || body == entry.end() || !body->is_string() || at == entry.end() ||
          !at->is_number_integer())
        continue;
      NewNote note{normalised(body->get<std::string>()), false, std::nullopt,
                   at->get<std::int64_t>()};
      if (note.body.empty()) continue;
      if (auto decision = entry.find("decision"); decision != entry.end() && decision->is_boolean())
        note.decision = decision->get<bool>();
      if (auto line = entry.find("line"); line != entry.end() && line->is_string())
        note.line = line->get<std::string>();
      if (!store(note)) carried_.push_back(std::move(note));
    }
  });
  if (!found) return false;
  if (carried_.empty())
    app_.say(t("app.store.restored"));
  else
    diag("start: the store refused " + std::to_string(carried_.size()) +
         " notes kept over the last quit; they are kept for the next");
  return true;
}

}  // namespace tvn
