// The one function that the network half of the host exports. The program and the module
// are built together by one compiler, so C++ values pass between them as they are.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "sign_in.h"

namespace tvn {

// Answers an "edit" or "outcome" `message` of `type` for `signIn` into `reply`.
using NetworkEntry = void (*)(const std::string& type, const nlohmann::json& message,
                              const SignIn& signIn, nlohmann::json& reply);

constexpr const char* kNetworkEntryName = "tvn_network_answer";
constexpr const char* kNetworkModuleName = "tavrin-extension-network.so";

}  // namespace tvn
