// The log's two serif faces (a Latin face falling back to a Chinese one, and the Chinese
// face alone for a few punctuation marks in Chinese text), read once per process from the
// font files under the editor page's assets, off the main thread. Until they arrive, and
// for good when they cannot be loaded, a 17-pixel serif stands in. Views listen to
// `changed()` and set the faces again. Main thread only, apart from the loading itself.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include <gtkmm/textbuffer.h>
#include <gtkmm/widget.h>
#include <pangomm/context.h>
#include <pangomm/fontdescription.h>
#include <pangomm/fontmap.h>
#include <sigc++/signal.h>

namespace tvn {

class LogFonts {
 public:
  // The process's faces, from the application's resources.
  static LogFonts& shared();
  // Faces from another folder (tests).
  explicit LogFonts(std::filesystem::path assets);
  ~LogFonts();
  LogFonts(const LogFonts&) = delete;
  LogFonts& operator=(const LogFonts&) = delete;

  // Starts the one load and returns at once; later calls do nothing.
  void load();
  bool started() const { return started_; }
  // The load has ended, with the faces or without.
  bool finished() const { return finished_; }

  // The Latin face with its fallbacks, and the Chinese face; none until loaded.
  const std::optional<Pango::FontDescription>& body() const { return body_; }
  const std::optional<Pango::FontDescription>& cjk() const { return cjk_; }
  // The fonts the faces are found in (the desktop's and the log's files); none until
  // loaded. Widgets that set text in the faces use it.
  const Glib::RefPtr<Pango::FontMap>& fontMap() const { return fontMap_; }
  // Emitted when the faces change (once, when they arrive).
  sigc::signal<void()>& changed() { return changed_; }

  // The stand-in: the desktop's serif at 17 pixels.
  static const Pango::FontDescription& fallback();
  // The face to set text in now.
  Pango::FontDescription face() const { return body_ ? *body_ : fallback(); }
  // Sets the faces on all of a buffer's text: the face over everything, the Chinese face
  // over the punctuation marks that take it. Other tags stay.
  void style(const Glib::RefPtr<Gtk::TextBuffer>& buffer) const;
  // Lets a widget find the faces: it takes the log's font map once loaded.
  void use(Gtk::Widget& widget) const;
  // The height of one line of the current face, in whole pixels.
  int lineHeight(const Glib::RefPtr<Pango::Context>& context) const;

 private:
  struct Loading;

  std::filesystem::path assets_;
  bool started_ = false;
  bool finished_ = false;
  std::optional<Pango::FontDescription> body_;
  std::optional<Pango::FontDescription> cjk_;
  Glib::RefPtr<Pango::FontMap> fontMap_;
  sigc::signal<void()> changed_;
  struct LastHeight {
    Glib::RefPtr<Pango::FontMap> map;  // held, so that its address names it
    const void* language = nullptr;    // interned by Pango for the process
    guint face = 0;
    int height = 0;
  };
  mutable std::optional<LastHeight> lastHeight_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tvn
