// What the command palette lists and does, without the widgets: one query finds drafts (the
// store's search, or the newest drafts for an empty query) and filters the palette's
// commands by their titles, in one combined list, drafts first. The view keeps the query and
// the selected position; everything it shows and runs is computed here afresh each time.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/command_table.h"
#include "store/rows.h"

namespace tvn {

class AppModel;

// One command row of the palette.
struct PaletteCommand {
  std::string id;
  std::string title;  // the command's title now
  std::string icon;   // a freedesktop icon name
  std::string hint;   // the shortcut text; empty without one
  bool operator==(const PaletteCommand&) const = default;
};

namespace Palette {

// How many drafts the palette lists: found ones for a query, the newest without one.
inline constexpr std::int64_t kFoundLimit = 8;
inline constexpr std::size_t kRecentLimit = 6;

// The query without spaces and tabs at either end (line breaks stay).
std::string trimmed(std::string_view query);

// The commands of `ids` (the palette's list, in its order) that the table defines and that
// can run now, keeping those whose title, lower-cased, contains the trimmed and lower-cased
// query; all of them for an empty query. Ids and shortcut texts are not searched.
std::vector<PaletteCommand> commands(const std::vector<std::string>& ids, const CommandTable& table,
                                     const std::function<bool(std::string_view id)>& canRun,
                                     const std::function<std::string(const Cmd&)>& title,
                                     std::string_view query);

// The same over the process's command table with the model's titles and availability.
std::vector<PaletteCommand> commands(const AppModel& model, std::string_view query);

// The drafts: the store's search with the trimmed query, at most kFoundLimit; for an empty
// query the first kRecentLimit live drafts, newest first, without snippets.
std::vector<SearchHit> hits(AppModel& model, std::string_view query);

// The selection after the down or up arrow in a list of `count` rows.
std::size_t down(std::size_t index, std::size_t count);
std::size_t up(std::size_t index);

// A snippet cut at its first U+0002 and the first U+0003 after it: the text before, the
// marked text and the rest. `marked` is false, and all of it is in `before`, without a
// U+0002.
struct Snippet {
  std::string before;
  std::string mark;
  std::string after;
  bool marked = false;
  bool operator==(const Snippet&) const = default;
};
Snippet split(std::string_view snippet);

// Hides the palette and, on a draft, gives the keyboard back to the editor.
void close(AppModel& model);

// Closes the palette, then opens the draft or runs the command at `position` of the
// combined list for `query`, both computed now. A position past the end only closes.
void run(AppModel& model, std::string_view query, std::size_t position);
// The same with the drafts `found` for the query already in hand.
void run(AppModel& model, const std::vector<SearchHit>& found, std::string_view query,
         std::size_t position);

}  // namespace Palette
}  // namespace tvn
