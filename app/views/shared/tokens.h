// The interface's palette: fourteen named colours, each with one value for the light
// appearance and one for the dark. They are plain values so that any drawing (Cairo, CSS,
// the web view's background) can use them; which appearance is in force is for the views to
// find out when they draw, so the palette follows the theme with no code of its own.
#pragma once

#include <string>

namespace tvn {

// One sRGB colour, components from 0 to 1.
struct Rgba {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  bool operator==(const Rgba&) const = default;

  // CSS text that keeps the exact components: "rgba(7.87%, 7.22%, 6.17%, 1)".
  std::string css() const;
};

// A colour with a light and a dark value.
struct Tone {
  Rgba light;
  Rgba dark;

  bool operator==(const Tone&) const = default;

  // The dark value only in the dark appearance; every other appearance, including one that
  // is neither clearly light nor dark, gets the light value.
  constexpr const Rgba& in(bool darkAppearance) const { return darkAppearance ? dark : light; }
};

namespace Tok {

inline constexpr Tone paper{{1.0, 1.0, 1.0, 1.0}, {0.0787, 0.0722, 0.0617, 1.0}};
inline constexpr Tone paper2{{0.9731, 0.9711, 0.9654, 1.0}, {0.1109, 0.103, 0.0901, 1.0}};
inline constexpr Tone paper3{{0.9415, 0.9384, 0.9299, 1.0}, {0.1492, 0.1397, 0.1244, 1.0}};
inline constexpr Tone paper4{{0.9061, 0.902, 0.8908, 1.0}, {0.189, 0.1779, 0.1601, 1.0}};
inline constexpr Tone ink{{0.0978, 0.0949, 0.0872, 1.0}, {0.8901, 0.8821, 0.8659, 1.0}};
inline constexpr Tone ink2{{0.3481, 0.3446, 0.3352, 1.0}, {0.6529, 0.6441, 0.6262, 1.0}};
inline constexpr Tone ink3{{0.4257, 0.4221, 0.4123, 1.0}, {0.5333, 0.5248, 0.5076, 1.0}};
// The ink at 10 and 16 percent: lines that darken or lighten whatever lies under them.
inline constexpr Tone rule{{0.0978, 0.0949, 0.0872, 0.1}, {0.8901, 0.8821, 0.8659, 0.1}};
inline constexpr Tone ruleStrong{{0.0978, 0.0949, 0.0872, 0.16}, {0.8901, 0.8821, 0.8659, 0.16}};
inline constexpr Tone pencil{{0.1367, 0.6956, 0.9476, 1.0}, {0.2774, 0.7177, 0.9437, 1.0}};
inline constexpr Tone pencilHi{{0.3283, 0.8455, 0.9587, 1.0}, {0.5168, 0.9123, 1.0, 1.0}};
inline constexpr Tone pencilDeep{{0.1015, 0.4355, 0.8814, 1.0}, {0.2644, 0.542, 0.9454, 1.0}};
inline constexpr Tone pencilInk{{0.0, 0.4165, 0.6658, 1.0}, {0.4439, 0.7886, 0.982, 1.0}};
inline constexpr Tone danger{{0.7565, 0.2372, 0.2123, 1.0}, {0.9295, 0.4597, 0.4161, 1.0}};

}  // namespace Tok
}  // namespace tvn
