#include "model/command_table.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/app_info.h"
#include "base/diag.h"
#include "model/l10n.h"

namespace tvn {
namespace {

using nlohmann::json;

// ---- Reading the file -------------------------------------------------------------------
// The reader is strict: one entry of the wrong shape rejects the whole file, so a broken
// table never shows as half a menu. Keys the schema does not name are ignored.

// A text that may be missing or null; false when it is there with another type.
bool optionalText(const json& object, const char* key, std::optional<std::string>& out) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return true;
  if (!found->is_string()) return false;
  out = found->get<std::string>();
  return true;
}

bool requiredText(const json& object, const char* key, std::string& out) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return false;
  out = found->get<std::string>();
  return true;
}

bool texts(const json& value, std::vector<std::string>& out) {
  if (!value.is_array()) return false;
  for (const auto& item : value) {
    if (!item.is_string()) return false;
    out.push_back(item.get<std::string>());
  }
  return true;
}

bool requiredTexts(const json& object, const char* key, std::vector<std::string>& out) {
  auto found = object.find(key);
  return found != object.end() && texts(*found, out);
}

std::optional<Cmd> readCommand(const json& object) {
  if (!object.is_object()) return std::nullopt;
  Cmd cmd;
  auto hint = object.find("hint");
  if (!requiredText(object, "id", cmd.id) || !requiredText(object, "label", cmd.label) ||
      !optionalText(object, "alt", cmd.alt) || !optionalText(object, "keys", cmd.keys) ||
      !optionalText(object, "keysText", cmd.keysText) || hint == object.end() ||
      !hint->is_boolean()) {
    return std::nullopt;
  }
  cmd.hint = hint->get<bool>();
  auto locales = object.find("locales");
  if (locales != object.end() && !locales->is_null()) {
    cmd.locales.emplace();
    if (!texts(*locales, *cmd.locales)) return std::nullopt;
  }
  return cmd;
}

// The eleven surface lists with their keys, so reading and cleaning walk the same list.
std::array<std::pair<const char*, std::vector<std::string>*>, 6> menubarLists(MacSurfaces& s) {
  auto& m = s.menubar;
  return {{{"file", &m.file},
           {"format", &m.format},
           {"pencil", &m.pencil},
           {"write", &m.write},
           {"view", &m.view},
           {"help", &m.help}}};
}

std::array<std::pair<const char*, std::vector<std::string>*>, 5> otherLists(MacSurfaces& s) {
  return {{{"title", &s.title},
           {"share", &s.share},
           {"more", &s.more},
           {"palette", &s.palette},
           {"keys", &s.keys}}};
}

std::optional<MacSurfaces> readSurfaces(const json& object) {
  if (!object.is_object()) return std::nullopt;
  auto menubar = object.find("menubar");
  if (menubar == object.end() || !menubar->is_object()) return std::nullopt;
  MacSurfaces surfaces;
  for (auto [key, list] : menubarLists(surfaces)) {
    if (!requiredTexts(*menubar, key, *list)) return std::nullopt;
  }
  for (auto [key, list] : otherLists(surfaces)) {
    if (!requiredTexts(object, key, *list)) return std::nullopt;
  }
  return surfaces;
}

// ---- Cleaning a surface -----------------------------------------------------------------
// A command hidden in this language is dropped before the separator rules look at the list,
// so the separators around it collapse into one; leading and trailing separators go.
std::vector<std::string> cleaned(const std::vector<std::string>& ids, const CommandTable& table,
                                 std::string_view locale) {
  std::vector<std::string> out;
  for (const auto& id : ids) {
    if (id == "-") {
      if (!out.empty() && out.back() != "-") out.push_back(id);
      continue;
    }
    const Cmd* cmd = table.byId(id);
    if (cmd && cmd->locales) {
      const auto& shown = *cmd->locales;
      if (std::find(shown.begin(), shown.end(), locale) == shown.end()) continue;
    }
    out.push_back(id);  // also ids no command defines: each surface's consumer decides
  }
  if (!out.empty() && out.back() == "-") out.pop_back();
  return out;
}

// ---- Key bindings -----------------------------------------------------------------------

// The modifier words of the table, mapped once for Linux. "mod" is the primary modifier of
// the platform, which on Linux is Control. The table may also name "ctrl" on its own; there
// is no second Control-like key a Linux user would reach for (Super belongs to the desktop
// shell and Meta is rarely on keyboards), so "ctrl" is Control too, and a binding naming
// both "mod" and "ctrl" is the same binding as one naming either. "alt" is Alt and "shift"
// Shift. The comparison is exact; any other word ("cmd", "option", an empty one) is ignored
// while the other words still apply.
struct Modifiers {
  bool control = false;
  bool alt = false;
  bool shift = false;
};

