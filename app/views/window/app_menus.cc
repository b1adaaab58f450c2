#include "views/window/app_menus.h"

#include <giomm/menuitem.h>

#include <set>

#include "model/app_model.h"
#include "model/l10n.h"
#include "platform/updater.h"
#include "views/window/clipboard.h"
#include "views/window/export_dialog.h"
#include "views/shared/menu_items.h"
#include "views/window/web_engine.h"

namespace tvn {
namespace {

// Commands that bring the main window back first when chosen from the File menu, since
// what they show lives there.
bool reopensWindow(std::string_view id) {
  static const std::set<std::string_view> kIds = {"doc.new", "doc.search",   "go.drafts",
                                                  "go.log",  "go.templates", "write.habits"};
  return kIds.contains(id);
}

std::string dashed(std::string_view id) {
  std::string name(id);
  for (auto& c : name)
    if (c == '_') c = '-';
  return name;
}

}  // namespace

AppMenus& AppMenus::install(Gtk::Application& app, AppModel& model, std::function<void()> reopen) {
  static AppMenus* menus = new AppMenus(app, model, CommandTable::shared(), std::move(reopen));
  return *menus;  // lives until exit, like the model
}

std::string AppMenus::actionName(std::string_view id) {
  return "cmd." + dashed(id);
}

std::string AppMenus::reopenActionName(std::string_view id) {
  return "reopen." + dashed(id);
}

AppMenus::AppMenus(Gtk::Application& app, AppModel& model, const CommandTable& table,
                   std::function<void()> reopen)
    : app_(app), model_(model), table_(table), reopen_(std::move(reopen)) {
  addActions();
  menubar_ = Gio::Menu::create();
  build();
  app_.set_menubar(menubar_);
  model_.commands.commandsPort = this;
  followModel();
  refreshEnabled();
}

// The menus of the commands the editor page serves; built again when the page says which
// those are, with the shortcuts of the commands left out unbound.
void AppMenus::build() {
  for (const auto& id : bound_) {
    const bool reopening = reopensWindow(id);
    app_.unset_accels_for_action("app." + actionName(id));
    if (reopening) app_.unset_accels_for_action("app." + reopenActionName(id));
  }
  bound_.clear();
  sections_.clear();
  menubar_->remove_all();
  const auto& bar = table_.surfaces().menubar;
  auto file = commandMenu(bar.file, true);
  // What the desktop keeps in the File menu of every application.
  auto own = Gio::Menu::create();
  own->append(t("cmd.go.settings"), "app.settings");
  // Offered only where this build carries an update key.
  if (Updater::shared().hasController())
    own->append(t("mac.menu.check_updates"), "app.check-updates");
  own->append(t("mac.menu.quit"), "app.quit");
  file->append_section(own);
  menubar_->append_submenu(t("mac.menu.file"), file);
  menubar_->append_submenu(t("mac.menu.format"), commandMenu(bar.format, false));
  menubar_->append_submenu(t("pencil.name"), commandMenu(bar.pencil, false));
  menubar_->append_submenu(t("mac.write.menu"), commandMenu(bar.write, false));
  menubar_->append_submenu(t("mac.menu.view"), commandMenu(bar.view, false));
  menubar_->append_submenu(t("mac.menu.help"), commandMenu(bar.help, false));
}

AppMenus::~AppMenus() {
  for (auto& connection : connections_) connection.disconnect();
  if (model_.commands.commandsPort == this) model_.commands.commandsPort = nullptr;
  for (const auto& [id, action] : actions_) app_.remove_action(action->get_name());
}

// One action per command, also for those no menu lists, so every front end can name it.
void AppMenus::addActions() {
  for (const auto& cmd : table_.file().commands) {
    if (table_.byId(cmd.id) != &cmd) continue;  // the first of commands sharing an id
    const std::string id = cmd.id;
    auto plain = Gio::SimpleAction::create(actionName(id));
    plain->signal_activate().connect(
        [this, id](const Glib::VariantBase&) { model_.commands.run(id); });
    app_.add_action(plain);
    actions_.emplace_back(id, plain);
    if (!reopensWindow(id)) continue;
    auto reopening = Gio::SimpleAction::create(reopenActionName(id));
    reopening->signal_activate().connect([this, id](const Glib::VariantBase&) {
      if (reopen_) reopen_();
      model_.commands.run(id);
    });
    app_.add_action(reopening);
    actions_.emplace_back(id, reopening);
  }
}

// A menu of command ids: separators divide sections, ids no command defines give nothing.
// A command's shortcut goes to the first menu-bar entry that shows it.
Glib::RefPtr<Gio::Menu> AppMenus::commandMenu(const std::vector<std::string>& ids, bool reopens) {
  auto menu = Gio::Menu::create();
  Section section{Gio::Menu::create(), {}, reopens, {}};
  auto endSection = [&] {
    if (!section.commands.empty()) {
      menu->append_section(section.menu);
      fillSection(section);
      sections_.push_back(std::move(section));
    }
    section = Section{Gio::Menu::create(), {}, reopens, {}};
  };
  for (const auto& id : model_.commands.offeredOf(ids)) {
    if (id == "-") {
      endSection();
      continue;
    }
    const Cmd* cmd = table_.byId(id);
    if (!cmd) continue;
    section.commands.push_back(cmd);
    auto accel = cmd->accelerator();
    if (accel && !bound_.contains(id)) {
      bound_.insert(id);
      auto action = reopens && reopensWindow(id) ? reopenActionName(id) : actionName(id);
      app_.set_accels_for_action("app." + action, {*accel});
    }
  }
  endSection();
  return menu;
}

void AppMenus::fillSection(Section& section) {
  section.menu->remove_all();
  section.titles.clear();
  for (const Cmd* cmd : section.commands) {
    auto action =
        section.reopens && reopensWindow(cmd->id) ? reopenActionName(cmd->id) : actionName(cmd->id);
    section.titles.push_back(model_.commands.title(*cmd));
    section.menu->append_item(Gio::MenuItem::create(section.titles.back(), "app." + action));
  }
}

// Availability reads the route, the drafts and the current draft; titles read the drafts,
// the current draft and reading aloud; which commands show follows what the page serves.
void AppMenus::followModel() {
  auto enabled = [this] { refreshEnabled(); };
  auto titles = [this] { refreshTitles(); };
  connections_.push_back(model_.navigation.route.changed().connect(enabled));
  connections_.push_back(model_.library.docs.changed().connect(enabled));
  connections_.push_back(model_.navigation.currentUid.changed().connect(enabled));
  connections_.push_back(model_.library.docs.changed().connect(titles));
  connections_.push_back(model_.navigation.currentUid.changed().connect(titles));
  connections_.push_back(model_.session.reading.changed().connect(titles));
  connections_.push_back(model_.session.pageTakes.changed().connect([this] {
    build();
    refreshEnabled();
  }));
}

void AppMenus::refreshEnabled() {
  for (const auto& [id, action] : actions_) action->set_enabled(model_.commands.canRun(id));
}

// A Gio menu's entries cannot be retitled, so a section whose titles changed is rebuilt.
void AppMenus::refreshTitles() {
  for (auto& section : sections_) {
    for (size_t i = 0; i < section.commands.size(); ++i) {
      if (model_.commands.title(*section.commands[i]) != section.titles[i]) {
        fillSection(section);
        break;
      }
    }
  }
}

Gtk::Window* AppMenus::mainWindow() const {
  if (auto* window = dynamic_cast<Gtk::Window*>(model_.navigation.window)) return window;
  return nullptr;
}

void AppMenus::popSurface(const std::vector<std::string>& ids, Gtk::Widget* under, bool above) {
  Gtk::Widget* window = mainWindow();
  if (!window) window = app_.get_active_window();
  PopupMenu::pop(model_.commands.menuItems(ids), under, above, window);
}

void AppMenus::chooseSaveFile(const std::string& suggestedName, const std::string& extension,
                              bool onWindow,
                              std::function<void(std::optional<std::filesystem::path>)> chosen) {
  ExportDialog::choose(suggestedName, extension, onWindow ? mainWindow() : nullptr,
                       std::move(chosen));
}

void AppMenus::setClipboard(const ClipboardContent& content) {
  Clipboard::set(content);
}

void AppMenus::print(const std::string& jobTitle) {
  auto* editor = dynamic_cast<EditorView*>(model_.session.editor.get());
  if (editor) editor->print(mainWindow(), jobTitle);
}

void AppMenus::popMenu(std::vector<ActionItem> items, const std::string& anchor, bool above) {
  Gtk::Widget* view = anchorView ? anchorView(anchor) : nullptr;
  Gtk::Widget* window = mainWindow();
  if (!window) window = app_.get_active_window();
  PopupMenu::pop(items, view, above, window);
}

}  // namespace tvn
