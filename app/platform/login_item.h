// Launch at login. The autostart entry starts Tavrin with "--login"; that argument is how a
// launch knows it was started by the login item.
#pragma once

namespace tvn::LoginItem {

// Set once by the entry from the command line.
void setLaunchedAtLogin(bool value);
bool launchedAtLogin();

}  // namespace tvn::LoginItem
