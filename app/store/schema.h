// The database schema as thirteen numbered migration scripts. Script N brings a file from
// version N - 1 to N and ends by setting "PRAGMA user_version = N".
#pragma once

#include <array>

namespace tvn::schema {

inline constexpr int kVersion = 13;

// Script N is at index N - 1.
const std::array<const char*, kVersion>& scripts();

// The schema of version kVersion in one script, for a file that holds nothing yet: the same
// tables, columns, indexes and triggers as the scripts leave, made at once.
const char* fresh();

}  // namespace tvn::schema
