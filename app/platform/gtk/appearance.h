// Light, dark or the system's appearance for the whole application.
#pragma once

#include <string>

namespace tvn::Appearance {

// "dark", "light" or "system". Does nothing before GTK has a display.
void apply(const std::string& appearance);

}  // namespace tvn::Appearance
