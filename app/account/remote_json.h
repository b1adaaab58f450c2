// Decodes the entries of the service's change feed ("docs", "folders", "notes") into the
// store's merge types. Every key is optional: an absent key, or one of another JSON type,
// takes the default. Numbers are read as exact signed 64-bit integers, since clocks pass
// 2^53 (the largest exact double) within this decade.
#pragma once

#include <nlohmann/json.hpp>

#include "store/remote.h"

namespace tvn {

RemoteDoc remoteDocFromJson(const nlohmann::json& entry);
RemoteFolder remoteFolderFromJson(const nlohmann::json& entry);
RemoteNote remoteNoteFromJson(const nlohmann::json& entry);

}  // namespace tvn
