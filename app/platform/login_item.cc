/*
 * Turns launch at login on and off by writing, reading back and removing one desktop entry file.
 * Switching on builds the text through entryText, which passes each argument through execArgument;
 * switching off and enabled both start from readEntry and go on only if the text carries the mark
 * line. The launched flag is separate: it lives in memory for this process and is not derived from
 * the entry.
 */
#include "platform/login_item.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/app_info.h"
#include "base/atomic_file.h"
#include "base/diag.h"

namespace tvn::LoginItem {
namespace {

bool launched = false;

// Marks an entry as ours, so removing it never deletes one the user or another program made.
constexpr std::string_view kMark = "X-Tavrin-Login-Item=true";

// A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask, and so is an empty
// one. Without HOME the result is "/.config".
std::filesystem::path configHome() {
  const char* chosen = std::getenv("XDG_CONFIG_HOME");
  if (chosen && chosen[0] == '/') return chosen;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "/") / ".config";
}

std::optional<std::string> readEntry() {
  std::ifstream in(entryFile());
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Compares whole lines exactly, so a match inside a longer line does not count. A trailing
// carriage return is dropped first, so text with CRLF endings matches too.
bool hasLine(const std::string& text, std::string_view line) {
  std::istringstream lines(text);
  for (std::string each; std::getline(lines, each);) {
    if (!each.empty() && each.back() == '\r') each.pop_back();
    if (each == line) return true;
  }
  return false;
}

}  // namespace

void setLaunchedAtLogin(bool value) {
  launched = value;
}
bool launchedAtLogin() {
  return launched;
}

std::filesystem::path entryFile() {
  return configHome() / "autostart" / "com.tavrin.mac.desktop";
}

// Works in two layers: quoting for the command line, then escaping for the file. The argument a$b
// holds a reserved character, so it becomes "a\$b" with its quotes, and the second pass doubles
// the backslash to give "a\\$b". An empty argument becomes a bare pair of quotes, since otherwise
// it would vanish from the line.
std::optional<std::string> execArgument(std::string_view argument) {
  // Characters that make the desktop's command-line parser treat an argument specially.
  constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
  if (argument.find('\0') != std::string_view::npos) return std::nullopt;
  const bool quote = argument.empty() || argument.find_first_of(reserved) != std::string_view::npos;
  std::string quoted;
  if (quote) quoted += '"';
  for (char c : argument) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
    quoted += c;
    if (c == '%') quoted += '%';  // a lone "%" would start a field code
  }
  if (quote) quoted += '"';
  // The string-value escapes come on top: the reader undoes them before it parses the line.
  std::string value;
  for (char c : quoted) {
    switch (c) {
      case '\\':
        value += "\\\\";
        break;
      case '\n':
        value += "\\n";
        break;
      case '\t':
        value += "\\t";
        break;
      case '\r':
        value += "\\r";
        break;
      default:
        value += c;
    }
  }
  return value;
}

std::string entryText(const std::vector<std::string>& argv) {
  std::string exec;
  for (const auto& argument : argv) {
    auto written = execArgument(argument);
    if (!written) continue;
    if (!exec.empty()) exec += ' ';
    exec += *written;
  }
  std::string text = "[Desktop Entry]\nType=Application\nName=Tavrin\nExec=" + exec + "\n";
  text += "X-GNOME-Autostart-enabled=true\n";
  text += std::string(kMark) + "\n";
  return text;
}

std::string program() {
  auto self = AppInfo::programFile();
  return self.empty() ? "tavrin" : self.string();
}

std::optional<std::string> set(bool on) {
  const auto file = entryFile();
  if (on) {
    std::error_code failed;
    std::filesystem::create_directories(file.parent_path(), failed);
    if (failed) {
      diag("autostart folder " + file.parent_path().string() + ": " + failed.message());
      return failed.message();
    }
    if (!writeFileAtomically(file, entryText({program(), "--login"})))
      return "cannot write " + file.string();
    return std::nullopt;
  }
  auto text = readEntry();
  if (!text || !hasLine(*text, kMark)) return std::nullopt;  // nothing of ours to remove
  std::error_code failed;
  // A file that vanished since it was read is no error: remove returns false and leaves the code
  // clear.
  std::filesystem::remove(file, failed);
  if (failed) {
    diag("autostart entry " + file.string() + ": " + failed.message());
    return failed.message();
  }
  return std::nullopt;
}

bool enabled() {
  auto text = readEntry();
  return text && hasLine(*text, kMark) && !hasLine(*text, "Hidden=true") &&
         !hasLine(*text, "X-GNOME-Autostart-enabled=false");
}

}  // namespace tvn::LoginItem
