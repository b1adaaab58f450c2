/*
 * Turns one JSON entry into a RemoteDoc, RemoteFolder or RemoteNote in two passes. wellTyped first
 * holds the whole entry against a table of keys and kinds; only then do small readers fill the
 * struct, putting a default where a key gives no value. The order matters, because the readers
 * answer a mistyped key with the same default as a missing one. A key that is read but not listed
 * in its table would therefore lose its type check without a sign. No state is kept between calls.
 */
#include "account/remote_json.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "base/diag.h"
#include "base/json_read.h"
#include "store/rows.h"
#include "store/text.h"

namespace tvn {
namespace {

// The JSON types a table can ask for; a new one needs its own case in fits.
enum class Kind { text, number, flag };

// One row of a table. The key is not copied: the tables below pass string literals, which outlive
// the call.
struct Field {
  const char* key;
  Kind kind;
};

bool fits(const Json& value, Kind kind) {
  switch (kind) {
    case Kind::text:
      return value.is_string();
    case Kind::number:
      // Being a JSON number is not enough: 1.5 has no exact integer and so does not fit.
      return json::exactInteger(value).has_value();
    case Kind::flag:
      return value.is_boolean();
  }
  return false;
}

// Whether the entry may be merged: an object with a text uid whose present keys all have
// their type. Says why not on the diagnostic log.
bool wellTyped(const Json& entry, const char* what, std::initializer_list<Field> fields) {
  // Returns false so that a refusal can be logged and returned in one statement.
  const auto skipped = [&](const std::string& why) {
    diag(std::string("sync: skipped a remote ") + what + ": " + why);
    return false;
  };
  if (!entry.is_object()) return skipped("it is not an object");
  // The uid is tested apart from the table because it is required, while a listed key may be
  // missing.
  if (!json::text(entry, "uid")) return skipped("it has no text \"uid\"");
  for (const Field& field : fields) {
    const Json* value = json::member(entry, field.key);
    // Null passes like an absent key. The first mismatch ends the check, so the log names one key
    // even when several are wrong.
    if (value && !value->is_null() && !fits(*value, field.kind))
      return skipped(std::string("\"") + field.key + "\" has the wrong type");
  }
  return true;
}

int64_t number(const Json& e, const char* key) {
  return json::exactInteger(e, key).value_or(0);
}

bool flag(const Json& e, const char* key) {
  return json::flag(e, key).value_or(false);
}

// Text as sent, less its NUL bytes: no text of ours holds one, and in a note or a name it
// would be stored and shown as a break. Uids are read as sent, so that the store refuses
// one of another form.
std::string textAt(const Json& e, const char* key) {
  std::string value = json::text(e, key).value_or("");
  // The text closes up around what is removed: "a", NUL, "b" becomes "ab".
  std::erase(value, '\0');
  return value;
}

// A count: a negative one is none.
int64_t count(const Json& e, const char* key) {
  return std::max<int64_t>(0, number(e, key));
}

// At most `length` characters, cut at a character's end.
std::string cut(std::string value, size_t length) {
  // The length counts characters but resize takes bytes, hence the conversion: "étés" cut to 3
  // characters keeps 5 bytes.
  value.resize(text::prefixBytes(value, length));
  return value;
}

// A zone identifier this machine knows ("Europe/Paris", "UTC"), else empty, as for a note
// whose zone is unknown. Custom offsets ("GMT+03:00") are no identifiers.
std::string knownZone(std::string zone) {
  constexpr size_t kLongestZone = 64;  // the longest listed identifiers are about 30 bytes
  if (zone.empty() || zone.size() > kLongestZone) return {};
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString canonical;
  UBool listed = false;
  icu::TimeZone::getCanonicalID(icu::UnicodeString::fromUTF8(zone), canonical, listed, status);
  // Both tests are needed: ICU also succeeds for a custom offset, but reports it as not listed.
  // The identifier is returned as it was sent, not in its canonical spelling, so an alias stays an
  // alias.
  return U_SUCCESS(status) && listed ? zone : std::string();
}

}  // namespace

std::optional<RemoteDoc> remoteDocFromJson(const Json& e) {
  if (!wellTyped(e, "draft",
                 {{"title", Kind::text},
                  {"words", Kind::number},
                  {"y_seq", Kind::number},
                  {"pinned", Kind::flag},
                  {"pinned_clock", Kind::number},
                  {"pin_rank", Kind::number},
                  {"pin_rank_clock", Kind::number},
                  {"deleted", Kind::flag},
                  {"deleted_clock", Kind::number},
                  {"archived", Kind::flag},
                  {"archived_clock", Kind::number},
                  {"folder", Kind::text},
                  {"folder_clock", Kind::number},
                  {"folder_rank", Kind::number},
                  {"folder_rank_clock", Kind::number},
                  {"updated_at", Kind::text},
                  {"created_at", Kind::text}}))
    return std::nullopt;
  RemoteDoc d;
  // The dereference relies on wellTyped having found a text uid.
  d.uid = *json::text(e, "uid");
  d.title = textAt(e, "title");
  d.words = count(e, "words");
  d.ySeq = number(e, "y_seq");
  d.pinned = flag(e, "pinned");
  d.pinnedClock = number(e, "pinned_clock");
  d.pinRank = number(e, "pin_rank");
  d.pinRankClock = number(e, "pin_rank_clock");
  d.deleted = flag(e, "deleted");
  d.deletedClock = number(e, "deleted_clock");
  d.archived = flag(e, "archived");
  d.archivedClock = number(e, "archived_clock");
  // Stays optional, unlike the title: an absent folder remains distinct from an empty text. The
  // two times below are kept the same way.
  d.folder = json::text(e, "folder");
  d.folderClock = number(e, "folder_clock");
  d.folderRank = number(e, "folder_rank");
  d.folderRankClock = number(e, "folder_rank_clock");
  d.updatedAt = json::text(e, "updated_at");
  d.createdAt = json::text(e, "created_at");
  return d;
}

std::optional<RemoteFolder> remoteFolderFromJson(const Json& e) {
  if (!wellTyped(e, "folder",
                 {{"name", Kind::text},
                  {"name_clock", Kind::number},
                  {"sort_key", Kind::number},
                  {"sort_clock", Kind::number},
                  {"deleted", Kind::flag},
                  {"deleted_clock", Kind::number},
                  {"manual", Kind::flag},
                  {"manual_clock", Kind::number}}))
    return std::nullopt;
  RemoteFolder f;
  f.uid = *json::text(e, "uid");
  // NUL bytes go before the cut, so they use up none of the allowed length. With a limit of 3,
  // "a", NUL, "bcd" gives "abc"; cutting first would leave "ab".
  f.name = cut(textAt(e, "name"), FolderRow::kNameLength);
  f.nameClock = number(e, "name_clock");
  f.sortKey = number(e, "sort_key");
  f.sortClock = number(e, "sort_clock");
  f.deleted = flag(e, "deleted");
  f.deletedClock = number(e, "deleted_clock");
  f.manual = flag(e, "manual");
  f.manualClock = number(e, "manual_clock");
  return f;
}

std::optional<RemoteNote> remoteNoteFromJson(const Json& e) {
  if (!wellTyped(e, "note",
                 {{"body", Kind::text},
                  {"body_clock", Kind::number},
                  {"decision", Kind::flag},
                  {"decision_clock", Kind::number},
                  {"reversed", Kind::flag},
                  {"reversed_clock", Kind::number},
                  {"deleted", Kind::flag},
                  {"deleted_clock", Kind::number},
                  {"at", Kind::number},
                  {"tz", Kind::text},
                  {"line", Kind::text},
                  {"line_clock", Kind::number},
                  {"done", Kind::flag},
                  {"done_clock", Kind::number}}))
    return std::nullopt;
  RemoteNote n;
  n.uid = *json::text(e, "uid");
  n.body = textAt(e, "body");
  n.bodyClock = number(e, "body_clock");
  n.decision = flag(e, "decision");
  n.decisionClock = number(e, "decision_clock");
  n.reversed = flag(e, "reversed");
  n.reversedClock = number(e, "reversed_clock");
  n.deleted = flag(e, "deleted");
  n.deletedClock = number(e, "deleted_clock");
  n.at = number(e, "at");
  // An unknown zone empties this field only; the note itself is still returned.
  n.tz = knownZone(textAt(e, "tz"));
  // An absent line and an empty one both read as empty text here.
  n.line = textAt(e, "line");
  n.lineClock = number(e, "line_clock");
  n.done = flag(e, "done");
  n.doneClock = number(e, "done_clock");
  return n;
}

}  // namespace tvn
