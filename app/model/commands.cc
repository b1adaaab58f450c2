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

const DocRow* currentRow(const AppModel& m) {
  const auto& docs = m.docs();
  auto found = std::find_if(docs.begin(), docs.end(),
                            [&](const DocRow& d) { return d.uid == m.currentUid(); });
  return found == docs.end() ? nullptr : &*found;
}

// Whether a command's toggle is on, which gives it its alternative title and icon.
bool toggledOn(const AppModel& m, std::string_view id) {
  if (id == "read.aloud") return m.reading();
  const DocRow* row = currentRow(m);
  if (id == "doc.pin") return row && row->pinned;
  if (id == "doc.archive") return row && row->archived;
  return false;
}

// Commands that make sense whatever the window shows.
bool runsAnywhere(std::string_view id) {
  static const std::set<std::string_view> kIds = {
      "doc.new",        "doc.search",    "view.sidebar", "view.focus", "view.keys",
      "help.whats_new", "help.feedback", "go.drafts",    "go.log",     "go.templates",
      "go.settings",    "folder.new",    "write.habits"};
  return kIds.contains(id);
}

// Commands on the stored current draft: a new draft that was never saved has no row.
bool needsStoredDraft(std::string_view id) {
  static const std::set<std::string_view> kIds = {"doc.pin", "doc.trash", "doc.duplicate",
                                                  "doc.archive", "doc.folder"};
  return kIds.contains(id);
}

void newDraft(AppModel& m) {
  // Always a fresh uid, also when the editor already holds a draft never saved.
  m.currentUid = Store::newUid();
  m.route = Route::doc;
  m.stats = Stats{};
  m.loadCurrent();
  if (m.editor) m.editor->focus();
}

// The changelog is localised on the web site only in Chinese; every other language reads
// the service's own page, without a language segment.
void openChangelog(AppModel& m) {
  std::optional<std::string> address;
  if (L10n::locale() == "zh") {
    address = AppModel::siteURL("/changelog");
  } else {
    std::string base = Account::server();
    while (!base.empty() && base.back() == '/') base.pop_back();
    address = base + "/changelog";
  }
  if (address) m.openURL(*address);
}

