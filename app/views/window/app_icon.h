// The application's icon, built into the program as a resource. GTK's application adds
// "<resource base path>/icons" to the display's icon theme as it starts up, before the theme
// is first read; an icon folder added to the theme after that would throw away the read
// and make the first window read the whole theme again, on the main thread.
#pragma once

namespace tvn::AppIcon {

// The icon's name, as the desktop entry names it.
inline constexpr const char* kName = "com.tavrin.mac";
// The application's resource base path; the icons lie under kResourceBase + "/icons".
inline constexpr const char* kResourceBase = "/com/tavrin/mac";

// Registers the resource holding the icon; safe to call more than once. Called before the
// application starts up.
void registerResource();

}  // namespace tvn::AppIcon
