// The sign-in file for the browser-extension host: the service address, bearer token and
// display name of the signed-in account, in "safari.json" inside the shared group folder.
// The host runs in its own process and can read neither the keyring nor our settings, so
// this file (mode 0600, in a 0700 folder) is how it signs in. It exists only while an
// account with a token is signed in.
#pragma once

#include <optional>
#include <string>

#include "account/account_info.h"

namespace tvn::SafariBridge {

// Whether this build writes the file: the release id, or TVN_SAFARI=1.
bool allowed();
// The file's path, or nothing without a group folder.
std::optional<std::string> file();
// Writes the file for the account (or removes it) on a background thread; returns at once.
void share(const std::optional<AccountInfo>& account);
void clear();
// With TVN_SAFARI_PROBE set, prints the extension's state as a "[tvn-safari] " line.
void probe();
// The job itself, synchronous, for tests: the file's JSON text, or nothing to remove it.
std::optional<std::string> contents(const std::optional<AccountInfo>& account,
                                    const std::optional<std::string>& token,
                                    const std::string& server);
void writeOrRemove(const std::optional<std::string>& text);

}  // namespace tvn::SafariBridge
