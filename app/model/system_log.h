// Sends the "[tvn] " diagnostic lines to the system log through g_log with the domain "tvn"
// (journald when present, standard error otherwise).
#pragma once

namespace tvn {

void useSystemLog();

}  // namespace tvn
