// The sign-in file for the browser-extension host: the service address, bearer token and
// display name of the signed-in account, in "safari.json" inside the shared group folder.
// The host runs in its own process and can read neither the keyring nor our settings, so
// this file (mode 0600, in a 0700 folder) is how it signs in. It exists only while an
// account with a token is signed in.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "account/account_info.h"

namespace tvn::SafariBridge {

// Whether this build writes the file: the release id, or TVN_SAFARI=1.
bool allowed();
// The file's path, or nothing without a group folder.
std::optional<std::string> file();
// Writes the file for the account (or removes it) on a background thread; returns at once.
void share(const std::optional<AccountInfo>& account);
void clear();
// Whether the extension is enabled in the browser. Browsers on Linux do not tell other
// programs, so the answer is always unknown (nothing).
std::optional<bool> enabled();
// Whether the extension's host is installed for a browser: its manifest, named after the
// host's name in info.json, lies in one of the folders the browsers read for the current user
// (`make install-extension-host` puts it there).
bool hostInstalled();
// Those folders: Firefox's under HOME, Chromium's and Chrome's under XDG_CONFIG_HOME.
std::vector<std::filesystem::path> hostFolders();
// Opens the default browser's page of extensions, where the browser is one whose page is
// known; otherwise does nothing but log.
void openSettings();
// That page for the desktop id of a browser ("firefox-esr.desktop" -> "about:addons").
std::optional<std::string> extensionsPage(const std::string& desktopId);
// With TVN_SAFARI_PROBE set, prints the extension's state as a "[tvn-safari] " line; the
// value "open" also opens the browser's page of extensions.
void probe();
// The job itself, synchronous, for tests: the file's JSON text, or nothing to remove it.
std::optional<std::string> contents(const std::optional<AccountInfo>& account,
                                    const std::optional<std::string>& token,
                                    const std::string& server);
void writeOrRemove(const std::optional<std::string>& text);

}  // namespace tvn::SafariBridge
