// Shows a file in the desktop's file manager with the file chosen, through the file
// managers' common D-Bus interface; where no file manager offers it, opens the file's folder.
#pragma once

#include <filesystem>
#include <functional>

namespace tvn {

// Asks org.freedesktop.FileManager1 on the session bus to show `file` selected; when the call
// fails (no such service, or it refuses), `otherwise` runs instead. Returns at once: the
// answer comes on the main loop.
void showInFiles(const std::filesystem::path& file, std::function<void()> otherwise);

}  // namespace tvn
