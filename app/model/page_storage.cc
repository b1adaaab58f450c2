// The editor page's storage channel: every read and write of a draft's document state,
// unsent updates and sync bases. Each operation finishes before its reply, so a later
// request of the page sees the writes of an earlier one. Writes answer whether they were
// stored: the page drops unsent edits only on a true.
#include <algorithm>

#include "base/json_read.h"
#include "model/app_model.h"
#include "model/record_json.h"
#include "store/base64.h"
#include "store/text.h"

namespace tvn {
namespace {

// Bytes travel as strict standard Base64. Absent (or not text) and undecodable are told
// apart: a bad value must never count as "no bytes" where that would delete something.
struct PageBytes {
  bool present = false;
  std::optional<tvn::Bytes> value;
};

PageBytes bytes(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return {};
  return {true, base64Decode(it->get<std::string>())};
}

}  // namespace

std::optional<Json> PageSession::handleStore(const std::string& op, const Json& body) {
  if (!body.is_object()) return std::nullopt;
  const std::string uid = json::text(body, "uid").value_or("");

  if (op == "get") {
    auto record = app_.store->record(uid);
    if (!record) return std::nullopt;
    return recordJson(*record);
  }
  if (op == "save") return saveFromPage(uid, body);
  if (op == "onServer") return app_.store->markOnServer(uid);
  if (op == "pending.add") {
    auto data = bytes(body, "data");
    if (data.present && !data.value) return false;
    if (!data.value || data.value->empty()) return true;  // nothing to keep
    bool ok = app_.store->addPending(uid, json::text(body, "client").value_or(""),
                                     json::integer(body, "cs").value_or(0), *data.value);
    app_.sync.recountPending();
    return ok;
  }
  if (op == "pending.ack") {
    bool ok = app_.store->pendingAck(uid, json::text(body, "client").value_or(""),
                                     json::integer(body, "upTo").value_or(0));
    app_.sync.recountPending();
    return ok;
  }
  if (op == "pending.clear")
    return app_.store->pendingClear(uid, json::text(body, "client").value_or(""),
                                    json::integer(body, "cs").value_or(0));
  if (op == "pending.list") {
    Json list = Json::array();
    for (const auto& p : app_.store->pendingList(uid))
      list.push_back({{"client", p.client}, {"cs", p.cs}, {"data", p.data}});
    return list;
  }
  if (op == "base.set") {
    auto data = bytes(body, "data");
    if (data.present && !data.value) return false;  // keep the stored base as it was
    std::optional<ByteView> state;
    if (data.value && !data.value->empty()) state = ByteView(*data.value);
    return app_.store->setBase(uid, json::text(body, "client").value_or(""), state,
                               json::integer(body, "seq").value_or(0),
                               json::text(body, "except").value_or(""));
  }
  if (op == "base.list") {
    Json list = Json::array();
    for (const auto& b : app_.store->baseList(uid))
      list.push_back({{"client", b.client},
                      {"data", b.data},
                      {"seq", b.seq},
                      {"except", b.except},
                      {"offline", true}});
    return list;
  }
  if (op == "recovered.done") return app_.store->recoveredDone(uid);
  return std::nullopt;
}

Json PageSession::saveFromPage(const std::string& uid, const Json& body) {
  auto state = bytes(body, "state");
  if (!state.value || uid.empty()) return false;
  const std::string title = json::text(body, "title").value_or("");
  const std::string plain = json::text(body, "plain").value_or("");
  // An empty new draft is never created.
  if (!app_.store->rowFor(uid) && title.empty() && text::trimWhiteSpace(plain).empty())
    return false;
  const bool isCurrent = uid == app_.navigation.currentUid();
  bool stored = app_.store->saveDoc(
      uid, title, *state.value, json::integer(body, "y_seq").value_or(0),
      json::integer(body, "snap_seq").value_or(0), plain, json::integer(body, "words").value_or(0),
      json::text(body, "lang"), isCurrent);
  auto row = app_.store->rowFor(uid);
  if (!stored || !row) return false;

  // One removal and one insertion at most: a save never reloads the whole list.
  auto list = app_.library.docs();
  auto it = std::find_if(list.begin(), list.end(), [&](const DocRow& d) { return d.uid == uid; });
  if (it == list.end()) {
    list.insert(list.begin(), *row);
  } else if (isCurrent && it != list.begin()) {
    list.erase(it);
    list.insert(list.begin(), *row);
  } else {
    *it = *row;
  }
  app_.library.docs = std::move(list);
  app_.library.draftsChanged_.emit();
  return true;
}

}  // namespace tvn
