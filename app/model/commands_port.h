// What commands need of the desktop and cannot do without a display: a save dialog, the
// clipboard, printing and pop-up menus. The views implement it; model tests use a fake.
// Also the display-free form of a pop-up menu's entries, which the model builds and the
// views show.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tvn {

// One entry of a pop-up menu: a command, a folder, or a separator. Titles, icons and the
// enabled state are taken when the entry is made; a menu is built anew each time it shows.
struct ActionItem {
  std::string title;
  std::optional<std::string> icon;   // freedesktop icon name
  std::optional<std::string> accel;  // GTK accelerator shown beside the title
  bool enabled = true;
  bool checked = false;             // shown with a check mark, such as the folder a draft is in
  bool separator = false;           // a divider; the other fields are unused
  std::function<void()> handler;    // what choosing the entry does; none does nothing
  std::vector<ActionItem> submenu;  // entries of a submenu; the entry then has no handler

  // An entry that runs `run` when chosen, with an optional icon.
  static ActionItem entry(std::string title, std::optional<std::string> icon,
                          std::function<void()> run) {
    ActionItem item;
    item.title = std::move(title);
    item.icon = std::move(icon);
    item.handler = std::move(run);
    return item;
  }
  static ActionItem divider() {
    ActionItem item;
    item.separator = true;
    return item;
  }
};

// What goes on the clipboard at once, offered in this order: HTML, RTF, plain text.
struct ClipboardContent {
  std::optional<std::string> html;
  std::optional<std::string> rtf;
  std::string text;
  bool operator==(const ClipboardContent&) const = default;
};

class CommandsPort {
 public:
  virtual ~CommandsPort() = default;

  // Offers a save dialog with `suggestedName` in its name field. A non-empty `extension`
  // limits the dialog to files of that kind when the desktop knows it. `onWindow` attaches
  // the dialog to the main window. `chosen` gets the confirmed location, or nothing when
  // the user cancels.
  virtual void chooseSaveFile(const std::string& suggestedName, const std::string& extension,
                              bool onWindow,
                              std::function<void(std::optional<std::filesystem::path>)> chosen) = 0;

  // Replaces the clipboard's content.
  virtual void setClipboard(const ClipboardContent& content) = 0;

  // Prints the editor page with `jobTitle` as the print job's name.
  virtual void print(const std::string& jobTitle) = 0;

  // Shows a pop-up menu of `items` under (or, with `above`, over) the view registered under
  // `anchor` ("title", "more"), or at the pointer when there is no such view.
  virtual void popMenu(std::vector<ActionItem> items, const std::string& anchor, bool above) = 0;
};

}  // namespace tvn