void addModifier(Modifiers& mods, std::string_view word) {
  if (word == "mod" || word == "ctrl") {
    mods.control = true;
  } else if (word == "alt") {
    mods.alt = true;
  } else if (word == "shift") {
    mods.shift = true;
  }
}

struct Binding {
  Modifiers mods;
  std::string key;
};

// "mod+shift+k": the parts before the last "+" are modifier words, the last part is the
// key. Empty parts are kept, so a text that ends with "+" (or is empty) has no key and no
// binding.
std::optional<Binding> parsed(const std::optional<std::string>& keys) {
  if (!keys) return std::nullopt;
  Binding binding;
  std::string_view rest = *keys;
  for (auto plus = rest.find('+'); plus != std::string_view::npos; plus = rest.find('+')) {
    addModifier(binding.mods, rest.substr(0, plus));
    rest.remove_prefix(plus + 1);
  }
  if (rest.empty()) return std::nullopt;
  binding.key = rest;
  return binding;
}

// GTK names keys by their key symbol names, so punctuation needs its name ("period", not
// "."); letters and digits are their own names. A longer key name other than "enter" is
// never bound, and neither is a character outside ASCII: GTK knows it only by a symbol name
// we do not carry.
std::optional<std::string> keyName(const std::string& key) {
  if (key == "enter") return "Return";
  if (key.size() != 1) return std::nullopt;
  static const std::map<char, const char*> kPunctuation = {
      {' ', "space"},        {'!', "exclam"},      {'"', "quotedbl"},    {'#', "numbersign"},
      {'$', "dollar"},       {'%', "percent"},     {'&', "ampersand"},   {'\'', "apostrophe"},
      {'(', "parenleft"},    {')', "parenright"},  {'*', "asterisk"},    {',', "comma"},
      {'-', "minus"},        {'.', "period"},      {'/', "slash"},       {':', "colon"},
      {';', "semicolon"},    {'<', "less"},        {'=', "equal"},       {'>', "greater"},
      {'?', "question"},     {'@', "at"},          {'[', "bracketleft"}, {'\\', "backslash"},
      {']', "bracketright"}, {'^', "asciicircum"}, {'_', "underscore"},  {'`', "grave"},
      {'{', "braceleft"},    {'|', "bar"},         {'}', "braceright"},  {'~', "asciitilde"},
  };
  char c = key[0];
  // An upper-case letter does not add Shift: "mod+N" is Control and the N key.
  if (g_ascii_isalnum(c)) return std::string(1, g_ascii_tolower(c));
  auto found = kPunctuation.find(c);
  if (found == kPunctuation.end()) return std::nullopt;
  return found->second;
}

std::string upper(const std::string& text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  char* made = g_utf8_strup(text.data(), static_cast<gssize>(text.size()));
  std::string out = made;
  g_free(made);
  return out;
}

}  // namespace

std::optional<std::string> Cmd::accelerator() const {
  if (hint) return std::nullopt;
  auto binding = parsed(keys);
  if (!binding) return std::nullopt;
  auto name = keyName(binding->key);
  if (!name) return std::nullopt;
  std::string accel;
  if (binding->mods.control) accel += "<Control>";
  if (binding->mods.alt) accel += "<Alt>";
  if (binding->mods.shift) accel += "<Shift>";
  return accel + *name;
}

// Written the way GTK labels accelerators in menus ("Shift+Ctrl+K"), so a shortcut reads the
// same in the menu bar, the palette and the shortcut sheet; only "enter" reads "Enter", the
// word on the key, where GTK would say "Return".
std::string Cmd::keysDisplay() const {
  if (keysText) return *keysText;
  auto binding = parsed(keys);
  if (!binding) return "";
  std::string text;
  if (binding->mods.shift) text += "Shift+";
  if (binding->mods.control) text += "Ctrl+";
  if (binding->mods.alt) text += "Alt+";
  return text + (binding->key == "enter" ? "Enter" : upper(binding->key));
}

