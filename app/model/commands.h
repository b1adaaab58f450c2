// Commands: what every menu, toolbar button, palette entry and shortcut runs, by id from the
// command table: titles and availability now, dispatch, the editor commands (page calls), and
// the draft leaving the application (export, copy, print). The implementation is
// commands.cc, commands_editor.cc, export.cc and file_base.cc. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/command_table.h"
#include "model/commands_port.h"
#include "model/editor_page.h"

namespace tvn {

class AppModel;

class Commands {
 public:
  explicit Commands(AppModel& app) : app_(app) {}
  Commands(const Commands&) = delete;
  Commands& operator=(const Commands&) = delete;

  // The desktop side of commands (dialogs, clipboard, printing, pop-up menus), set by the
  // views; null where there is none, and then those steps do nothing.
  CommandsPort* commandsPort = nullptr;
  // Whether the machine can make a sound, asked before the page starts reading aloud.
  std::function<bool()> soundOutput;

  // A command's title now: its alternative title while its toggle is on (a pinned or
  // archived current draft, reading aloud), else its label.
  std::string title(const Cmd& cmd) const;
  // Whether a command can run now; also for ids no command defines.
  bool canRun(std::string_view id) const;
  // Whether the editor page serves the command, as it announced when it loaded; true for
  // commands that do not go to the page, and for all before the page has said.
  bool offered(std::string_view id) const;
  // The ids of a surface without those the page does not serve; the separators around a
  // dropped command collapse into one, and none leads or ends the list.
  std::vector<std::string> offeredOf(const std::vector<std::string>& ids) const;
  // Runs a command; an unknown id only logs. Work that waits on the page goes on after this
  // returns.
  void run(std::string_view id);
  // One pop-up menu entry per id the page serves, in order; "-" and unknown ids give
  // separators.
  std::vector<ActionItem> menuItems(const std::vector<std::string>& ids);

  // Editor commands: fire-and-forget page calls, only while a draft is shown. The pencil
  // and the panels need an account and otherwise say so.
  void pencil();
  void panel(PagePanel name);
  void page(PageTool tool);
  // Starts reading the draft aloud, or stops it; on a machine without sound output it says
  // so and starts nothing.
  void readAloud();
  void format(BlockKind kind);
  void rename();
  void saveVersion();
  void tidy();

  // The draft leaving the application: to a file ("md", "docx", "html"), to the clipboard
  // (Markdown; "rich" or "wechat" formatted), to the printer, and the editor's more menu.
  void exportDraft(const std::string& format);
  void copyMarkdown();
  void copyFormatted(const std::string& kind);
  void printDraft();
  void moreMenu();
  // Offers a save dialog for bytes the page made, under a safe form of the suggested name,
  // and writes the chosen file atomically.
  void save(std::string bytes, const std::string& suggestedName);
  // The export file name of the current draft with the extension.
  std::string fileName(const std::string& extension) const;
  // A safe file base name from a draft title: no path or reserved characters, no line
  // breaks, at most 80 characters; else the fallback's, else the text of "editor.new".
  static std::string fileBase(std::string_view title, std::string_view fallback);

 private:
  AppModel& app_;
};

}  // namespace tvn
