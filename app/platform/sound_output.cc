/*
 * Looks for signs of sound output in the file system and environment, cheapest first: a named
 * server, then socket paths, then the kernel's card list. Nothing is connected to or played.
 */
#include "platform/sound_output.h"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <system_error>

namespace tvn {
namespace {

// The error_code overload makes a path that cannot be examined count as absent instead of
// throwing.
bool found(const std::filesystem::path& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::exists(path, error);
}

// The list holds a line like " 0 [PCH            ]: HDA-Intel - HDA Intel PCH" per card, and
// "--- no soundcards ---" when there is none.
bool listsACard(const std::filesystem::path& cards) {
  // A list that cannot be opened yields no lines, and so no card.
  std::ifstream in(cards);
  static const std::regex card(R"(^\s*\d+\s+\[)");
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, card)) return true;
  }
  return false;
}

}  // namespace

SoundPlaces SoundPlaces::ofThisProcess() {
  SoundPlaces places;
  // A variable set to an empty string counts as unset.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
    places.runtimeDir = runtime;
  if (const char* server = std::getenv("PULSE_SERVER"); server && *server)
    places.pulseServer = server;
  return places;
}

bool soundOutputPresent(const SoundPlaces& places) {
  if (places.pulseServer) return true;
  if (!places.runtimeDir.empty() &&
      (found(places.runtimeDir / "pulse" / "native") || found(places.runtimeDir / "pipewire-0")))
    return true;
  return found(places.systemServer) || listsACard(places.cards);
}

}  // namespace tvn
