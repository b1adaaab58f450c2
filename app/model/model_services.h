// What the model is given by whoever starts it: the application supplies the real web view,
// network watcher and appearance; tests supply fakes or leave a service out, and then the
// steps that need it do nothing.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/boot_script.h"
#include "model/editor_page.h"
#include "model/launch_snapshot.h"

namespace tvn {

struct ModelServices {
  // Makes the editor page, booting with `boot` and talking back through `links`. Called
  // once, during start-up. `current` gives the state to boot with again after the page's
  // process ended.
  std::function<std::unique_ptr<EditorPage>(const BootInputs& boot,
                                            std::function<BootInputs()> current, PageLinks links)>
      makeEditor;
  // Starts watching the network; the callback gets whether the path is usable, on the main
  // loop, at start and on every change.
  std::function<void(std::function<void(bool usable)>)> watchNetwork;
  // Evaluates the page's flush for the quit path; `done` is called when it settles.
  std::function<void(std::function<void()> done)> flushForQuit;
  // Takes a PNG picture of the editor for the launch snapshot; `done` gets nothing on failure.
  std::function<void(
      std::function<void(std::optional<std::string> png, double width, double height)>)>
      snapshotForQuit;
  // Applies light, dark or the system's appearance ("light", "dark", "system").
  std::function<void(const std::string& appearance)> applyAppearance;
  // The size of the largest screen, in points; none without a display.
  std::function<std::optional<LaunchSnapshot::Size>()> screenSize;
  // Calls back each time the application becomes active (a window gains focus).
  std::function<void(std::function<void()>)> watchActivation;
};

}  // namespace tvn
