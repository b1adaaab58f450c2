// The plain-text field every note is typed into: the log's faces and line spacing, a height
// that follows the wrapped text, Ctrl+Return to save, Ctrl+D for the decision mark, Escape,
// focus reports, a placeholder, and #tag completion from the tags already used, offered in
// a list under the caret. The callers hold the text; the field reports each change.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtkmm/listbox.h>
#include <gtkmm/popover.h>
#include <gtkmm/textview.h>
#include <sigc++/connection.h>

namespace tvn {

class NoteField : public Gtk::TextView {
 public:
  NoteField();
  ~NoteField() override;

  std::string text() const;
  // Replaces the text, unless it is equal already (then the caret stays where it is).
  void setText(const std::string& text);
  void setPlaceholder(const std::string& placeholder);
  // The tag labels offered for completion, in this order.
  void setTagLabels(std::vector<std::string> labels) { labels_ = std::move(labels); }
  // Takes the keyboard, caret at the end, when the field first appears in a window.
  void focusOnAppear() { focusWhenShown_ = true; }

  std::function<void()> onSave;            // Ctrl+Return or Ctrl+Enter
  std::function<void()> onToggleDecision;  // Ctrl+D; without it the key is the text view's
  std::function<void()> onEscape;          // Escape outside input-method composition
  std::function<void(bool)> onFocusChange;
  // Each change of the text, typed or set.
  sigc::signal<void()>& textChanged() { return textChanged_; }

  // The labels offered now; empty while no list is shown.
  const std::vector<std::string>& offered() const { return offered_; }
  // Puts a label in place of the tag being typed and closes the list.
  void complete(const std::string& label);

 protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

 private:
  bool onKey(guint keyval, Gdk::ModifierType state);
  void changed();
  void applyFonts();
  void offerTags();
  void showOffers(std::vector<std::string> labels);
  void hideOffers();
  void moveChoice(int by);
  std::string beforeCaret();

  std::string placeholder_;
  std::vector<std::string> labels_;
  std::vector<std::string> offered_;
  bool focusWhenShown_ = false;
  bool completing_ = false;
  bool composing_ = false;  // an input method is composing
  Gtk::Popover popover_;
  Gtk::ListBox list_;
  sigc::signal<void()> textChanged_;
  sigc::connection fontsChanged_;
};

}  // namespace tvn
