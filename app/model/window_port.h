// The model's view of the main window: only what start-up, quitting and navigation ask of it.
// The GTK window implements it; the model holds it weakly (the window may close at any time).
#pragma once

namespace tvn {

class WindowPort {
 public:
  virtual ~WindowPort() = default;
  virtual bool isVisible() const = 0;
  virtual void present() = 0;
  virtual bool isFullScreen() const = 0;
  virtual void setFullScreen(bool on) = 0;
};

}  // namespace tvn
