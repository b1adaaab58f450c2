// What the main window shows of the open draft, frame by frame: the title and word count of
// its title bar, each with the text the editor page showed at that moment. The text is asked
// of the page as the frame is drawn; a page call is taken after every call and message sent
// before it, so it reads the page as it stood then.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gdkmm/frameclock.h>

#include "base/task.h"
#include "editor/editor_host.h"
#include "gui_support.h"
#include "model/app_model.h"
#include "views/window/main_window.h"

namespace tvn::test {

class ShownFrames {
 public:
  struct Frame {
    std::string title;
    int64_t words = 0;
    std::shared_ptr<std::optional<std::string>> text;  // the page's text, once it answers
  };

  ShownFrames(MainWindow& window, AppModel& model, EditorHost& host)
      : model_(model), host_(host) {
    clock_ = window.get_frame_clock();
    handler_ = g_signal_connect_swapped(clock_->gobj(), "after-paint",
                                        G_CALLBACK(+[](ShownFrames* self) { self->seen(); }), this);
  }
  ~ShownFrames() {
    g_signal_handler_disconnect(clock_->gobj(), handler_);
    runUntil([&] { return answered(); });
  }
  ShownFrames(const ShownFrames&) = delete;
  ShownFrames& operator=(const ShownFrames&) = delete;

  // Every frame drawn while the draft was shown, once the page has answered for each.
  const std::vector<Frame>& frames() {
    runUntil([&] { return answered(); });
    return frames_;
  }

 private:
  static Task<void> read(EditorHost& host, std::shared_ptr<std::optional<std::string>> into) {
    auto text = co_await host.call("document.getElementById('editor').innerText", Json::object());
    *into = text && text->is_string() ? text->get<std::string>() : "";
  }

  void seen() {
    if (model_.navigation.route() != Route::doc) return;
    Frame frame{model_.navigation.titleText(), model_.navigation.stats().words,
                std::make_shared<std::optional<std::string>>()};
    if (!frames_.empty() && frames_.back().title == frame.title &&
        frames_.back().words == frame.words)
      return;  // the same header again: its text was read already
    read(host_, frame.text).detach();
    frames_.push_back(std::move(frame));
  }

  bool answered() const {
    for (const auto& frame : frames_)
      if (!frame.text->has_value()) return false;
    return true;
  }

  AppModel& model_;
  EditorHost& host_;
  Glib::RefPtr<Gdk::FrameClock> clock_;
  gulong handler_ = 0;
  std::vector<Frame> frames_;
};

}  // namespace tvn::test
