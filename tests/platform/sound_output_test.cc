// Whether the machine can make a sound, from the places a desktop keeps its sound server and
// the kernel's list of sound cards.
#include "platform/sound_output.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../common/temp_home.h"

namespace tvn {
namespace {

// Runs a table of cases through soundOutputPresent, which is handed its places instead of using
// the machine's own, so the result depends only on what a case has set up. A case first gets paths
// under a folder of its own, then arranges files or a server name in them, and the answer is
// compared with the expected one. Empty files stand in for the servers, so finding the path has to
// be enough.
TEST(SoundOutput, ASoundServerOrACardMakesSoundAndNothingElseDoes) {
  testing::TempHome home;
  const auto root = home.root();
  auto write = [](const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // probe reads it.
    std::ofstream(file) << text;
  };
  struct Case {
    std::string name;
    std::function<void(SoundPlaces&)> arrange;
    bool present;
  };
  const std::vector<Case> cases = {
      {"nothing", [](SoundPlaces&) {}, false},
      {"no cards listed",
       [&](SoundPlaces& p) { write(p.cards, "--- no soundcards ---\n"); }, false},
      {"a card",
       [&](SoundPlaces& p) {
         write(p.cards, " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
                        "                      HDA Intel PCH at 0xf7f10000 irq 32\n");
       },
       true},
      {"the user's sound server", [&](SoundPlaces& p) { write(p.runtimeDir / "pulse" / "native", ""); },
       true},
      {"the user's media server", [&](SoundPlaces& p) { write(p.runtimeDir / "pipewire-0", ""); },
       true},
      {"a runtime folder without a server",
       [&](SoundPlaces& p) { write(p.runtimeDir / "bus", ""); }, false},
      {"a named server", [](SoundPlaces& p) { p.pulseServer = "tcp:sound.local"; }, true},
      {"the system's server", [&](SoundPlaces& p) { write(p.systemServer, ""); }, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A numbered folder per case keeps files from earlier cases out of sight; otherwise one sound
    // server would make later cases pass.
    const auto here = root / std::to_string(n++);
    SoundPlaces places;
    places.cards = here / "proc" / "cards";
    places.runtimeDir = here / "run";
    places.systemServer = here / "system" / "native";
    c.arrange(places);
    EXPECT_EQ(soundOutputPresent(places), c.present) << c.name;
  }
}

}  // namespace
}  // namespace tvn
