// The suggestion that an AI edit streams: the improved text, optionally followed by the
// marker "⟦why⟧" and an explanation line of the form "basis | why" (or just "why").
#pragma once

#include <string>
#include <string_view>

namespace tvn {

struct Suggestion {
  std::string text;
  std::string why;
  std::string basis;  // lower-case letters and hyphens only, else empty

  bool operator==(const Suggestion&) const = default;

  // Splits the collected text at the first marker.
  static Suggestion split(std::string_view collected);
};

}  // namespace tvn