std::optional<CommandTable> CommandTable::parse(std::string_view text, std::string_view locale) {
  json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!root.is_object()) return std::nullopt;
  auto commands = root.find("commands");
  auto surfaces = root.find("surfaces");
  if (commands == root.end() || !commands->is_array() || surfaces == root.end()) {
    return std::nullopt;
  }
  CommandTable table;
  for (const auto& object : *commands) {
    auto cmd = readCommand(object);
    if (!cmd) return std::nullopt;
    table.index_.try_emplace(cmd->id, table.file_.commands.size());
    table.file_.commands.push_back(std::move(*cmd));
  }
  auto read = readSurfaces(*surfaces);
  if (!read) return std::nullopt;
  for (auto [key, list] : menubarLists(*read)) *list = cleaned(*list, table, locale);
  for (auto [key, list] : otherLists(*read)) *list = cleaned(*list, table, locale);
  table.file_.surfaces = std::move(*read);
  return table;
}

CommandTable CommandTable::load(const std::filesystem::path& resourceDir, std::string_view locale) {
  auto path = resourceDir / "i18n" / "commands.json";
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  if (in) text << in.rdbuf();
  std::optional<CommandTable> table;
  if (in) table = parse(text.str(), locale);
  if (!table) {
    // The same line for a missing, unreadable or invalid file: the menus are empty either way.
    diag("commands.json is missing or invalid: " + path.string());
    return CommandTable();
  }
  return std::move(*table);
}

const CommandTable& CommandTable::shared() {
  static const CommandTable table = load(AppInfo::resourceDir(), L10n::locale());
  return table;
}

const Cmd* CommandTable::byId(std::string_view id) const {
  auto found = index_.find(id);
  return found == index_.end() ? nullptr : &file_.commands[found->second];
}

std::optional<std::string_view> CommandTable::icon(std::string_view id) {
  auto found = icons().find(id);
  if (found == icons().end()) return std::nullopt;
  return found->second;
}

// Symbolic icons of the freedesktop naming scheme as the default GNOME theme ships them;
// where the theme has no picture of the exact thing, the nearest in meaning.
const std::map<std::string_view, std::string_view>& CommandTable::icons() {
  static const std::map<std::string_view, std::string_view> kIcons = {
      {"pencil.ask", "chat-message-new-symbolic"},
      {"pencil.review", "tools-check-spelling-symbolic"},
      {"write.session", "notifications-disabled-symbolic"},
      {"write.rest", "weather-clear-night-symbolic"},
      {"read.aloud", "audio-volume-medium-symbolic"},
      {"read.reader", "view-reveal-symbolic"},
      {"read.outline", "view-list-symbolic"},
      {"write.grid", "view-grid-symbolic"},
      {"write.proof", "emblem-ok-symbolic"},
      {"write.habits", "x-office-calendar-symbolic"},
      {"doc.new", "document-new-symbolic"},
      {"doc.rename", "document-edit-symbolic"},
      {"doc.pin", "view-pin-symbolic"},
      {"doc.archive", "package-x-generic-symbolic"},
      {"doc.folder", "folder-symbolic"},
      {"folder.new", "folder-new-symbolic"},
      {"doc.history", "document-open-recent-symbolic"},
      {"doc.save_version", "document-save-symbolic"},
      {"doc.tidy", "format-justify-left-symbolic"},
      {"doc.duplicate", "edit-copy-symbolic"},
      {"doc.trash", "user-trash-symbolic"},
      {"share.copy_md", "edit-copy-symbolic"},
      {"share.copy_rich", "edit-copy-symbolic"},
      {"share.copy_wechat", "edit-copy-symbolic"},
      {"share.md", "document-save-as-symbolic"},
      {"share.docx", "document-save-as-symbolic"},
      {"share.html", "document-save-as-symbolic"},
      {"share.print", "document-print-symbolic"},
      {"fmt.text", "format-text-plaintext-symbolic"},
      {"fmt.h1", "format-text-rich-symbolic"},
      {"fmt.h2", "format-text-rich-symbolic"},
      {"fmt.h3", "format-text-rich-symbolic"},
      {"fmt.bullet", "view-list-bullet-symbolic"},
      {"fmt.numbered", "view-list-ordered-symbolic"},
      {"fmt.todo", "checkbox-checked-symbolic"},
      {"fmt.quote", "format-indent-more-symbolic"},
      {"fmt.code", "utilities-terminal-symbolic"},
      {"view.focus", "view-fullscreen-symbolic"},
      {"view.keys", "input-keyboard-symbolic"},
      {"help.whats_new", "software-update-available-symbolic"},
      {"help.feedback", "mail-send-symbolic"},
      {"go.drafts", "text-x-generic-symbolic"},
      {"go.log", "view-list-bullet-symbolic"},
      {"go.templates", "emblem-documents-symbolic"},
      {"go.settings", "preferences-system-symbolic"},
  };
  return kIcons;
}

}  // namespace tvn
