/*
 * Builds the script text in two halves: the boot object from the inputs, and the translation table
 * parsed again from its stored text. Either half that cannot be used falls back to an empty object
 * on its own, so the script stays well formed and the other half survives.
 */
#include "model/boot_script.h"

#include <string_view>

namespace tvn {
namespace {

using Json = nlohmann::json;

// Trims slashes at both ends so that joining adds exactly one: host/ with ja gives host/ja, with
// en plain host.
std::string siteAddress(std::string_view server, const std::string& locale) {
  while (!server.empty() && server.front() == '/') server.remove_prefix(1);
  while (!server.empty() && server.back() == '/') server.remove_suffix(1);
  std::string site(server);
  if (locale != "en") site += "/" + locale;
  return site;
}

// Serialises or gives "{}": text that is not UTF-8 must never reach the script.
std::string compact(const Json& value) {
  try {
    return value.dump();
  } catch (const Json::exception&) {
    return "{}";
  }
}

// The table is parsed and written again, so the file's bytes never become script text.
std::string translationTable(const std::string& raw) {
  // With exceptions off, bad text yields a discarded value rather than a throw.
  Json table = Json::parse(raw, nullptr, false);
  if (table.is_discarded() || !table.is_object()) return "{}";
  return compact(table);
}

// Absent text becomes null, so its key stays in the boot object.
Json optionalText(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

}  // namespace

Json bootObject(const BootInputs& in) {
  return Json{
      {"locale", in.locale},
      {"lang", in.locale == "zh" ? std::string("zh-CN") : in.locale},
      {"base", ""},
      {"api", "/api/v1"},
      {"csrf", ""},
      {"user", nullptr},
      {"urls", Json::object()},
      {"prefs", in.prefs},
      {"platform", "mac"},
      {"mac_doc", in.first},
      {"mac_signed_in", in.signedIn},
      {"mac_place", in.place ? *in.place : Json(nullptr)},
      {"mac_session", optionalText(in.session)},
      {"mac_log", optionalText(in.log)},
      {"site", siteAddress(in.server, in.locale)},
  };
}

std::string bootScript(const BootInputs& in) {
  return "window.__tvnInline = { 'tvn-boot': " + compact(bootObject(in)) +
         ", 'tvn-i18n': " + translationTable(in.translations) + " };";
}

}  // namespace tvn
