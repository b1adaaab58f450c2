#include "model/starter.h"

#include <algorithm>

#include "model/l10n.h"

namespace tvn {

nlohmann::json Starter::definition() const {
  auto offers = [this](const char* option) {
    return std::find(options.begin(), options.end(), option) != options.end();
  };
  nlohmann::json opts = nlohmann::json::object();
  for (const char* option : {"tone", "length", "lang"}) opts[option] = offers(option);
  const std::string key = "tpl." + slug;
  return {{"slug", slug},
          {"title", t(key + ".title")},
          {"about", t(key + ".about")},
          {"fields", fields},
          {"opts", opts}};
}

}  // namespace tvn
