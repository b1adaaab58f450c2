// The mergeable fields of drafts, folders and notes as the service names them, each with
// its companion clock, and the one clock rule that every PATCH follows: a field takes the
// sent value only when the sent clock is strictly higher than the stored one.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>

namespace tvn {

enum class FieldType { Bool, Int, Text, TextOrNull };

struct FieldSpec {
  const char* name;
  const char* clock;
  FieldType type;
};

std::span<const FieldSpec> docFields();
std::span<const FieldSpec> folderFields();
std::span<const FieldSpec> noteFields();

// An object carrying every field and clock at its default, with "uid" set.
nlohmann::json blankRecord(std::span<const FieldSpec> fields, const std::string& uid);

// Checks a PATCH body: at least one known field, each of its JSON type, an integer
// "clock", and no member outside the fields, "clock" and `extra`. Returns the error
// message, empty when the body is acceptable.
std::string checkPatch(std::span<const FieldSpec> fields, const nlohmann::json& body,
                       std::span<const char* const> extra = {});

// Applies the fields of a checked body to `record` under the clock rule. Returns whether
// any field changed.
bool applyPatch(std::span<const FieldSpec> fields, const nlohmann::json& body,
                nlohmann::json& record);

// Overlays seeded values onto a record: only keys the record already has, and only
// values of the same JSON kind (a nullable text field also takes null).
void overlaySeed(std::span<const FieldSpec> fields, const nlohmann::json& seed,
                 nlohmann::json& record);

}  // namespace tvn
