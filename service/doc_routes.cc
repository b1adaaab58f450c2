// The document exchange of the editor page. The bodies are opaque to everyone but the
// page, so the service keeps them as numbered updates plus an optional snapshot and
// takes the title, word count and times the page reports alongside. Posting an update is
// what puts a draft on the service; the word counts feed the writing statistics.
#include <glib.h>

#include <algorithm>

#include "json_read.h"
#include "record_fields.h"
#include "service_state.h"

namespace tvn {

namespace {

// Serves a draft's record, its stored updates and the posting of a new update. The record lives in
// account.docs, while the update texts and the optional snapshot live in account.bodies under the
// same uid. An update's number is its place in the stored list counted from 1, so y_seq equals the
// length of that list. Posting checks the whole request before it writes, then appends the update,
// logs the word change and refreshes the record. Reads change nothing, and an unknown uid gets a
// 404 that tells a deleted draft from one never seen.
Reply missingDoc(const Account& account, const std::string& uid) {
  if (account.gone.count(uid)) return errorReply(404, "gone", "The draft was deleted");
  return errorReply(404, "not_found", "No such draft");
}

// Milliseconds since 1970 of an ISO 8601 date with its zone, or none.
std::optional<int64_t> isoMs(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  GTimeZone* utc = g_time_zone_new_utc();
  // The UTC zone applies only to text that names no zone of its own; without this default GLib
  // would refuse such text.
  GDateTime* time = g_date_time_new_from_iso8601(value.get<std::string>().c_str(), utc);
  g_time_zone_unref(utc);
  if (!time) return std::nullopt;
  // Unix time counts whole seconds, so a fraction in the text is dropped: a time ending in 12.750
  // gives a value ending in 12000.
  const int64_t ms = g_date_time_to_unix(time) * 1000;
  g_date_time_unref(time);
  return ms;
}

}  // namespace

// Finds the record or creates a blank one; an existing record comes back unchanged. Creating it
// also clears the uid from account.gone, so a deleted draft that is posted to again counts as
// live.
Record& ServiceState::touchDoc(Account& account, const std::string& uid) {
  auto [it, created] = account.docs.try_emplace(uid);
  if (created) {
    nlohmann::json doc = blankRecord(docFields(), uid);
    const std::string now = isoTime(nowMs());
    doc["title"] = "";
    doc["words"] = int64_t{0};
    doc["y_seq"] = int64_t{0};
    doc["created_at"] = now;
    doc["updated_at"] = now;
    it->second.object = std::move(doc);
    account.gone.erase(uid);
  }
  return it->second;
}

Reply ServiceState::getDoc(Call& call) {
  const Account& account = *call.account;
  const std::string& uid = call.request.captures.at(0);
  auto found = account.docs.find(uid);
  if (found == account.docs.end()) return missingDoc(account, uid);
  const nlohmann::json& doc = found->second.object;
  nlohmann::json reply = {
      {"doc", doc}, {"y_seq", doc["y_seq"]}, {"snapshot", nullptr}, {"snapshot_seq", 0}};
  // A draft without a snapshot keeps the null and 0 set above, which tells the reader to start
  // from the first update.
  if (auto body = account.bodies.find(uid); body != account.bodies.end() && body->second.snapshot) {
    reply["snapshot"] = *body->second.snapshot;
    reply["snapshot_seq"] = body->second.snapshotSeq;
  }
  return {200, reply};
}

Reply ServiceState::docUpdates(Call& call) {
  const Account& account = *call.account;
  const std::string& uid = call.request.captures.at(0);
  if (!account.docs.count(uid)) return missingDoc(account, uid);
  auto after = call.request.intParam("after", 0);
  if (!after) return errorReply(400, "invalid", "\"after\" must be a whole number");
  auto updates = nlohmann::json::array();
  int64_t seq = 0;
  if (auto body = account.bodies.find(uid); body != account.bodies.end()) {
    for (const auto& update : body->second.updates) {
      // The counter advances for skipped updates too, so it ends as the full count. With five
      // updates and after=2 the reply holds 3, 4 and 5, and y_seq is 5; with after=5 the list is
      // empty and y_seq is still 5.
      if (++seq > *after) updates.push_back({{"seq", seq}, {"update", update}});
    }
  }
  return {200, {{"y_seq", seq}, {"updates", updates}}};
}

Reply ServiceState::postDocUpdate(Call& call) {
  const nlohmann::json& body = call.body;
  // Also turns away a body that is not an object, so the lookups by key below can rely on having
  // one.
  auto update = textMember(body, "update");
  if (!update) return errorReply(422, "invalid", "\"update\" must be a string");
  for (const char* key : {"snapshot", "title"}) {
    if (body.contains(key) && !body[key].is_string()) {
      return errorReply(422, "invalid", std::string("\"") + key + "\" must be a string");
    }
  }
  for (const char* key : {"base_seq", "words", "seconds"}) {
    // A member that is present but null fails here as well; leaving it out is the only way to omit
    // it.
    if (body.contains(key) && !intMember(body, key)) {
      return errorReply(422, "invalid", std::string("\"") + key + "\" must be an integer");
    }
  }
  for (const char* key : {"created_at", "updated_at"}) {
    if (body.contains(key) && !isoMs(body[key])) {
      return errorReply(422, "invalid", std::string("\"") + key + "\" must be an ISO 8601 date");
    }
  }
  Account& account = *call.account;
  const std::string& uid = call.request.captures.at(0);
  // Must be read before touchDoc, which creates the record and would make every draft look old.
  const bool isNew = !account.docs.count(uid);
  auto known = account.bodies.find(uid);
  const auto current = known == account.bodies.end()
                           ? int64_t{0}
                           : static_cast<int64_t>(known->second.updates.size());
  // A writer that sends base_seq is accepted only if it has seen every stored update: base 3
  // against four stored updates gets a 409. Without base_seq the update is appended
  // unconditionally.
  if (auto base = intMember(body, "base_seq"); base && *base != current) {
    return errorReply(409, "conflict", "The draft is at y_seq " + std::to_string(current));
  }
  DocBody& stored = account.bodies[uid];
  Record& record = touchDoc(account, uid);
  nlohmann::json& doc = record.object;
  stored.updates.push_back(*update);
  const auto seq = static_cast<int64_t>(stored.updates.size());
  if (auto snapshot = textMember(body, "snapshot")) {
    // The snapshot is tied to the update it came with, so a reader loads it and then asks for
    // updates after snapshotSeq.
    stored.snapshot = *snapshot;
    stored.snapshotSeq = seq;
  }
  if (auto title = textMember(body, "title")) doc["title"] = *title;
  if (auto words = intMember(body, "words")) {
    // Has to run before the new count is stored, since it takes the old one from the record.
    recordWords(account, uid, intMember(doc, "words").value_or(0), *words,
                intMember(body, "seconds").value_or(0));
    doc["words"] = *words;
  }
  doc["y_seq"] = seq;
  // The draft keeps the times of the machine that wrote it, as the page sends them, else
  // the moment it arrives; none lies ahead of this clock, and the last edit never goes back.
  const int64_t now = nowMs();
  // The dates were checked at the top, so reading them here cannot come up empty.
  const int64_t edited =
      std::min(body.contains("updated_at") ? *isoMs(body["updated_at"]) : now, now);
  if (isNew) {
    const int64_t created = body.contains("created_at") ? *isoMs(body["created_at"]) : edited;
    // Creation is capped by the edit time: created 10:02 with an edit at 10:00 is stored as 10:00.
    doc["created_at"] = isoTime(std::min(created, edited));
    doc["updated_at"] = isoTime(edited);
  } else {
    doc["updated_at"] = isoTime(std::max(isoMs(doc["updated_at"]).value_or(0), edited));
  }
  // This number is drawn per account and is separate from y_seq, which counts the updates of this
  // draft alone.
  record.seq = nextSeq(account);
  return {200, {{"y_seq", seq}, {"doc", doc}}};
}

void ServiceState::recordWords(Account& account, const std::string& uid, int64_t before,
                               int64_t after, int64_t seconds) {
  // Time spent without a change in the count is still logged; only an update with neither leaves
  // no entry.
  if (after == before && seconds == 0) return;
  Writing entry;
  entry.atMs = nowMs();
  entry.uid = uid;
  // Just the net change is known, so at most one of the two is above zero: 120 to 150 words adds
  // 30, and 150 to 120 cuts 30.
  entry.added = after > before ? after - before : 0;
  entry.cut = after < before ? before - after : 0;
  entry.seconds = seconds;
  account.writing.push_back(std::move(entry));
}

}  // namespace tvn
