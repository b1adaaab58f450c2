#include "views/window/export_dialog.h"

#include <giomm/contenttype.h>
#include <glibmm/main.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/filefilter.h>

#include <memory>

namespace tvn {
namespace {

// A filter for the type of files with the extension, when the desktop knows one.
Glib::RefPtr<Gtk::FileFilter> filterFor(const std::string& extension) {
  if (extension.empty()) return {};
  bool uncertain = false;
  auto type = Gio::content_type_guess("file." + extension, nullptr, 0, uncertain);
  if (Gio::content_type_is_unknown(type)) return {};  // guessed from the name alone
  auto filter = Gtk::FileFilter::create();
  filter->set_name(Gio::content_type_get_description(type));
  filter->add_suffix(extension);
  if (auto mime = Gio::content_type_get_mime_type(type); !mime.empty()) filter->add_mime_type(mime);
  return filter;
}

}  // namespace

void ExportDialog::choose(const std::string& name, const std::string& extension,
                          Gtk::Window* parent,
                          std::function<void(std::optional<std::filesystem::path>)> chosen) {
  auto dialog = Gtk::FileChooserNative::create("", Gtk::FileChooser::Action::SAVE);
  if (parent) dialog->set_transient_for(*parent);
  dialog->set_modal(parent != nullptr);
  dialog->set_create_folders(true);
  dialog->set_current_name(name);
  if (auto filter = filterFor(extension)) dialog->set_filter(filter);
  // The dialog keeps itself until it answers; the holder is let go after the answer.
  auto holder = std::make_shared<Glib::RefPtr<Gtk::FileChooserNative>>(dialog);
  dialog->signal_response().connect([holder, chosen = std::move(chosen)](int response) {
    std::optional<std::filesystem::path> path;
    if (response == Gtk::ResponseType::ACCEPT) {
      if (auto file = (*holder)->get_file(); file && !file->get_path().empty())
        path = file->get_path();
    }
    Glib::signal_idle().connect_once([holder] { holder->reset(); });
    chosen(path);
  });
  dialog->show();
}

}  // namespace tvn
