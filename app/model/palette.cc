/*
 * Turns the palette's query into rows and acts on the row picked. Positions count through the
 * drafts of hits() first and then through commands(), so a view that showed them in another order
 * would run the wrong row. run() works out the commands again and takes the drafts from its caller
 * or from hits(). Nothing is kept here between calls; the state is the model's.
 */
#include "model/palette.h"

#include <glib.h>

#include <algorithm>

#include "model/app_model.h"

namespace tvn {
namespace {

// The icon of a command the table names none for.
constexpr const char* kCommandIcon = "system-run-symbolic";

// Query and titles both pass through here, so case is ignored beyond ASCII too. GLib expects UTF-8
// and returns a new buffer, which is freed here.
std::string lower(std::string_view text) {
  gchar* folded = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
  std::string out = folded ? folded : "";
  g_free(folded);
  return out;
}

}  // namespace

namespace Palette {

std::string trimmed(std::string_view query) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!query.empty() && blank(query.front())) query.remove_prefix(1);
  while (!query.empty() && blank(query.back())) query.remove_suffix(1);
  return std::string(query);
}

std::vector<PaletteCommand> commands(const std::vector<std::string>& ids, const CommandTable& table,
                                     const std::function<bool(std::string_view id)>& canRun,
                                     const std::function<std::string(const Cmd&)>& title,
                                     std::string_view query) {
  const std::string wanted = lower(trimmed(query));
  std::vector<PaletteCommand> out;
  for (const auto& id : ids) {
    const Cmd* cmd = table.byId(id);
    if (!cmd || !canRun(id)) continue;
    PaletteCommand command{id, title(*cmd), "", cmd->keysDisplay()};
    // The query must appear as one run of text: "new dr" finds "New draft", "draft new" does not.
    if (!wanted.empty() && lower(command.title).find(wanted) == std::string::npos) continue;
    auto icon = CommandTable::icon(id);
    command.icon = icon ? std::string(*icon) : kCommandIcon;
    out.push_back(std::move(command));
  }
  return out;
}

std::vector<PaletteCommand> commands(const AppModel& model, std::string_view query) {
  const auto& table = CommandTable::shared();
  return commands(
      model.commands.offeredOf(table.surfaces().palette), table,
      [&model](std::string_view id) { return model.commands.canRun(id); },
      [&model](const Cmd& cmd) { return model.commands.title(cmd); }, query);
}

// A query of blanks alone counts as empty. With real text but no store the answer is no drafts,
// not the newest ones.
std::vector<SearchHit> hits(AppModel& model, std::string_view query) {
  const std::string q = trimmed(query);
  if (!q.empty())
    return model.store ? model.store->search(q, kFoundLimit) : std::vector<SearchHit>{};
  // The newest live drafts, read off the list in order: never a copy of the whole library.
  std::vector<SearchHit> out;
  for (const auto& row : model.library.docs()) {
    if (out.size() == kRecentLimit) break;
    // Deleted drafts are passed over without using up the limit.
    if (!row.deletedAt) out.push_back({row, ""});
  }
  return out;
}

// Stops at the last row instead of wrapping: with 3 rows, 0, 1, 2, 2. An empty list gives 0.
std::size_t down(std::size_t index, std::size_t count) {
  const std::size_t last = count > 0 ? count - 1 : 0;
  return std::min(index + 1, last);
}

std::size_t up(std::size_t index) {
  return index > 0 ? index - 1 : 0;
}

Snippet split(std::string_view snippet) {
  const auto open = snippet.find('\x02');
  if (open == std::string_view::npos) return {std::string(snippet), "", "", false};
  Snippet out;
  out.marked = true;
  out.before = std::string(snippet.substr(0, open));
  std::string_view rest = snippet.substr(open + 1);
  const auto shut = rest.find('\x03');
  // Without a closing U+0003 the mark takes all the rest and after stays empty.
  out.mark = std::string(rest.substr(0, shut));
  if (shut != std::string_view::npos) out.after = std::string(rest.substr(shut + 1));
  return out;
}

void close(AppModel& model) {
  model.navigation.showPalette = false;
  if (model.navigation.route() == Route::doc && model.session.editor) model.session.editor->focus();
}

void run(AppModel& model, std::string_view query, std::size_t position) {
  run(model, hits(model, query), query, position);
}

void run(AppModel& model, const std::vector<SearchHit>& found, std::string_view query,
         std::size_t position) {
  // Listed before close(), so availability is judged before the palette flag and the focus change.
  const auto listed = commands(model, query);
  close(model);
  // With 3 drafts and 2 commands, positions 0 to 2 open drafts, 3 and 4 run commands and 5 only
  // closes. Testing the drafts first keeps the subtraction from wrapping.
  if (position < found.size()) {
    model.navigation.open(found[position].row.uid);
  } else if (position - found.size() < listed.size()) {
    model.commands.run(listed[position - found.size()].id);
  }
}

}  // namespace Palette
}  // namespace tvn
