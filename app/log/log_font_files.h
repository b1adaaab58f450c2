// What the log's faces are made of, without drawing anything: the font files under the
// editor page's assets, chosen by name, and the characters of a text that take the Chinese
// face. The faces themselves are loaded by the views (views/log/log_fonts.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tvn {

struct LogFontFiles {
  // The primary Latin face: only the first file whose name sorts first is used.
  std::filesystem::path latin;
  // The extended-Latin subset, first in the Latin face's fallback; may be empty.
  std::vector<std::filesystem::path> latinExt;
  // The Chinese face, split over several files; after the Latin face, and a face of its own.
  std::vector<std::filesystem::path> cjk;
  bool operator==(const LogFontFiles&) const = default;

  // The files of `assets`: names with the prefixes "literata-latin-wght",
  // "literata-latin-ext" and "noto-serif-sc-" and the extension exactly ".woff2", sorted by
  // name. None when the folder cannot be listed or the Latin or the Chinese face is missing.
  static std::optional<LogFontFiles> find(const std::filesystem::path& assets);

  // Whether the text holds an ideograph.
  static bool hasHan(std::string_view text);
  // The characters (whole user-perceived characters) of a text with an ideograph that take
  // the Chinese face: curly double quotes, the ellipsis and the em dash. As code-point
  // offsets [begin, end), in text order; none for a text without an ideograph.
  static std::vector<std::pair<std::int32_t, std::int32_t>> punctRanges(std::string_view text);
};

}  // namespace tvn
