// Diagnostic lines of the extension host. Standard output carries the framed reply to the
// browser, so every diagnostic goes to standard error as a line beginning "[tvn] ".
// Nothing secret (the token, the texts being edited) is ever passed here.
#pragma once

#include <string_view>

namespace tvn {

void diag(std::string_view message);

}  // namespace tvn
