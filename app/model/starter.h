// The template catalogue: the templates a new draft can start from, read once from
// "i18n/starters.json" in the resource folder, offered by the interface language and arranged
// in the file's groups; and the definition of one template that the editor page turns into
// its form. The texts of a template are not in the file: they are translations under
// "tpl.<slug>." keys. No GTK here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tvn {

// One template of the catalogue, identified by its slug.
struct Starter {
  // One input of the template's form.
  struct Field {
    std::string key;   // stem of its label keys, "tpl.<slug>.<key>"
    std::string type;  // kind of input, for the page; only "select" means a list of choices
    bool required = false;
    bool operator==(const Field&) const = default;
  };

  std::string slug;
  std::string group;
  std::optional<std::vector<std::string>> locales;  // languages it is offered in; none: all
  std::optional<std::vector<std::string>> except;   // languages it is never offered in
  std::vector<Field> fields;
  std::vector<std::string> opts;  // the page's generation options: "tone", "length", "lang"

  bool operator==(const Starter&) const = default;

  // Whether the template is offered in the interface language `locale` (exact codes).
  bool offeredIn(std::string_view locale) const;

  // What the page's starter() receives: "slug"; "title" and "about" (the translations of
  // "tpl.<slug>.title" and ".about"); "fields", one object per field with "key", "type",
  // "required", "label", "placeholder" (empty for a select) and "options" (a select's
  // choices, else empty); and "opts", the flags "tone", "length" and "lang", each on when
  // `opts` names it exactly.
  nlohmann::json definition() const;
};

// The templates of one group, in catalogue order.
struct StarterGroup {
  std::string key;  // heading: "starter.group.<key>"
  std::vector<Starter> items;
  bool operator==(const StarterGroup&) const = default;
};

class StarterCatalogue {
 public:
  StarterCatalogue() = delete;

  // The catalogue file as written: the group keys in display order and every template.
  struct File {
    std::vector<std::string> groups;
    std::vector<Starter> starters;
    bool operator==(const File&) const = default;
  };

  // The file's text read strictly: none when it is no JSON, or any required key anywhere is
  // missing or of another type (an optional key may be absent or null). One bad template
  // thus refuses the whole file.
  static std::optional<File> parse(std::string_view text);
  // <resourceDir>/i18n/starters.json, or the empty catalogue when it is missing, unreadable
  // or refused. Reports nothing: without a catalogue the page simply shows no templates.
  static File load(const std::filesystem::path& resourceDir);

  // The groups of the file in its order, each with the templates offered in `locale` in
  // file order; groups left empty are dropped, and templates of groups the file does not
  // list are never shown.
  static std::vector<StarterGroup> arrange(const File& file, std::string_view locale);

  // The process's groups: loaded from the resource folder and arranged for the interface
  // language at first use, then fixed (a new language takes a new process). Thread-safe.
  static const std::vector<StarterGroup>& groups();

  // The choices of a select from its translated text: split at commas, spaces and tabs
  // trimmed from each piece, empty pieces dropped, duplicates kept.
  static std::vector<std::string> choices(std::string_view text);
};

}  // namespace tvn
