// Field tables and the clock rule shared by the draft, folder and note PATCHes.
#include "record_fields.h"

#include <algorithm>
#include <array>

#include "json_read.h"

namespace tvn {

namespace {

using enum FieldType;

// Describes the mergeable fields of each record kind in tables and runs all record handling from
// them. blankRecord() creates a record with every value and clock present, checkPatch() validates
// a request body, applyPatch() merges it, and overlaySeed() writes test values past the clock
// rule. checkPatch() must accept a body before applyPatch() sees it, because the latter reads the
// clock without testing it. A new table row is picked up by all four functions.
constexpr std::array kDocFields{
    FieldSpec{"pinned", "pinned_clock", Bool},
    FieldSpec{"pin_rank", "pin_rank_clock", Int},
    FieldSpec{"deleted", "deleted_clock", Bool},
    FieldSpec{"archived", "archived_clock", Bool},
    FieldSpec{"folder", "folder_clock", TextOrNull},
    FieldSpec{"folder_rank", "folder_rank_clock", Int},
};

// The clock of "sort_key" is "sort_clock", so a clock name cannot be derived from its field name
// and each row spells out both.
constexpr std::array kFolderFields{
    FieldSpec{"name", "name_clock", Text},
    FieldSpec{"sort_key", "sort_clock", Int},
    FieldSpec{"deleted", "deleted_clock", Bool},
    FieldSpec{"manual", "manual_clock", Bool},
};

constexpr std::array kNoteFields{
    FieldSpec{"body", "body_clock", Text},         FieldSpec{"decision", "decision_clock", Bool},
    FieldSpec{"reversed", "reversed_clock", Bool}, FieldSpec{"deleted", "deleted_clock", Bool},
    FieldSpec{"line", "line_clock", Text},         FieldSpec{"done", "done_clock", Bool},
};

// Each default passes hasType() for its own type, so a blank record is already well typed. The
// last return serves only values outside the enum.
nlohmann::json defaultValue(FieldType type) {
  switch (type) {
    case Bool:
      return false;
    case Int:
      return int64_t{0};
    case Text:
      return "";
    case TextOrNull:
      return nullptr;
  }
  return nullptr;
}

bool hasType(FieldType type, const nlohmann::json& value) {
  switch (type) {
    case Bool:
      return value.is_boolean();
    case Int:
      return asInt64(value).has_value();
    case Text:
      return value.is_string();
    case TextOrNull:
      return value.is_string() || value.is_null();
  }
  return false;
}

// The result points into the caller's table, not into a copy, and is null for an unknown name.
const FieldSpec* find(std::span<const FieldSpec> fields, const std::string& name) {
  auto it = std::find_if(fields.begin(), fields.end(),
                         [&](const FieldSpec& f) { return name == f.name; });
  return it == fields.end() ? nullptr : &*it;
}

}  // namespace

std::span<const FieldSpec> docFields() {
  return kDocFields;
}
std::span<const FieldSpec> folderFields() {
  return kFolderFields;
}
std::span<const FieldSpec> noteFields() {
  return kNoteFields;
}

nlohmann::json blankRecord(std::span<const FieldSpec> fields, const std::string& uid) {
  nlohmann::json record = {{"uid", uid}};
  for (const auto& field : fields) {
    record[field.name] = defaultValue(field.type);
    // With clocks at 0 and a strict comparison in applyPatch(), the first change to a field needs
    // a clock of at least 1.
    record[field.clock] = int64_t{0};
  }
  return record;
}

std::string checkPatch(std::span<const FieldSpec> fields, const nlohmann::json& body,
                       std::span<const char* const> extra) {
  if (!body.is_object()) return "The body must be a JSON object";
  if (!intMember(body, "clock")) return "\"clock\" must be a 64-bit integer";
  int known = 0;
  for (const auto& [key, value] : body.items()) {
    if (key == "clock") continue;
    // Extra members are skipped without a type check and do not count as a change, so the caller
    // has to validate them. A body with only "clock" and extras ends in "No field to change".
    if (std::any_of(extra.begin(), extra.end(), [&](const char* e) { return key == e; })) {
      continue;
    }
    const FieldSpec* field = find(fields, key);
    if (!field) return "Unknown field \"" + key + "\"";
    if (!hasType(field->type, value)) return "Field \"" + key + "\" has the wrong type";
    ++known;
  }
  if (known == 0) return "No field to change";
  return {};
}

bool applyPatch(std::span<const FieldSpec> fields, const nlohmann::json& body,
                nlohmann::json& record) {
  int64_t clock = *intMember(body, "clock");
  bool changed = false;
  for (const auto& field : fields) {
    if (!body.contains(field.name)) continue;
    // One sent clock is compared with each field's own. With clock 5 against a stored name_clock
    // of 7 and sort_clock of 3, the name stays while sort_key is taken and its clock becomes 5. A
    // repeated PATCH has an equal clock and changes nothing.
    if (clock <= intMember(record, field.clock).value_or(0)) continue;
    record[field.name] = body.at(field.name);
    record[field.clock] = clock;
    changed = true;
  }
  return changed;
}

// Values that do not fit are skipped silently, and a seed that is not an object leaves the record
// as it is.
void overlaySeed(std::span<const FieldSpec> fields, const nlohmann::json& seed,
                 nlohmann::json& record) {
  if (!seed.is_object()) return;
  for (const auto& [key, value] : seed.items()) {
    if (!record.contains(key)) continue;
    const nlohmann::json& current = record.at(key);
    const FieldSpec* field = find(fields, key);
    // Keys outside the table, such as the clocks and "uid", are judged by the kind of value the
    // record holds now. A seed can therefore set name_clock to 9, because the stored 0 is an
    // integer.
    bool fits = field ? hasType(field->type, value)
                      : (current.is_boolean() && value.is_boolean()) ||
                            (current.is_string() && value.is_string()) ||
                            (current.is_number_integer() && asInt64(value).has_value());
    if (fits) record[key] = value;
  }
}

}  // namespace tvn
