/*
 * Reads a catalogue of starters from JSON, arranges it in groups for one locale and describes each
 * starter as a form with translated texts. Reading is all or nothing: a failed check in a field or
 * starter travels up as none through readField, readStarter and parse, and load turns it into an
 * empty catalogue. The catalogue holds only keys; the shown texts are looked up when definition()
 * is called.
 */
#include "model/starter.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>

#include "base/app_info.h"
#include "base/json_read.h"
#include "model/l10n.h"

namespace tvn {
namespace {

// A key read as the file's rules say: none when the key is present with another type (a
// refusal wherever it is), an empty inner value when it is absent or null (a refusal only
// where the key is required).
template <typename T>
using Read = std::optional<std::optional<T>>;

Read<std::string> text(const Json& object, std::string_view key) {
  const Json* found = json::member(object, key);
  // in_place fills the outer optional and leaves the inner one empty. A plain nullopt would make
  // the outer one empty, which callers take as a refusal.
  if (!found || found->is_null()) return Read<std::string>(std::in_place);
  if (!found->is_string()) return std::nullopt;
  return Read<std::string>(std::in_place, found->get<std::string>());
}

Read<std::vector<std::string>> texts(const Json& object, std::string_view key) {
  const Json* found = json::member(object, key);
  if (!found || found->is_null()) return Read<std::vector<std::string>>(std::in_place);
  if (!found->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const Json& each : *found) {
    // One entry of another type refuses the whole list, while an empty array passes as a list that
    // is present and empty.
    if (!each.is_string()) return std::nullopt;
    out.push_back(each.get<std::string>());
  }
  return Read<std::vector<std::string>>(std::in_place, std::move(out));
}

// A required key present with its type, else none.
template <typename T>
std::optional<T> required(Read<T> read) {
  if (!read || !*read) return std::nullopt;
  return std::move(**read);
}

std::optional<Starter::Field> readField(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  auto key = required(text(object, "key"));
  auto type = required(text(object, "type"));
  // Read without a helper: an absent, null or non-boolean flag refuses the field.
  const Json* flag = json::member(object, "required");
  if (!key || !type || !flag || !flag->is_boolean()) return std::nullopt;
  return Starter::Field{std::move(*key), std::move(*type), flag->get<bool>()};
}

std::optional<Starter> readStarter(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  Starter starter;
  auto slug = required(text(object, "slug"));
  auto group = required(text(object, "group"));
  auto locales = texts(object, "locales");
  auto except = texts(object, "except");
  auto opts = required(texts(object, "opts"));
  const Json* fields = json::member(object, "fields");
  // `locales` and `except` are tested in their outer layer only, so they may be absent but not of
  // a wrong type. The others have been through required() and must be there.
  if (!slug || !group || !locales || !except || !opts || !fields || !fields->is_array())
    return std::nullopt;
  for (const Json& each : *fields) {
    auto field = readField(each);
    if (!field) return std::nullopt;
    starter.fields.push_back(std::move(*field));
  }
  starter.slug = std::move(*slug);
  starter.group = std::move(*group);
  // Assigns the inner optional as it is, so an absent list stays distinct from an empty one, which
  // offeredIn treats differently.
  starter.locales = std::move(*locales);
  starter.except = std::move(*except);
  starter.opts = std::move(*opts);
  return starter;
}

bool holds(const std::vector<std::string>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

}  // namespace

// Absent `locales` admits every locale, an empty list none. `except` wins when both name the
// locale. Names are compared whole, so "de" does not cover "de-AT".
bool Starter::offeredIn(std::string_view locale) const {
  return (!locales || holds(*locales, locale)) && (!except || !holds(*except, locale));
}

nlohmann::json Starter::definition() const {
  const std::string stem = "tpl." + slug;
  Json list = Json::array();
  for (const Field& field : fields) {
    // For slug "mail" and field "to" the label is looked up as "tpl.mail.to" and the placeholder
    // as "tpl.mail.to.ph".
    const std::string key = stem + "." + field.key;
    const bool select = field.type == "select";
    // A select field gets options and an empty placeholder, any other type a placeholder and no
    // options; both keys are there either way.
    list.push_back({{"key", field.key},
                    {"type", field.type},
                    {"required", field.required},
                    {"label", t(key)},
                    {"placeholder", select ? std::string() : t(key + ".ph")},
                    {"options", select ? StarterCatalogue::choices(t(key + ".options"))
                                       : std::vector<std::string>{}}});
  }
  Json flags = Json::object();
  // Gives all three flags, true or false; other words in `opts` do not come through.
  for (const char* option : {"tone", "length", "lang"}) flags[option] = holds(opts, option);
  return {{"slug", slug},
          {"title", t(stem + ".title")},
          {"about", t(stem + ".about")},
          {"fields", std::move(list)},
          {"opts", std::move(flags)}};
}

std::optional<StarterCatalogue::File> StarterCatalogue::parse(std::string_view text) {
  // With exceptions off, malformed text yields a discarded value, which is not an object and so
  // fails the next test.
  Json root = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!root.is_object()) return std::nullopt;
  auto groups = required(texts(root, "groups"));
  const Json* starters = json::member(root, "starters");
  if (!groups || !starters || !starters->is_array()) return std::nullopt;
  File file;
  file.groups = std::move(*groups);
  for (const Json& each : *starters) {
    auto starter = readStarter(each);
    if (!starter) return std::nullopt;
    file.starters.push_back(std::move(*starter));
  }
  return file;
}

StarterCatalogue::File StarterCatalogue::load(const std::filesystem::path& resourceDir) {
  std::ifstream in(resourceDir / "i18n" / "starters.json", std::ios::binary);
  // A file that cannot be opened ends like one that cannot be parsed: no groups and no starters.
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  return parse(text.str()).value_or(File{});
}

// Groups follow the order of file.groups and starters their order in the file. A starter whose
// group is not listed there appears nowhere, and a group left without starters is dropped.
std::vector<StarterGroup> StarterCatalogue::arrange(const File& file, std::string_view locale) {
  std::vector<StarterGroup> out;
  for (const std::string& key : file.groups) {
    StarterGroup group{key, {}};
    for (const Starter& starter : file.starters)
      if (starter.group == key && starter.offeredIn(locale)) group.items.push_back(starter);
    if (!group.items.empty()) out.push_back(std::move(group));
  }
  return out;
}

const std::vector<StarterGroup>& StarterCatalogue::groups() {
  // Made once, on the first call, so the locale must be settled before then; a later change of it
  // has no effect here.
  static const std::vector<StarterGroup> arranged =
      arrange(load(AppInfo::resourceDir()), L10n::locale());
  return arranged;
}

// Pieces are trimmed of spaces and tabs and empty ones dropped: " a, ,b c," gives "a" and "b c".
std::vector<std::string> StarterCatalogue::choices(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view piece = text.substr(start, comma - start);
    const size_t first = piece.find_first_not_of(" \t");
    if (first != std::string_view::npos) {
      const size_t last = piece.find_last_not_of(" \t");
      out.emplace_back(piece.substr(first, last - first + 1));
    }
    // After the last piece `comma` is the text's size, so this goes one past it and ends the loop.
    start = comma + 1;
  }
  return out;
}

}  // namespace tvn
