// The model's view of the main window: only what start-up, quitting and navigation ask of it.
// The GTK window implements it; the model holds it weakly (the window may close at any time).
#pragma once

#include <sigc++/signal.h>

namespace tvn {

class WindowPort {
 public:
  virtual ~WindowPort() = default;
  virtual bool isVisible() const = 0;
  virtual void present() = 0;
  virtual bool isFullScreen() const = 0;
  virtual void setFullScreen(bool on) = 0;
  // The width of the screen that shows the window, or the window's own width without one.
  virtual double screenWidth() const = 0;
  // Gives the keyboard to the editor's web view.
  virtual void focusEditorView() = 0;

  // The window left full screen, by whatever means.
  sigc::signal<void()>& leftFullScreen() { return leftFullScreen_; }
  // The window is about to close.
  sigc::signal<void()>& closing() { return closing_; }

 private:
  sigc::signal<void()> leftFullScreen_;
  sigc::signal<void()> closing_;
};

}  // namespace tvn
