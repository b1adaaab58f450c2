/*
 * Keeps the picture as a file and its description in the defaults, and joins the two again at
 * load. Both forms of save write the file first and pass the outcome to one helper, which updates
 * the defaults only on success. Loading compares the draft first, then checks the image header and
 * settles the size to show.
 */
#include "model/launch_snapshot.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "base/atomic_file.h"
#include "platform/defaults.h"

namespace tvn {
namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

// The caller makes sure that four bytes follow at. The cast matters: 00 00 04 B0 gives 1200, but a
// signed char B0 would be negative and set all the higher bits.
uint32_t bigEndian(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The pixel size from the PNG's header chunk, which every PNG image begins with; nothing
// when the bytes are not a PNG image.
std::optional<std::pair<uint32_t, uint32_t>> pngSize(std::string_view bytes) {
  // signature, chunk length, "IHDR", width, height
  if (bytes.size() < 24 || bytes.substr(0, 8) != kPngSignature) return std::nullopt;
  // 8 bytes of signature and 4 of length put the type at 12, the width at 16 and the height at 20,
  // hence the minimum of 24.
  if (bytes.substr(12, 4) != "IHDR") return std::nullopt;
  uint32_t width = bigEndian(bytes, 16), height = bigEndian(bytes, 20);
  if (width == 0 || height == 0) return std::nullopt;
  return std::make_pair(width, height);
}

bool record(bool written, std::string_view uid, double width, double height) {
  if (!written) return false;
  Defaults::setString("snapshotUid", uid);
  Defaults::setDouble("snapshotW", width);
  Defaults::setDouble("snapshotH", height);
  return true;
}

}  // namespace

std::filesystem::path LaunchSnapshot::file() {
  return Defaults::dataDir() / "launch-snapshot.png";
}

std::optional<LaunchSnapshot::Picture> LaunchSnapshot::load(std::string_view uid,
                                                            std::optional<Size> screen) {
  if (Defaults::getString("snapshotUid") != uid) return std::nullopt;
  std::ifstream in(file(), std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream bytes;
  bytes << in.rdbuf();
  Picture picture{bytes.str()};
  auto size = pngSize(picture.png);
  if (!size) return std::nullopt;
  picture.width = Defaults::getDouble("snapshotW").value_or(0);
  picture.height = Defaults::getDouble("snapshotH").value_or(0);
  // The saved height only counts together with a positive width.
  if (!(picture.width > 0)) {
    picture.width = size->first;
    picture.height = size->second;
  }
  picture.height = std::max(picture.height, 0.0);
  // Each side is limited separately: 3000 by 900 on a 1920 by 1080 screen becomes 1920 by 900.
  if (screen) {
    picture.width = std::min(picture.width, std::max(screen->width, 0.0));
    picture.height = std::min(picture.height, std::max(screen->height, 0.0));
  }
  return picture;
}

bool LaunchSnapshot::save(std::string_view png, std::string_view uid, double width, double height) {
  // Checked before writing, so bytes that are no PNG cannot replace the saved picture.
  if (!pngSize(png) || !Defaults::makeDataDir()) return false;
  return record(writeFileAtomically(file(), png), uid, width, height);
}

// The bytes are not inspected here; load() checks the header when it reads the file.
bool LaunchSnapshot::save(const std::function<bool(const std::filesystem::path&)>& write,
                          std::string_view uid, double width, double height) {
  if (!Defaults::makeDataDir()) return false;
  return record(writeFileAtomically(file(), write), uid, width, height);
}

}  // namespace tvn
