// Launch at login, as an XDG autostart entry: "$XDG_CONFIG_HOME/autostart/com.tavrin.mac.desktop"
// runs this build with "--login", and that argument is how a launch knows it was started by
// the login item. The entry is the only state: the switch reads it back, so what it shows is
// what the desktop will do. An entry of the same name that we did not write is left alone.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvn::LoginItem {

// Set once by the entry from the command line.
void setLaunchedAtLogin(bool value);
bool launchedAtLogin();

// Writes the entry (atomically) or removes ours. None on success, else a sentence for the
// user naming what failed.
std::optional<std::string> set(bool on);
// Whether our entry is there and the desktop would start it.
bool enabled();

// The entry's path under the configuration folder of the moment.
std::filesystem::path entryFile();
// The entry's text for a program and its arguments (the first is the program).
std::string entryText(const std::vector<std::string>& argv);
// One argument as an Exec key's value holds it: quoted by the Desktop Entry rules when it
// needs to be, "%" doubled, and escaped as a string value. None for an argument with a
// character no desktop entry can carry (NUL).
std::optional<std::string> execArgument(std::string_view argument);
// The program to start: the running executable, or "tavrin" on the search path when the
// system cannot say.
std::string program();

}  // namespace tvn::LoginItem
