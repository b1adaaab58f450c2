// A template of the template catalogue, as far as the model needs one: starting a draft from
// it hands the editor page its definition, and the page fills the draft.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tvn {

struct Starter {
  std::string slug;
  std::vector<nlohmann::json> fields;  // one object per field, in order
  std::vector<std::string> options;    // the template's option words: "tone", "length", "lang"

  bool operator==(const Starter&) const = default;

  // What the page's starter() receives: "slug"; "title" and "about", the translations of
  // "tpl.<slug>.title" and "tpl.<slug>.about"; "fields"; and "opts", the flags "tone",
  // "length" and "lang", each on when the options name it.
  nlohmann::json definition() const;
};

}  // namespace tvn
