// The command table: every command the menus, the palette and the shortcut sheet offer,
// read from "i18n/commands.json" in the resource folder, with the ordered command lists of
// each surface cleaned for the interface language, and each command's key binding as a GTK
// accelerator and as shortcut text. Titles, availability and running commands live in the
// model; building menus from the surfaces lives in the views. No GTK here.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvn {

// One command of the table, identified by its `id` ("doc.pin", "share.copy_md").
struct Cmd {
  std::string id;
  std::string label;                                // localisation key of the title
  std::optional<std::string> alt;                   // title key while the command's toggle is on
  std::optional<std::string> keys;                  // binding such as "mod+shift+p"
  std::optional<std::string> keysText;              // shown instead of the text made from `keys`
  bool hint = false;                                // keys only shown, never bound
  std::optional<std::vector<std::string>> locales;  // languages it is shown in; none: all

  // The GTK accelerator for the binding ("<Control><Shift>p"), for
  // Gtk::Application::set_accels_for_action. None for a hint command, a command without a
  // binding, or a key that cannot be bound (a name longer than one character other than
  // "enter", or a character GTK has no key name for).
  std::optional<std::string> accelerator() const;

  // The shortcut as shown in the palette and the shortcut sheet ("Shift+Ctrl+K"): `keysText`
  // when present, else made from `keys` whatever `hint` says; empty without a binding.
  std::string keysDisplay() const;

  bool operator==(const Cmd&) const = default;
};

// The ordered command ids of each surface; "-" stands for a separator.
struct MacSurfaces {
  struct Menubar {
    std::vector<std::string> file, format, pencil, write, view, help;
    bool operator==(const Menubar&) const = default;
  };
  Menubar menubar;
  std::vector<std::string> title;    // the menu under the draft's title
  std::vector<std::string> share;    // the sharing part of the editor's more menu
  std::vector<std::string> more;     // the rest of the editor's more menu
  std::vector<std::string> palette;  // the command palette
  std::vector<std::string> keys;     // the shortcut sheet; separators divide it into groups
  bool operator==(const MacSurfaces&) const = default;
};

class CommandTable {
 public:
  struct File {
    std::vector<Cmd> commands;  // file order, none removed, also those hidden by locale
    MacSurfaces surfaces;       // cleaned for the interface language
    bool operator==(const File&) const = default;
  };

  // The empty table: no commands, every surface empty.
  CommandTable() = default;

  // Reads <resourceDir>/i18n/commands.json and cleans its surfaces for `locale`, the
  // interface language code ("en", "zh", "ja", "es"). A missing, unreadable or malformed
  // file, or one entry that breaks the schema, gives one diagnostic line and the empty table.
  static CommandTable load(const std::filesystem::path& resourceDir, std::string_view locale);

  // The process's table: loaded at its first use from the resource folder in the interface
  // language of that moment (both from L10n) and never reloaded, so a language chosen later
  // takes effect at the next start, together with the translations. Thread-safe.
  static const CommandTable& shared();

  // The same from the file's text; none when the text breaks the schema. Logs nothing.
  static std::optional<CommandTable> parse(std::string_view text, std::string_view locale);

  const File& file() const { return file_; }
  const MacSurfaces& surfaces() const { return file_.surfaces; }

  // Every command of the file, also those no surface lists or hidden by their locales; the
  // first of commands sharing an id wins. Null for an id no command defines.
  const Cmd* byId(std::string_view id) const;

  // The freedesktop icon name of a known command; none for a command without one.
  static std::optional<std::string_view> icon(std::string_view id);
  static const std::map<std::string_view, std::string_view>& icons();

 private:
  File file_;
  std::map<std::string, size_t, std::less<>> index_;  // id -> first position in commands
};

}  // namespace tvn
