// Command titles, availability and dispatch: the one place where a command id becomes an
// operation. The menu bar, the pop-up menus, the palette and the shortcuts all come here,
// so a command behaves the same whichever way it is given. The operations themselves live
// with their areas.
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "account/account.h"
#include "base/diag.h"
#include "model/app_model.h"
#include "model/l10n.h"

namespace tvn {
namespace {

// Looks the row up afresh on each call, by the uid the navigation holds now. The result may be
// null, so callers test it before reading a field, and the row belongs to the library.
const DocRow* currentRow(const AppModel& m) {
  return m.library.docRow(m.navigation.currentUid());
}

// Whether a command's toggle is on, which gives it its alternative title and icon.
bool toggledOn(const AppModel& m, std::string_view id) {
  // Reading aloud is a state of the session, not of a stored row, so it is answered before the
  // lookup and also holds for a draft that has no row.
  if (id == "read.aloud") return m.session.reading();
  const DocRow* row = currentRow(m);
  if (id == "doc.pin") return row && row->pinned;
  if (id == "doc.archive") return row && row->archived;
  return false;
}

// Commands that make sense whatever the window shows.
bool runsAnywhere(std::string_view id) {
  // These ids skip the route and row tests in canRun(), so their actions must cope with any view.
  // "write.habits" is here because its action handles a missing account itself.
  static const std::set<std::string_view> kIds = {
      "doc.new",        "doc.search",    "view.sidebar", "view.focus", "view.keys",
      "help.whats_new", "help.feedback", "go.drafts",    "go.log",     "go.templates",
      "go.settings",    "folder.new",    "write.habits"};
  return kIds.contains(id);
}

// Commands on the stored current draft: a new draft that was never saved has no row.
bool needsStoredDraft(std::string_view id) {
  // An id missing here, such as "doc.rename", stays available on a draft not yet stored. The
  // literals outlive the set, so holding views of them is sound.
  static const std::set<std::string_view> kIds = {"doc.pin", "doc.trash", "doc.duplicate",
                                                  "doc.archive", "doc.folder"};
  return kIds.contains(id);
}

void newDraft(AppModel& m) {
  // Always a fresh uid, also when the editor already holds a draft never saved.
  m.navigation.currentUid = Store::newUid();
  // The uid and the route are in place before loadCurrent(), which is passed neither of them; keep
  // this order. Focus comes last, and is skipped while there is no editor.
  m.navigation.route = Route::doc;
  m.navigation.loadCurrent();
  if (m.session.editor) m.session.editor->focus();
}

// The changelog is localised on the web site only in Chinese; every other language reads
// the service's own page, without a language segment.
void openChangelog(AppModel& m) {
  std::optional<std::string> address;
  if (L10n::locale() == "zh") {
    address = Navigation::siteURL("/changelog");
  } else {
    // Trailing slashes go first so that the join gives exactly one: a base ending in "//" still
    // yields "/changelog" after the host. The empty test must come before back(), which is
    // undefined on an empty string.
    std::string base = Account::server();
    while (!base.empty() && base.back() == '/') base.pop_back();
    address = base + "/changelog";
  }
  if (address) m.navigation.openURL(*address);
}

void folderMenu(AppModel& m) {
  std::vector<ActionItem> items;
  // Entries are taken by mutable reference because their title, icon and handler are moved into
  // the menu item instead of copied. Separators leave the loop early, as they need none of those
  // fields.
  for (auto& entry : m.library.folderMenuItems(m.navigation.currentUid())) {
    if (entry.kind == FolderMenuItem::Kind::separator) {
      items.push_back(ActionItem::divider());
      continue;
    }
    ActionItem item;
    item.title = std::move(entry.title);
    item.icon = std::move(entry.icon);
    item.enabled = entry.enabled;
    item.checked = entry.checked;
    item.handler = std::move(entry.run);
    items.push_back(std::move(item));
  }
  // Without a desktop side the built items are simply dropped.
  if (m.commands.commandsPort) m.commands.commandsPort->popMenu(std::move(items), "title", false);
}

// Runs `action` only while the window shows a draft.
std::function<void(AppModel&)> onDraft(std::function<void(AppModel&)> action) {
  // The route is read at each run, not when the action is wrapped: the table of actions is built
  // once and outlives many changes of route.
  return [action = std::move(action)](AppModel& m) {
    if (m.navigation.route() == Route::doc) action(m);
  };
}

using Action = std::function<void(AppModel&)>;

// The ids run() can carry out. The map is built at first use and its entries capture no model;
// each gets it as an argument. A new command needs an entry here, one in pageCall() if the page
// may decline it, and one in runsAnywhere() or needsStoredDraft() if the default rule of canRun(),
// any shown draft, does not fit.
const std::map<std::string_view, Action>& actions() {
  static const std::map<std::string_view, Action> kActions = {
      {"pencil.edit", [](AppModel& m) { m.commands.pencil(); }},
      {"pencil.ask", [](AppModel& m) { m.commands.panel(PagePanel::ask); }},
      {"pencil.review", [](AppModel& m) { m.commands.panel(PagePanel::review); }},
      {"write.session", [](AppModel& m) { m.commands.page(PageTool::session); }},
      {"write.rest", [](AppModel& m) { m.commands.page(PageTool::rest); }},
      {"read.aloud", [](AppModel& m) { m.commands.readAloud(); }},
      {"read.reader", [](AppModel& m) { m.commands.panel(PagePanel::read); }},
      {"read.outline", [](AppModel& m) { m.commands.panel(PagePanel::outline); }},
      {"write.grid", [](AppModel& m) { m.commands.page(PageTool::grid); }},
      {"write.proof", [](AppModel& m) { m.commands.page(PageTool::proof); }},
      {"write.habits",
       [](AppModel& m) {
         // Without an account the route stays as it is and the user gets a message instead.
         if (m.sync.account()) {
           m.navigation.route = Route::record;
         } else {
           m.say(t("mac.habits.account"));
         }
       }},
      {"doc.new", newDraft},
      {"doc.search", [](AppModel& m) { m.navigation.showPalette = true; }},
      {"doc.rename", [](AppModel& m) { m.commands.rename(); }},
      {"doc.pin", [](AppModel& m) { m.library.togglePin(m.navigation.currentUid()); }},
      {"doc.archive", [](AppModel& m) { m.library.toggleArchive(m.navigation.currentUid()); }},
      {"doc.folder", folderMenu},
      {"folder.new", [](AppModel& m) { m.library.newFolder(); }},
      {"doc.history", [](AppModel& m) { m.commands.panel(PagePanel::history); }},
      {"doc.save_version", onDraft([](AppModel& m) { m.commands.saveVersion(); })},
      {"doc.tidy", onDraft([](AppModel& m) { m.commands.tidy(); })},
      {"fmt.text", [](AppModel& m) { m.commands.format(BlockKind::text); }},
      {"fmt.h1", [](AppModel& m) { m.commands.format(BlockKind::h1); }},
      {"fmt.h2", [](AppModel& m) { m.commands.format(BlockKind::h2); }},
      {"fmt.h3", [](AppModel& m) { m.commands.format(BlockKind::h3); }},
      {"fmt.bullet", [](AppModel& m) { m.commands.format(BlockKind::bullet); }},
      {"fmt.numbered", [](AppModel& m) { m.commands.format(BlockKind::numbered); }},
      {"fmt.todo", [](AppModel& m) { m.commands.format(BlockKind::todo); }},
      {"fmt.quote", [](AppModel& m) { m.commands.format(BlockKind::quote); }},
      {"fmt.code", [](AppModel& m) { m.commands.format(BlockKind::code); }},
      {"doc.duplicate", [](AppModel& m) { m.library.duplicate(); }},
      {"doc.trash", [](AppModel& m) { m.library.trash(m.navigation.currentUid()); }},
      {"share.copy_md", [](AppModel& m) { m.commands.copyMarkdown(); }},
      {"share.copy_rich", onDraft([](AppModel& m) { m.commands.copyFormatted("rich"); })},
      {"share.copy_wechat", onDraft([](AppModel& m) { m.commands.copyFormatted("wechat"); })},
      {"share.md", onDraft([](AppModel& m) { m.commands.exportDraft("md"); })},
      {"share.docx", onDraft([](AppModel& m) { m.commands.exportDraft("docx"); })},
      {"share.html", onDraft([](AppModel& m) { m.commands.exportDraft("html"); })},
      {"share.print", [](AppModel& m) { m.commands.printDraft(); }},
      {"view.focus", [](AppModel& m) { m.navigation.toggleFocus(); }},
      {"view.sidebar", [](AppModel& m) { m.navigation.toggleSidebar(); }},
      {"view.keys", [](AppModel& m) { m.navigation.showShortcuts = true; }},
      {"help.whats_new", openChangelog},
      {"help.feedback", [](AppModel& m) { m.feedback(); }},
      {"go.drafts", [](AppModel& m) { m.navigation.route = Route::drafts; }},
      {"go.log", [](AppModel& m) { m.navigation.route = Route::log; }},
      {"go.templates", [](AppModel& m) { m.navigation.route = Route::templates; }},
      {"go.settings", [](AppModel& m) { m.navigation.openSettings(); }},
  };
  return kActions;
}

// The page call behind each command that goes to the editor page, as the page names it when
// it says what it serves.
std::optional<std::string_view> pageCall(std::string_view id) {
  // Used only to compare with what the page announced; the call itself is made by the action. All
  // "fmt." ids share the name "format", so they are offered or withheld together. The share
  // commands have no entry, so offered() accepts them whatever the page announced.
  static const std::map<std::string_view, std::string_view> kCalls = {
      {"pencil.edit", "pencil"},          {"pencil.ask", "panel.ask"},
      {"pencil.review", "panel.review"},  {"read.reader", "panel.read"},
      {"read.outline", "panel.outline"},  {"doc.history", "panel.history"},
      {"write.session", "session"},       {"write.rest", "rest"},
      {"read.aloud", "aloud"},            {"write.grid", "grid"},
      {"write.proof", "proof"},           {"doc.rename", "rename"},
      {"doc.save_version", "saveVersion"}, {"doc.tidy", "tidy"},
      {"fmt.text", "format"},             {"fmt.h1", "format"},
      {"fmt.h2", "format"},               {"fmt.h3", "format"},
      {"fmt.bullet", "format"},           {"fmt.numbered", "format"},
      {"fmt.todo", "format"},             {"fmt.quote", "format"},
      {"fmt.code", "format"}};
  auto found = kCalls.find(id);
  if (found == kCalls.end()) return std::nullopt;
  return found->second;
}

// The icon of a command in a pop-up menu; two change with the current draft.
std::optional<std::string> menuIcon(const AppModel& m, std::string_view id) {
  // The id is compared first, so other commands cost no row lookup. These two tests must precede
  // the table, whose icon for an id is fixed.
  if (id == "doc.pin" && toggledOn(m, id)) return "list-remove-symbolic";
  if (id == "doc.archive" && toggledOn(m, id)) return "document-revert-symbolic";
  if (auto icon = CommandTable::icon(id)) return std::string(*icon);
  return std::nullopt;
}

}  // namespace

std::string Commands::title(const Cmd& cmd) const {
  // A command without an alternative title keeps its label even while its toggle is on.
  if (cmd.alt && toggledOn(app_, cmd.id)) return t(*cmd.alt);
  return t(cmd.label);
}

bool Commands::offered(std::string_view id) const {
  const auto& takes = app_.session.pageTakes();
  auto call = pageCall(id);
  // If the page announced only "pencil", then "pencil.edit" passes, "fmt.h1" fails, and "doc.new"
  // passes because it has no page call.
  return !takes || !call || takes->contains(std::string(*call));
}

std::vector<std::string> Commands::offeredOf(const std::vector<std::string>& ids) const {
  std::vector<std::string> out;
  for (const auto& id : ids) {
    if (id == "-") {
      // With "fmt.h1" not served, "-", "pencil.edit", "-", "fmt.h1", "-", "doc.pin", "-" becomes
      // "pencil.edit", "-", "doc.pin": the first separator finds the list empty, the third finds
      // one already last, and the final one is popped below. Two never stand together, so one pop
      // is enough.
      if (!out.empty() && out.back() != "-") out.push_back(id);
    } else if (offered(id)) {
      out.push_back(id);
    }
  }
  if (!out.empty() && out.back() == "-") out.pop_back();
  return out;
}

bool Commands::canRun(std::string_view id) const {
  if (!offered(id)) return false;
  if (runsAnywhere(id)) return true;
  if (app_.navigation.route() != Route::doc) return false;
  // An id in neither set can run whenever a draft is shown, even if no command defines it; only
  // run() notices an unknown id.
  return !needsStoredDraft(id) || currentRow(app_) != nullptr;
}

void Commands::run(std::string_view id) {
  auto found = actions().find(id);
  // Tested before offered(), which answers true for an id it does not know. The route and the
  // stored row are not tested here: callers that need them ask canRun(), and onDraft() entries
  // check the route themselves.
  if (found == actions().end()) {
    diag("unknown command " + std::string(id));
    return;
  }
  if (!offered(id)) {
    diag("the editor page does not serve the command " + std::string(id));
    return;
  }
  found->second(app_);
}

std::vector<ActionItem> Commands::menuItems(const std::vector<std::string>& ids) {
  const auto& table = CommandTable::shared();
  std::vector<ActionItem> items;
  for (const auto& id : offeredOf(ids)) {
    // Separators and ids missing from the table both end as null, hence as dividers. The pointer
    // leads into the shared table, which is never reloaded.
    const Cmd* cmd = id == "-" ? nullptr : table.byId(id);
    if (!cmd) {
      items.push_back(ActionItem::divider());
      continue;
    }
    // Title, icon and enabled state are fixed as the menu is built, so a later change shows only
    // in a new menu. The handler goes through run(), which asks offered() again when the entry is
    // chosen. It copies the id, since the list being looped over is gone by then.
    ActionItem item;
    item.title = title(*cmd);
    item.icon = menuIcon(app_, id);
    item.accel = cmd->accelerator();
    item.enabled = canRun(id);
    // The model is never torn down while menus can show, so the entry may hold it.
    item.handler = [this, id] { run(id); };
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace tvn
