/*
 * Carries the display preferences between the struct, the stored JSON and the web JSON. Two field
 * tables drive the loops of every conversion, so a field is described once. Reading the stored
 * form is all or nothing, while merging the web form decides field by field. The queue of unsent
 * changes is a separate record, read and written back whole by queue() and retire().
 */
#include "model/prefs.h"

#include <array>
#include <initializer_list>
#include <string_view>

#include "platform/defaults.h"

namespace tvn {
namespace {

using nlohmann::json;

constexpr std::string_view kStored = "prefs";
constexpr std::string_view kPending = "prefs.pending";

// The allowed list does not own its texts; it stays valid because the table in textFields() is
// static.
struct TextField {
  std::string Prefs::*member;
  const char* stored;
  const char* web;
  std::initializer_list<std::string_view> allowed;
};

struct FlagField {
  bool Prefs::*member;
  const char* stored;
  const char* web;
};

// A row added here takes part in storing, reading, the web form, merging and the change queue.
// Stored objects that lack its key then read as incomplete, and load() gives defaults for all
// fields.
const std::array<TextField, 6>& textFields() {
  static const std::array<TextField, 6> fields{{
      {&Prefs::theme, "theme", "theme", {"white", "warm", "ink", "system"}},
      {&Prefs::font, "font", "font", {"serif", "sans", "mono"}},
      {&Prefs::size, "size", "size", {"s", "m", "l"}},
      {&Prefs::width, "width", "width", {"s", "m", "l"}},
      {&Prefs::para, "para", "para", {"space", "indent"}},
      {&Prefs::typewriterMode, "typewriterMode", "typewriter_mode", {"off", "focus", "always"}},
  }};
  return fields;
}

const std::array<FlagField, 2>& flagFields() {
  static const std::array<FlagField, 2> fields{{
      {&Prefs::focusParagraph, "focusParagraph", "focus_paragraph"},
      {&Prefs::showAuthorship, "showAuthorship", "show_authorship"},
  }};
  return fields;
}

bool allows(const TextField& field, std::string_view value) {
  for (auto allowed : field.allowed) {
    if (allowed == value) return true;
  }
  return false;
}

// Removing an empty record loses nothing, since pending() reads an absent one as an empty object.
void writePending(const json& record) {
  if (record.empty()) {
    Defaults::remove(kPending);
  } else {
    Defaults::setJson(kPending, record);
  }
}

}  // namespace

json Prefs::stored() const {
  json object = json::object();
  for (const auto& field : textFields()) object[field.stored] = this->*field.member;
  for (const auto& field : flagFields()) object[field.stored] = this->*field.member;
  return object;
}

std::optional<Prefs> Prefs::fromStored(const json& object) {
  if (!object.is_object()) return std::nullopt;
  Prefs prefs;
  for (const auto& field : textFields()) {
    auto value = object.find(field.stored);
    if (value == object.end() || !value->is_string()) return std::nullopt;
    prefs.*field.member = value->get<std::string>();
  }
  for (const auto& field : flagFields()) {
    auto value = object.find(field.stored);
    if (value == object.end() || !value->is_boolean()) return std::nullopt;
    prefs.*field.member = value->get<bool>();
  }
  return prefs;
}

Prefs Prefs::load() {
  auto object = Defaults::getJson(kStored);
  if (!object) return Prefs{};
  return fromStored(*object).value_or(Prefs{});
}

void Prefs::save() const {
  Defaults::setJson(kStored, stored());
}

json Prefs::forWeb() const {
  json web = json::object();
  for (const auto& field : textFields()) web[field.web] = this->*field.member;
  for (const auto& field : flagFields()) web[field.web] = this->*field.member;
  // Derived from typewriter_mode and in neither table, so merging() ignores it. Going from "focus"
  // to "always" queues typewriter_mode alone.
  web["typewriter"] = typewriterMode == "always";
  return web;
}

Prefs Prefs::merging(const json& web) const {
  Prefs merged = *this;
  if (!web.is_object()) return merged;
  for (const auto& field : textFields()) {
    auto value = web.find(field.web);
    // The order of the tests matters: the iterator may be read only when it is not end(), and
    // get<std::string>() throws on another type. On the defaults, {"theme":"warm","size":"xl"}
    // changes the theme and keeps size "m".
    if (value != web.end() && value->is_string() && allows(field, value->get<std::string>())) {
      merged.*field.member = value->get<std::string>();
    }
  }
  for (const auto& field : flagFields()) {
    auto value = web.find(field.web);
    if (value != web.end() && value->is_boolean()) merged.*field.member = value->get<bool>();
  }
  return merged;
}

// Both sides come from forWeb() and have the same keys, so theirs[key] adds no nulls. Theme "warm"
// changed to "ink" gives {"theme":"ink"}, the newer value.
json Prefs::changes(const Prefs& older) const {
  json mine = forWeb(), theirs = older.forWeb(), changed = json::object();
  for (const auto& [key, value] : mine.items()) {
    if (key != "typewriter" && theirs[key] != value) changed[key] = value;
  }
  return changed;
}

// Callers rely on getting an object: update() throws on other kinds of JSON.
json Prefs::pending() {
  auto record = Defaults::getJson(kPending);
  if (!record || !record->is_object()) return json::object();
  return *record;
}

void Prefs::queue(const json& changes) {
  json record = pending();
  if (changes.is_object()) record.update(changes);
  writePending(record);
}

// The queue is read again here because it may have changed during the send. If theme "ink" and
// size "l" were sent and the theme is now queued as "warm", size is dropped and "warm" waits for
// the next send.
void Prefs::retire(const json& sent) {
  if (!sent.is_object()) return;
  json record = pending();
  for (const auto& [key, value] : sent.items()) {
    auto queued = record.find(key);
    if (queued != record.end() && *queued == value) record.erase(queued);
  }
  writePending(record);
}

}  // namespace tvn
