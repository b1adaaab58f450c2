// Every text Tavrin shows goes through t(): a dotted key looked up in the translation table
// of the interface language (resources/i18n/<lang>.json), with plural forms and named
// placeholders. L10n holds that language, its table and the number and date formatters.
// The language is fixed for the life of the process; a new choice needs a new process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tvn {

// Placeholder values by name: t("app.folder.moved", {{"name", folder}}).
using Placeholders = std::map<std::string, std::string, std::less<>>;

// The translation of key with each "{name}" replaced by its value. With a count the plural
// form "key.one" or "key.other" is used (falling back to "key.other", then "key"), and
// "{count}" becomes the count in the language's digits unless the caller gives "count".
// Values are inserted in one pass: a value that itself holds "{name}" stays as it is.
// A key without a translation shows the key.
std::string t(std::string_view key, const Placeholders& values = {},
              std::optional<int64_t> count = std::nullopt);

class L10n {
 public:
  L10n() = delete;

  using Table = std::map<std::string, std::string, std::less<>>;

  // The interface language code: the first supported one the process prefers, else "en".
  static const std::string& locale();
  // The bytes of the language's table file, "{}" when it cannot be read. The editor page
  // gets them as they are.
  static const std::string& raw();
  // The table: raw() as a JSON object, members that are not text dropped.
  static const Table& dict();

  // n with the language's grouping ("1,234" in English); plain digits if formatting fails.
  static std::string number(int64_t n);
  // A moment (seconds since 1970) as a short date: month and day, and with the year.
  static std::string shortDate(double moment);
  static std::string longDate(double moment);
  // The moment relative to now in short units ("5 min. ago").
  static std::string relative(double moment, double now);
  // The short text for a moment used in lists: just now, relative within two days, else a
  // date, with the year when it is not the current one.
  static std::string when(double moment);
  static std::string when(double moment, double now);

  // Replaces the language for the rest of the process, with the table read from
  // AppInfo::resourceDir() or, when given, the table file content raw. Tests pin a language so.
  // References from locale(), raw() and dict() do not outlive it, nor reset().
  static void use(std::string_view locale, std::optional<std::string> raw = std::nullopt);

  // Forgets the language, so that the next use determines it again from the user's choice
  // and the environment.
  static void reset();
};

}  // namespace tvn
