// A filter chip of the log: a small capsule button with a label, an optional count and, when
// it is on and removable, a cross that tells that a click turns it off. Filled ink when on,
// the third paper when off (classes "tvn-chip" and "tvn-chip-on" in the stylesheet).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <gtkmm/button.h>

namespace tvn {

class Chip : public Gtk::Button {
 public:
  Chip(const std::string& label, std::optional<std::int64_t> n, bool on, bool removable,
       std::function<void()> action);

  bool on() const { return on_; }
  // What the chip shows, for tests: the label, then the count and "x" when shown.
  std::string shown() const { return shown_; }

 private:
  bool on_;
  std::string shown_;
};

}  // namespace tvn
