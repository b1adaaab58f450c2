// What the store refused until a quit, kept in a file of its own until the next start hands
// it to the store again. The files of one store and one kind: beside the database, and, for a
// disk too full to take even that, in the user's runtime folder (memory on most systems).
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tvn {

using Json = nlohmann::json;

// Where `kind` ("unsaved") of `storeFile` is kept over a quit, in the order they are tried.
std::vector<std::filesystem::path> keptFiles(const std::filesystem::path& storeFile,
                                             std::string_view kind);

// Writes `kept` to the first of keptFiles() that takes it. False when none did.
bool keepOverQuit(const std::filesystem::path& storeFile, std::string_view kind, const Json& kept);

// Hands the object of each kept file of `kind` to `take`, then removes the file; a file that
// holds no object is left as it is. False when there was no file.
bool takeKept(const std::filesystem::path& storeFile, std::string_view kind,
              const std::function<void(const Json&)>& take);

}  // namespace tvn
