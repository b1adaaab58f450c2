// The menu bar and the desktop side of commands. It turns the command table's menu-bar
// lists into a Gio menu whose entries name application actions, one per command, with
// the table's shortcuts, and keeps the actions' enabled states and the entries' titles in
// step with the model. It also gives the model the save dialog, clipboard, printing and
// pop-up menus that commands need.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <giomm/menu.h>
#include <giomm/simpleaction.h>
#include <gtkmm/application.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>
#include <sigc++/connection.h>

#include "model/command_table.h"
#include "model/commands_port.h"

namespace tvn {

class AppModel;

class AppMenus final : public CommandsPort {
 public:
  // Builds the menus for the application from the process's command table, makes itself
  // the model's commands port and stays for the life of the process. `reopen` brings back
  // the main window.
  static AppMenus& install(Gtk::Application& app, AppModel& model, std::function<void()> reopen);

  AppMenus(Gtk::Application& app, AppModel& model, const CommandTable& table,
           std::function<void()> reopen);
  ~AppMenus() override;
  AppMenus(const AppMenus&) = delete;
  AppMenus& operator=(const AppMenus&) = delete;

  // The application action of a command ("cmd.share.copy-md" for "share.copy_md"; action
  // names cannot hold "_"), and the one that reopens the main window first.
  static std::string actionName(std::string_view id);
  static std::string reopenActionName(std::string_view id);

  const Glib::RefPtr<Gio::Menu>& menubar() const { return menubar_; }

  // Pops up the menu of a surface's command ids under a widget (over it with `above`), or
  // at the pointer over the main window without one.
  void popSurface(const std::vector<std::string>& ids, Gtk::Widget* under, bool above);

  // The widget the window registered under an anchor key ("title", "more"); none until the
  // window's toolbar sets this.
  std::function<Gtk::Widget*(const std::string& anchor)> anchorView;

  // CommandsPort
  void chooseSaveFile(const std::string& suggestedName, const std::string& extension, bool onWindow,
                      std::function<void(std::optional<std::filesystem::path>)> chosen) override;
  void setClipboard(const ClipboardContent& content) override;
  void print(const std::string& jobTitle) override;
  void popMenu(std::vector<ActionItem> items, const std::string& anchor, bool above) override;

 private:
  // One run of command ids between separators of a menu-bar list, kept to retitle it.
  struct Section {
    Glib::RefPtr<Gio::Menu> menu;
    std::vector<const Cmd*> commands;
    bool reopens = false;
    std::vector<std::string> titles;  // as shown
  };

  void addActions();
  void build();
  void bindShortcuts();
  Glib::RefPtr<Gio::Menu> commandMenu(const std::vector<std::string>& ids, bool reopens);
  void fillSection(Section& section);
  void followModel();
  void refreshEnabled();
  void refreshTitles();
  Gtk::Window* mainWindow() const;

  Gtk::Application& app_;
  AppModel& model_;
  const CommandTable& table_;
  std::function<void()> reopen_;
  Glib::RefPtr<Gio::Menu> menubar_;
  std::vector<Section> sections_;
  std::vector<std::pair<std::string, Glib::RefPtr<Gio::SimpleAction>>> actions_;  // id, action
  std::set<std::string> bound_;  // commands whose shortcut is bound
  std::vector<sigc::connection> connections_;
};

}  // namespace tvn
