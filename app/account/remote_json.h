// Decodes the entries of the service's change feed ("docs", "folders", "notes") into the
// store's merge types. Every key is optional: an absent key, or null, takes the default. A
// present key of another JSON type (a body that is a number, a time written as text, a clock
// with a fraction or beyond the signed 64-bit range) means the entry is not what the service
// meant to send: it is skipped, with a diagnostic line naming the key, so that no blank or
// misdated value is merged in its place. Numbers are read as exact signed 64-bit integers,
// since clocks pass 2^53 (the largest exact double) within this decade. Values are held in
// range: a negative word count reads as 0, texts lose their NUL bytes, a folder name is cut
// to the length a name typed here may have, and a zone this machine does not know is left
// out (times out of range are the merges' to judge). Safe on any thread.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "store/remote.h"

namespace tvn {

// Nothing for an entry that is no object, has no text "uid", or has a mistyped key.
std::optional<RemoteDoc> remoteDocFromJson(const nlohmann::json& entry);
std::optional<RemoteFolder> remoteFolderFromJson(const nlohmann::json& entry);
std::optional<RemoteNote> remoteNoteFromJson(const nlohmann::json& entry);

}  // namespace tvn
