// Loads the network half of the host (libsoup and everything under it) only for messages
// that go to the service. The browser starts the host for every message, and "state",
// the most frequent, should not pay for loading an HTTP stack it never uses.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "sign_in.h"

namespace tvn::NetworkModule {

// The reply of the module that lies beside the program, or nothing when it cannot be
// loaded (which is reported on standard error).
std::optional<nlohmann::json> answer(const std::string& type, const nlohmann::json& message,
                                     const SignIn& signIn);

}  // namespace tvn::NetworkModule
