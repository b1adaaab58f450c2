/*
 * Installs a diagnostic sink that passes each line to g_log as an argument, never as the format.
 */
#include "model/system_log.h"

#include <glib.h>
#include <string>

#include "base/diag.h"

namespace tvn {

void useSystemLog() {
  setDiagSink([](std::string_view line) {
    std::string text(line);
    g_log("tvn", G_LOG_LEVEL_MESSAGE, "%s", text.c_str());
  });
}

}  // namespace tvn
