// The document-start script that hands the editor page its settings, first draft and
// translations before any page script runs. Pure text building, no display needed, so the
// model's tests check it directly; the editor host injects the result.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tvn {

// Everything the boot object is made of, gathered by the model when the host is built and
// again after a crashed page process.
struct BootInputs {
  std::string locale = "en";                        // interface language code
  nlohmann::json prefs = nlohmann::json::object();  // the preferences as the page reads them
  nlohmann::json first = nlohmann::json::object();  // record of the draft shown first
  bool signedIn = false;
  std::optional<nlohmann::json> place;  // one-shot resume state
  std::optional<std::string> session;   // stored "session.settings" text
  std::optional<std::string> log;       // stored "log.pending" text
  std::string server;                   // the service's base address
  std::string translations = "{}";      // the interface translation table, as stored

  bool operator==(const BootInputs&) const = default;
};

// The fifteen-key boot object.
nlohmann::json bootObject(const BootInputs& in);

// "window.__tvnInline = { 'tvn-boot': <object>, 'tvn-i18n': <table> };"
std::string bootScript(const BootInputs& in);

}  // namespace tvn
