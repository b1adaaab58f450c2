#include "fixture_library.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "store/store.h"

namespace tvn::shots {
namespace {

struct Draft {
  const char* title;
  std::vector<const char*> paragraphs;
  const char* folder = nullptr;  // the folder's name, when filed
  bool pinned = false;
  bool archived = false;
};

// The first draft is the one open in the editor: it shows headings, a list and a quote.
const std::vector<Draft>& drafts() {
  static const std::vector<Draft> list = {
      {"Notes on the harbour piece",
       {"The harbour wakes before the town does. By five the first boats are already "
        "slipping their moorings, and the gulls have found the fish market.",
        "<h2>What the piece needs</h2>",
        "<ul><li>One voice from the night shift</li><li>The price of diesel, then and "
        "now</li><li>A closing image that is not a sunset</li></ul>",
        "<blockquote>\"You learn the tide before you learn to read,\" said the harbour "
        "master, and did not smile.</blockquote>",
        "Draft the opening again tomorrow, shorter, and send it to Maren by Friday."},
       "Articles",
       true},
      {"Letter to the allotment committee",
       {"Dear committee members, I am writing about the water butts on the north side.",
        "Three of them have leaked since March, and the plots beside them flood after every "
        "storm."}},
      {"Chapter 4: The crossing",
       {"They left at dawn with the wind behind them and no map worth the name.",
        "Ilse counted the islands as they passed, because counting was something to do "
        "with her hands empty."},
       "Novel"},
      {"Chapter 3: Salt",
       {"The salt pans were white as paper and hurt to look at.",
        "Nobody spoke of the storehouse fire, though everybody walked around its ashes."},
       "Novel"},
      {"Interview questions for Dr Okafor",
       {"How did the survey change after the first winter?",
        "What would you measure if the budget were twice as large?"},
       "Articles"},
      {"Weekly review",
       {"Finished: the grant report, two chapters of edits, the talk outline.",
        "Next: book the venue, answer the printer, start the harbour piece."}},
      {"Talk outline: writing in public",
       {"Open with the notebook story. Then three habits, each with one example.",
        "End on the question from the audience in Leeds."}},
      {"Recipe: lentil soup for twelve",
       {"Two kilos of red lentils, four onions, a whole head of garlic, cumin.",
        "Cook slowly; add the lemon only at the end."}},
      {"Review of \"The Quiet Year\"",
       {"A novel that trusts its reader, and sometimes trusts too much.",
        "The middle section drifts, but the last forty pages are the best I have read this "
        "spring."}},
      {"Grant report, final",
       {"Over eighteen months the project recorded 214 interviews in nine villages.",
        "This report summarises what we learned and what we would do differently."},
       nullptr,
       false,
       true},
      {"Ideas for the newsletter",
       {"A column of readers' questions. A map of the walks. Photographs of old shop "
        "fronts."}},
      {"Packing list", {"Waterproofs, two notebooks, the good pen, chargers, the borrowed tent."}},
  };
  return list;
}

std::string htmlOf(const Draft& draft) {
  std::string html = "<h1>" + std::string(draft.title) + "</h1>";
  for (std::string_view paragraph : draft.paragraphs) {
    if (paragraph.starts_with('<'))
      html += paragraph;
    else
      html += "<p>" + std::string(paragraph) + "</p>";
  }
  return html;
}

// The plain text as the page reports it: the lines after the title, tags dropped.
std::string plainOf(const Draft& draft) {
  std::string plain;
  for (std::string_view paragraph : draft.paragraphs) {
    bool inTag = false;
    for (char c : paragraph) {
      if (c == '<') inTag = true;
      if (!inTag) plain += c;
      if (c == '>') inTag = false;
    }
    plain += '\n';
  }
  return plain;
}

// Sets when each draft was written, newest first, as seconds before now. A draft written
// "just now" would read "53 sec. ago" a minute later: these times read the same for the
// half hour after the start, so every picture of a run shows the same times.
void backdate(const std::filesystem::path& file, const std::vector<std::string>& newestFirst) {
  const double now = std::chrono::duration<double>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE docs SET created_at = ?1, updated_at = ?1 WHERE uid = ?2", -1,
                       &update, nullptr);
    for (size_t i = 0; update && i < newestFirst.size(); ++i) {
      // An hour and a quarter, then about seven hours more for each older draft.
      const double ago = 75 * 60 + static_cast<double>(i) * 7 * 3600;
      sqlite3_bind_double(update, 1, now - ago);
      sqlite3_bind_text(update, 2, newestFirst[i].c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(update);
      sqlite3_reset(update);
    }
    sqlite3_finalize(update);
  }
  sqlite3_close(db);
}

int64_t wordsOf(std::string_view text) {
  int64_t words = 0;
  bool inWord = false;
  for (char c : text) {
    bool space = c == ' ' || c == '\n';
    if (!space && !inWord) ++words;
    inWord = !space;
  }
  return words;
}

}  // namespace

std::string fillFixtureLibrary(const std::filesystem::path& file) {
  auto opened = std::make_unique<Store>(file);
  Store& store = *opened;
  // Clocks as the model makes them: milliseconds shifted left by 12 bits, rising.
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  int64_t clock = millis << 12;

  std::vector<std::pair<std::string, std::string>> folders;  // name, uid
  auto folderUid = [&](const std::string& name) {
    for (const auto& [known, uid] : folders)
      if (known == name) return uid;
    std::string uid = Store::newUid();
    store.writeFolder(uid, name, static_cast<int64_t>(folders.size()), false, false, ++clock);
    folders.emplace_back(name, uid);
    return uid;
  };

  // Older journal pages below the table's drafts, so that the drafts page has a long list.
  static const char* const kPlaces[] = {"the harbour",   "the library", "the night train",
                                        "the allotment", "the market",  "the old mill",
                                        "the ferry"};
  std::vector<std::string> journal;  // newest first
  for (int day = 28; day >= 1; --day) {
    const std::string title = "Journal, day " + std::to_string(day);
    const std::string plain = "A morning at " + std::string(kPlaces[day % 7]) +
                              ". Notes on the light, the people, and what was said.\n";
    nlohmann::json content = {{"type", "doc"},
                              {"html", "<h1>" + title + "</h1><p>" + plain + "</p>"}};
    journal.insert(journal.begin(), Store::newUid());
    store.createDoc(journal.front(), title, content.dump(), plain, wordsOf(plain) + wordsOf(title),
                    std::nullopt);
  }

  std::vector<std::string> newestFirst = journal;
  std::string first;
  // Created oldest first, so that the list's newest-first order is the table's order.
  const auto& list = drafts();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    const Draft& draft = *it;
    std::string uid = Store::newUid();
    std::string plain = plainOf(draft);
    nlohmann::json content = {{"type", "doc"}, {"html", htmlOf(draft)}};
    store.createDoc(uid, draft.title, content.dump(), plain, wordsOf(plain) + wordsOf(draft.title),
                    std::nullopt);
    if (draft.folder) store.setFolder(uid, folderUid(draft.folder), ++clock);
    if (draft.pinned) {
      store.setMeta(uid, "pinned", true, ++clock);
      store.setRank(uid, 1, ++clock);
    }
    if (draft.archived) store.setMeta(uid, "archived", true, ++clock);
    first = uid;
    newestFirst.insert(newestFirst.begin(), uid);
  }
  opened.reset();  // closed before its times are set beside it
  backdate(file, newestFirst);
  return first;
}

}  // namespace tvn::shots
