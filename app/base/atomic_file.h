// Whole-file writes that a crash cannot leave half done: the bytes go to a temporary file
// beside the target, are flushed to disk, and only then take the target's name.
// Not for appending or for files other processes hold open for writing.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace tvn {

// Who may read the written file: only its owner (the application's own files), or whoever
// the user's umask lets read a new file (files the user saves for other programs).
enum class FileAccess { owner, umask };

// Writes the bytes to path atomically. Returns false (after a diagnostic line) when any step
// fails; the target then keeps its previous content.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         FileAccess access = FileAccess::owner);

// The same for content made by someone else: fill is handed the temporary file's path and
// returns whether it wrote it completely. Used where a library can only write to a file name.
bool writeFileAtomically(const std::filesystem::path& path,
                         const std::function<bool(const std::filesystem::path& temporary)>& fill);

}  // namespace tvn
