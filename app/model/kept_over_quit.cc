/*
 * Writes what was refused as JSON to one of two candidate files and at the next start reads it
 * back into a callback. Saving and reading walk the same candidate list, so a file is found again
 * as long as the store path and the kind stay the same.
 */
#include "model/kept_over_quit.h"

#include <glib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/atomic_file.h"
#include "base/diag.h"

namespace tvn {

std::vector<std::filesystem::path> keptFiles(const std::filesystem::path& storeFile,
                                             std::string_view kind) {
  const std::string name(kind);
  std::vector<std::filesystem::path> files{storeFile.string() + "." + name + ".json"};
  // The hash keeps the files of different databases apart in the shared runtime folder. GLib
  // allocates the string, hence the g_free below.
  gchar* sum = g_compute_checksum_for_string(G_CHECKSUM_SHA1, storeFile.c_str(), -1);
  files.push_back(std::filesystem::path(g_get_user_runtime_dir()) /
                  ("tavrin-" + name + "-" + std::string(sum) + ".json"));
  g_free(sum);
  return files;
}

bool keepOverQuit(const std::filesystem::path& storeFile, std::string_view kind, const Json& kept) {
  // Invalid UTF-8 becomes U+FFFD; the default handler would throw instead.
  const std::string bytes = kept.dump(-1, ' ', false, Json::error_handler_t::replace);
  for (const auto& file : keptFiles(storeFile, kind)) {
    if (writeFileAtomically(file, bytes)) {
      diag("quit: kept what the store refused in " + file.string());
      return true;
    }
  }
  return false;
}

bool takeKept(const std::filesystem::path& storeFile, std::string_view kind,
              const std::function<void(const Json&)>& take) {
  bool found = false;
  for (const auto& file : keptFiles(storeFile, kind)) {
    std::ifstream in(file, std::ios::binary);
    if (!in) continue;
    found = true;
    Json kept = Json::parse(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(),
                            nullptr, false);
    in.close();
    if (!kept.is_object()) {
      diag("kept over the quit: cannot read " + file.string() + "; left as it is");
      continue;
    }
    // Removal comes after the hand-over, so an interruption in between leaves the file for the
    // next start.
    take(kept);
    // What the store refused again is held in memory now, and kept again at the next quit.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  }
  return found;
}

}  // namespace tvn
