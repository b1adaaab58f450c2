// The changes feed and the per-field PATCHes of drafts, folders and notes, and the
// permanent deletion of drafts. Every change takes the account's next change number;
// the feed hands out records in that order, so a cursor is simply the last number seen.
#include <algorithm>
#include <array>

#include "json_read.h"
#include "record_fields.h"
#include "service_state.h"

namespace tvn {

namespace {

// Empty text reads as 0, which asks for everything numbered above 0. The digits-only test also
// turns away signs and spaces, which std::stoll would accept.
std::optional<int64_t> parseCursor(const std::string& text) {
  if (text.empty()) return 0;
  // At most 18 digits keeps the value below 10^18, well inside int64_t, so std::stoll cannot throw
  // for range.
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      text.size() > 18) {
    return std::nullopt;
  }
  return std::stoll(text);
}

// One entry of the merged feed. The list member must be a key of the page built in changes(), and
// value is a copy of the record's object or, for a deletion, just its uid.
struct Change {
  int64_t seq;
  const char* list;
  nlohmann::json value;
};

// Takes records strictly after the cursor, so the one the client saw last is not sent again. They
// come out in uid order; changes() sorts them afterwards.
void collect(const std::map<std::string, Record>& records, const char* list, int64_t after,
             std::vector<Change>& out) {
  for (const auto& [uid, record] : records) {
    if (record.seq > after) out.push_back({record.seq, list, record.object});
  }
}

}  // namespace

Reply ServiceState::changes(Call& call) {
  auto cursor = parseCursor(call.request.param("cursor"));
  if (!cursor) return errorReply(400, "bad_cursor", "The cursor must be a whole number");
  const Account& account = *call.account;
  std::vector<Change> pending;
  collect(account.docs, "docs", *cursor, pending);
  collect(account.folders, "folders", *cursor, pending);
  collect(account.notes, "notes", *cursor, pending);
  for (const auto& [uid, seq] : account.gone) {
    if (seq > *cursor) pending.push_back({seq, "gone", uid});
  }
  // The sort must come before the cut to one page. Otherwise a low number could be left off the
  // page while the cursor moves past it, and the client would miss that change.
  std::sort(pending.begin(), pending.end(),
            [](const Change& a, const Change& b) { return a.seq < b.seq; });

  nlohmann::json page = {{"docs", nlohmann::json::array()},
                         {"gone", nlohmann::json::array()},
                         {"folders", nlohmann::json::array()},
                         {"notes", nlohmann::json::array()}};
  // With a page size of 2, cursor 3 and pending numbers 4, 7 and 9, the page carries 4 and 7, the
  // cursor becomes 7 and more is true. Asking again with 7 gives 9 and more is false. With nothing
  // pending the cursor comes back unchanged.
  const size_t count = std::min(pending.size(), static_cast<size_t>(pageSize_));
  int64_t next = *cursor;
  for (size_t i = 0; i < count; ++i) {
    page[pending[i].list].push_back(pending[i].value);
    next = pending[i].seq;
  }
  page["cursor"] = next;
  page["more"] = pending.size() > count;
  return {200, page};
}

// Works on existing drafts only, while patchFolder and patchNote create the record they do not
// find.
Reply ServiceState::patchDocMeta(Call& call) {
  Account& account = *call.account;
  auto found = account.docs.find(call.request.captures.at(0));
  if (found == account.docs.end()) return errorReply(404, "not_found", "No such draft");
  if (auto problem = checkPatch(docFields(), call.body); !problem.empty()) {
    return errorReply(422, "invalid", problem);
  }
  Record& record = found->second;
  // A number is taken only when applyPatch returns true, so a patch without effect does not send
  // the draft through the feed again.
  if (applyPatch(docFields(), call.body, record.object)) record.seq = nextSeq(account);
  return {200, record.object};
}

Reply ServiceState::patchFolder(Call& call) {
  if (auto problem = checkPatch(folderFields(), call.body); !problem.empty()) {
    return errorReply(422, "invalid", problem);
  }
  Account& account = *call.account;
  const std::string& uid = call.request.captures.at(0);
  auto [it, created] = account.folders.try_emplace(uid, Record{blankRecord(folderFields(), uid)});
  Record& record = it->second;
  // A new folder takes a number even if the patch matches the blank record, or the feed would not
  // announce it. applyPatch stands first so that it runs in both cases.
  if (applyPatch(folderFields(), call.body, record.object) || created) {
    record.seq = nextSeq(account);
  }
  return {200, record.object};
}

Reply ServiceState::patchNote(Call& call) {
  static constexpr std::array<const char*, 2> kPlacement{"at", "tz"};
  if (auto problem = checkPatch(noteFields(), call.body, kPlacement); !problem.empty()) {
    return errorReply(422, "invalid", problem);
  }
  auto at = intMember(call.body, "at");
  auto tz = textMember(call.body, "tz");
  // A key that is present but yields no value has the wrong type. This check stands before
  // try_emplace so that a refused patch leaves no new note behind.
  if ((call.body.contains("at") && !at) || (call.body.contains("tz") && !tz)) {
    return errorReply(422, "invalid", "\"at\" must be an integer and \"tz\" a string");
  }
  Account& account = *call.account;
  const std::string& uid = call.request.captures.at(0);
  auto [it, created] = account.notes.try_emplace(uid, Record{blankRecord(noteFields(), uid)});
  nlohmann::json& note = it->second.object;
  bool changed = created;
  if (created) {
    note["at"] = int64_t{0};
    note["tz"] = tz.value_or("");
  }
  // A note keeps the moment it was first written; only a note that never had one takes it.
  if (at && intMember(note, "at").value_or(0) == 0 && *at != 0) {
    note["at"] = *at;
    changed = true;
  }
  // applyPatch must be the left operand. With changed first, a newly created note would
  // short-circuit and lose its patch.
  changed = applyPatch(noteFields(), call.body, note) || changed;
  // A deleted note keeps no text, whichever side deleted it.
  if (note["deleted"] == true && note["body"] != "") {
    note["body"] = "";
    changed = true;
  }
  if (changed) it->second.seq = nextSeq(account);
  return {200, note};
}

Reply ServiceState::deleteDoc(Call& call) {
  if (call.request.param("forever") != "1") {
    return errorReply(400, "forever_required", "Drafts are only deleted with forever=1");
  }
  Account& account = *call.account;
  const std::string& uid = call.request.captures.at(0);
  if (account.docs.erase(uid) == 0) {
    // Repeating a finished deletion succeeds without taking another number, so a client can retry
    // after a lost reply.
    return account.gone.count(uid) ? okReply() : errorReply(404, "not_found", "No such draft");
  }
  account.bodies.erase(uid);
  // The uid stays behind under a fresh number, which is how the feed tells other clients to drop
  // the draft.
  account.gone[uid] = nextSeq(account);
  return okReply();
}

}  // namespace tvn
