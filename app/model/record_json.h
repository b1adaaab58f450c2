// The editor page's form of a stored draft.
#pragma once

#include <nlohmann/json.hpp>

#include "store/rows.h"

namespace tvn {

nlohmann::json recordJson(const DraftRecord& record);

}  // namespace tvn
