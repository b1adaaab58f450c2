// Whether this machine can make a sound: speech from the editor page is played through the
// desktop's sound server or straight to a sound card, and without either the engine reads
// the text into nothing and reports no error.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tvn {

struct SoundPlaces {
  std::filesystem::path cards = "/proc/asound/cards";  // the kernel's list of sound cards
  std::filesystem::path runtimeDir;                    // the user's runtime folder, if any
  std::optional<std::string> pulseServer;              // an explicitly named sound server
  std::filesystem::path systemServer = "/run/pulse/native";

  // The places of this process: $XDG_RUNTIME_DIR and $PULSE_SERVER.
  static SoundPlaces ofThisProcess();
};

// True when a sound server answers at one of the places or the kernel lists a sound card.
bool soundOutputPresent(const SoundPlaces& places = SoundPlaces::ofThisProcess());

}  // namespace tvn
