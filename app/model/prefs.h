// The editor's display preferences: one value, stored under the user default "prefs", sent
// to the editor page and to the account as forWeb(), and merged back from the account.
// Changes made while signed in wait in the user default "prefs.pending" until the sync
// sends them; the waiting and the sending are the model's.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tvn {

struct Prefs {
  std::string theme = "white";           // "white", "warm", "ink", "system"
  std::string font = "serif";            // "serif", "sans", "mono"
  std::string size = "m";                // "s", "m", "l"
  std::string width = "m";               // "s", "m", "l"
  std::string para = "space";            // "space", "indent"
  std::string typewriterMode = "focus";  // "off", "focus", "always"
  bool focusParagraph = false;
  bool showAuthorship = false;

  bool operator==(const Prefs&) const = default;

  // The stored value; all defaults when it is absent or any of the eight keys is missing
  // or of the wrong JSON type. Texts outside the allowed lists are kept as stored.
  static Prefs load();
  void save() const;

  // The stored JSON object and its reading (nothing unless complete and well typed).
  nlohmann::json stored() const;
  static std::optional<Prefs> fromStored(const nlohmann::json& object);

  // The page and account form: the eight fields under snake-case keys, plus "typewriter",
  // on exactly when typewriterMode is "always".
  nlohmann::json forWeb() const;

  // A copy taking each field whose account key holds an allowed value of the right type;
  // everything else in web is ignored.
  Prefs merging(const nlohmann::json& web) const;

  // The entries of forWeb() that differ from older's, "typewriter" left out.
  nlohmann::json changes(const Prefs& older) const;

  // The queue of changes not yet sent to the account: an object, empty when the user
  // default is absent or unreadable.
  static nlohmann::json pending();

  // Adds changes to the queue, a key's newer value replacing the queued one; removes the
  // user default when the queue ends up empty.
  static void queue(const nlohmann::json& changes);

  // After a successful send: drops the queued entries whose value is still the one sent,
  // keeping those changed meanwhile; removes the user default when nothing is left.
  static void retire(const nlohmann::json& sent);
};

}  // namespace tvn