void folderMenu(AppModel& m) {
  std::vector<ActionItem> items;
  for (auto& entry : m.folderMenuItems(m.currentUid())) {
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
  if (m.commandsPort) m.commandsPort->popMenu(std::move(items), "title", false);
}

// Runs `action` only while the window shows a draft.
std::function<void(AppModel&)> onDraft(std::function<void(AppModel&)> action) {
  return [action = std::move(action)](AppModel& m) {
    if (m.route() == Route::doc) action(m);
  };
}

using Action = std::function<void(AppModel&)>;

const std::map<std::string_view, Action>& actions() {
  static const std::map<std::string_view, Action> kActions = {
      {"pencil.edit", [](AppModel& m) { m.pencil(); }},
      {"pencil.ask", [](AppModel& m) { m.panel("ask"); }},
      {"pencil.review", [](AppModel& m) { m.panel("review"); }},
      {"write.session", [](AppModel& m) { m.page("session"); }},
      {"write.rest", [](AppModel& m) { m.page("rest"); }},
      {"read.aloud", [](AppModel& m) { m.page("aloud"); }},
      {"read.reader", [](AppModel& m) { m.panel("read"); }},
      {"read.outline", [](AppModel& m) { m.panel("outline"); }},
      {"write.grid", [](AppModel& m) { m.page("grid"); }},
      {"write.proof", [](AppModel& m) { m.page("proof"); }},
      {"write.habits",
       [](AppModel& m) {
         if (m.account()) {
           m.route = Route::record;
         } else {
           m.say(t("mac.habits.account"));
         }
       }},
      {"doc.new", newDraft},
      {"doc.search", [](AppModel& m) { m.showPalette = true; }},
      {"doc.rename", [](AppModel& m) { m.rename(); }},
      {"doc.pin", [](AppModel& m) { m.togglePin(m.currentUid()); }},
      {"doc.archive", [](AppModel& m) { m.toggleArchive(m.currentUid()); }},
      {"doc.folder", folderMenu},
      {"folder.new", [](AppModel& m) { m.newFolder(); }},
      {"doc.history", [](AppModel& m) { m.panel("history"); }},
      {"doc.save_version", onDraft([](AppModel& m) { m.saveVersion(); })},
      {"doc.tidy", onDraft([](AppModel& m) { m.tidy(); })},
      {"fmt.text", [](AppModel& m) { m.format("text"); }},
      {"fmt.h1", [](AppModel& m) { m.format("h1"); }},
      {"fmt.h2", [](AppModel& m) { m.format("h2"); }},
      {"fmt.h3", [](AppModel& m) { m.format("h3"); }},
      {"fmt.bullet", [](AppModel& m) { m.format("bullet"); }},
      {"fmt.numbered", [](AppModel& m) { m.format("numbered"); }},
      {"fmt.todo", [](AppModel& m) { m.format("todo"); }},
      {"fmt.quote", [](AppModel& m) { m.format("quote"); }},
      {"fmt.code", [](AppModel& m) { m.format("code"); }},
      {"doc.duplicate", [](AppModel& m) { m.duplicate(); }},
      {"doc.trash", [](AppModel& m) { m.trash(m.currentUid()); }},
      {"share.copy_md", [](AppModel& m) { m.copyMarkdown(); }},
      {"share.copy_rich", onDraft([](AppModel& m) { m.copyFormatted("rich"); })},
      {"share.copy_wechat", onDraft([](AppModel& m) { m.copyFormatted("wechat"); })},
      {"share.md", onDraft([](AppModel& m) { m.exportDraft("md"); })},
      {"share.docx", onDraft([](AppModel& m) { m.exportDraft("docx"); })},
      {"share.html", onDraft([](AppModel& m) { m.exportDraft("html"); })},
      {"share.print", [](AppModel& m) { m.printDraft(); }},
      {"view.focus", [](AppModel& m) { m.toggleFocus(); }},
      {"view.sidebar", [](AppModel& m) { m.toggleSidebar(); }},
      {"view.keys", [](AppModel& m) { m.showShortcuts = true; }},
      {"help.whats_new", openChangelog},
      {"help.feedback", [](AppModel& m) { m.feedback(); }},
      {"go.drafts", [](AppModel& m) { m.route = Route::drafts; }},
      {"go.log", [](AppModel& m) { m.route = Route::log; }},
      {"go.templates", [](AppModel& m) { m.route = Route::templates; }},
      {"go.settings", [](AppModel& m) { m.openSettings(); }},
  };
  return kActions;
}

// The icon of a command in a pop-up menu; two change with the current draft.
std::optional<std::string> menuIcon(const AppModel& m, std::string_view id) {
  if (id == "doc.pin" && toggledOn(m, id)) return "list-remove-symbolic";
  if (id == "doc.archive" && toggledOn(m, id)) return "document-revert-symbolic";
  if (auto icon = CommandTable::icon(id)) return std::string(*icon);
  return std::nullopt;
}

}  // namespace

std::string AppModel::title(const Cmd& cmd) const {
  if (cmd.alt && toggledOn(*this, cmd.id)) return t(*cmd.alt);
  return t(cmd.label);
}

bool AppModel::canRun(std::string_view id) const {
  if (runsAnywhere(id)) return true;
  if (route() != Route::doc) return false;
  return !needsStoredDraft(id) || currentRow(*this) != nullptr;
}

void AppModel::run(std::string_view id) {
  auto found = actions().find(id);
  if (found == actions().end()) {
    diag("unknown command " + std::string(id));
    return;
  }
  found->second(*this);
}

std::vector<ActionItem> AppModel::menuItems(const std::vector<std::string>& ids) {
  const auto& table = CommandTable::shared();
  std::vector<ActionItem> items;
  for (const auto& id : ids) {
    const Cmd* cmd = id == "-" ? nullptr : table.byId(id);
    if (!cmd) {
      items.push_back(ActionItem::divider());
      continue;
    }
    ActionItem item;
    item.title = title(*cmd);
    item.icon = menuIcon(*this, id);
    item.accel = cmd->accelerator();
    item.enabled = canRun(id);
    // The model is never torn down while menus can show, so the entry may hold it.
    item.handler = [this, id] { run(id); };
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace tvn
