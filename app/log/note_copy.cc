// Notes leaving the log: one note as plain text on the clipboard, and several notes gathered
// into a new draft in the editor page's document form. Neither changes the notes.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "log/notes_log.h"
#include "model/app_model.h"
#include "model/l10n.h"

namespace tvn {
namespace {

// Splits at every occurrence of `separator`.
std::vector<std::string> split(const std::string& text, std::string_view separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    size_t at = text.find(separator, start);
    if (at == std::string::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
}

// A paragraph node: its lines as text nodes with hard breaks between them.
nlohmann::json paragraphNode(const std::string& paragraph) {
  nlohmann::json inline_ = nlohmann::json::array();
  bool first = true;
  for (const auto& line : split(paragraph, "\n")) {
    if (!first) inline_.push_back({{"type", "hardBreak"}});
    first = false;
    if (!line.empty()) inline_.push_back({{"type", "text"}, {"text", line}});
  }
  return {{"type", "paragraph"}, {"content", std::move(inline_)}};
}

}  // namespace

void NotesLog::copyNote(const std::string& uid) {
  const NoteRow* note = loaded(uid);
  if (!note) return;
  if (auto* port = app_.commands.commandsPort)
    port->setClipboard({std::nullopt, std::nullopt, plainText(note->body)});
  app_.say(t("log.copied"));
}

void NotesLog::gatherNotes(const std::vector<std::string>& uids) {
  std::vector<const NoteRow*> chosen;
  for (const auto& note : notes())
    if (std::find(uids.begin(), uids.end(), note.uid) != uids.end()) chosen.push_back(&note);
  std::stable_sort(chosen.begin(), chosen.end(),
                   [](const NoteRow* a, const NoteRow* b) { return a->at < b->at; });

  std::vector<std::string> paragraphs;
  for (const NoteRow* note : chosen) {
    for (const auto& piece : split(plainText(note->body), "\n\n")) {
      std::string kept = trimmedText(piece);
      if (!kept.empty()) paragraphs.push_back(std::move(kept));
    }
  }
  if (paragraphs.empty()) return;

  nlohmann::json content = nlohmann::json::array();
  for (const auto& paragraph : paragraphs) content.push_back(paragraphNode(paragraph));
  std::string json;
  try {
    json = nlohmann::json{{"type", "doc"}, {"content", std::move(content)}}.dump();
  } catch (const nlohmann::json::exception&) {
    return;  // text that is not UTF-8 cannot be written as JSON
  }
  std::string plain;
  for (const auto& paragraph : paragraphs) plain += (plain.empty() ? "" : "\n\n") + paragraph;

  const std::string draft = Store::newUid();
  if (!app_.store->createDoc(draft, "", json, plain, NotesLog::wordCount(plain), std::nullopt))
    return;
  app_.library.reloadList();
  app_.navigation.open(draft);
}

}  // namespace tvn
