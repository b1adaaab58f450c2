// The save dialog for files the application writes from a draft: exports and the page's own
// saves. It only chooses the place; the caller writes the file.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtkmm/window.h>

namespace tvn {

class ExportDialog {
 public:
  ExportDialog() = delete;

  // Asks where to save, with `name` in the name field and folder creation allowed. With an
  // extension the desktop knows a file type for, only files of that type are listed. With a
  // parent the dialog is modal on it. `chosen` gets the confirmed local path, or nothing.
  static void choose(const std::string& name, const std::string& extension, Gtk::Window* parent,
                     std::function<void(std::optional<std::filesystem::path>)> chosen);
};

}  // namespace tvn
