// The document exchange of the editor page. The bodies are opaque to everyone but the
// page, so the service keeps them as numbered updates plus an optional snapshot and
// takes the title and word count the page reports alongside. Posting an update is what
// puts a draft on the service; the word counts feed the writing statistics.
#include "json_read.h"
#include "record_fields.h"
#include "service_state.h"

namespace tvn {

namespace {

Reply missingDoc(const Account& account, const std::string& uid) {
  if (account.gone.count(uid)) return errorReply(404, "gone", "The draft was deleted");
  return errorReply(404, "not_found", "No such draft");
}

}  // namespace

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
      if (++seq > *after) updates.push_back({{"seq", seq}, {"update", update}});
    }
  }
  return {200, {{"y_seq", seq}, {"updates", updates}}};
}

Reply ServiceState::postDocUpdate(Call& call) {
  const nlohmann::json& body = call.body;
  auto update = textMember(body, "update");
  if (!update) return errorReply(422, "invalid", "\"update\" must be a string");
  for (const char* key : {"snapshot", "title"}) {
    if (body.contains(key) && !body[key].is_string()) {
      return errorReply(422, "invalid", std::string("\"") + key + "\" must be a string");
    }
  }
  for (const char* key : {"base_seq", "words", "seconds"}) {
    if (body.contains(key) && !intMember(body, key)) {
      return errorReply(422, "invalid", std::string("\"") + key + "\" must be an integer");
    }
  }
  Account& account = *call.account;
  const std::string& uid = call.request.captures.at(0);
  auto known = account.bodies.find(uid);
  const auto current = known == account.bodies.end()
                           ? int64_t{0}
                           : static_cast<int64_t>(known->second.updates.size());
  if (auto base = intMember(body, "base_seq"); base && *base != current) {
    return errorReply(409, "conflict", "The draft is at y_seq " + std::to_string(current));
  }
  DocBody& stored = account.bodies[uid];
  Record& record = touchDoc(account, uid);
  nlohmann::json& doc = record.object;
  stored.updates.push_back(*update);
  const auto seq = static_cast<int64_t>(stored.updates.size());
  if (auto snapshot = textMember(body, "snapshot")) {
    stored.snapshot = *snapshot;
    stored.snapshotSeq = seq;
  }
  if (auto title = textMember(body, "title")) doc["title"] = *title;
  if (auto words = intMember(body, "words")) {
    recordWords(account, uid, intMember(doc, "words").value_or(0), *words,
                intMember(body, "seconds").value_or(0));
    doc["words"] = *words;
  }
  doc["y_seq"] = seq;
  doc["updated_at"] = isoTime(nowMs());
  record.seq = nextSeq(account);
  return {200, {{"y_seq", seq}, {"doc", doc}}};
}

void ServiceState::recordWords(Account& account, const std::string& uid, int64_t before,
                               int64_t after, int64_t seconds) {
  if (after == before && seconds == 0) return;
  Writing entry;
  entry.atMs = nowMs();
  entry.uid = uid;
  entry.added = after > before ? after - before : 0;
  entry.cut = after < before ? before - after : 0;
  entry.seconds = seconds;
  account.writing.push_back(std::move(entry));
}

}  // namespace tvn
