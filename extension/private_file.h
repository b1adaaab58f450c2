// Reads a small file that must be the user's own secret: a regular file (a symbolic link
// is not followed), owned by the user running the host, with no permissions for group or
// others, and no larger than a limit. Anything else reads as nothing, so a file that
// someone else could have planted or read is never trusted.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace tvn {

std::optional<std::string> readPrivateFile(const std::filesystem::path& path, size_t maxBytes);

}  // namespace tvn
