/*
 * Finds the running program's own file, loads the module that lies beside it, looks up one entry
 * by name and lets that entry fill in the reply. A step that fails is reported through diag and
 * ends in nullopt, which the dispatcher replaces with its own failure reply.
 */
#include "network_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "diag.h"
#include "network_entry.h"

namespace tvn::NetworkModule {

std::optional<nlohmann::json> answer(const std::string& type, const nlohmann::json& message,
                                     const SignIn& signIn) {
  // Found through the program's own file, never through the environment.
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    diag("cannot find the host's own folder: " + error.message());
    return std::nullopt;
  }
  const auto path = program.parent_path() / kNetworkModuleName;
  // RTLD_NOW resolves the module's functions here, so a missing one is a reported load failure and
  // not a crash in the middle of a call.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    diag(std::string("cannot load the network module: ") + dlerror());
    return std::nullopt;
  }
  auto entry = reinterpret_cast<NetworkEntry>(dlsym(module, kNetworkEntryName));
  if (!entry) {
    diag(std::string("the network module has no entry: ") + dlerror());
    return std::nullopt;
  }
  nlohmann::json reply;
  entry(type, message, signIn, reply);
  return reply;
}

}  // namespace tvn::NetworkModule
