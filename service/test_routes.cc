// Control routes under /_test/ for the project's own tests: issue a token without the
// browser, seed records, read the whole state back, tune paging and streaming, and make
// the next AI edit fail. They need no token.
#include "json_read.h"
#include "record_fields.h"
#include "service_state.h"

namespace tvn {

namespace {

// Seeds a list of records, each starting from the blank record of its kind.
template <typename Make>
std::string seedList(const nlohmann::json& list, Make&& make) {
  // An empty result means success, so an absent list is simply nothing to seed. Any other text is
  // the problem to report.
  if (list.is_null()) return {};
  if (!list.is_array()) return "Seed lists must be arrays";
  for (const auto& seed : list) {
    auto uid = textMember(seed, "uid");
    // Stops at the first bad entry. Those ahead of it have already been handed to make and stay
    // seeded.
    if (!uid || !validUid(*uid)) return "Every seeded record needs a valid uid";
    make(*uid, seed);
  }
  return {};
}

}  // namespace

// Each field is optional: an empty body gives a token for user 1 on a Linux device called "Test
// device".
Reply ServiceState::testToken(Call& call) {
  const nlohmann::json& body = call.body;
  Account& account =
      accountFor(intMember(body, "user_id").value_or(1), textMember(body, "name").value_or(""),
                 textMember(body, "email").value_or(""));
  Device& device = addDevice(account, textMember(body, "device_name").value_or("Test device"),
                             textMember(body, "platform").value_or("linux"));
  return {200, grant(account, device)};
}

Reply ServiceState::testSeed(Call& call) {
  // value() throws on anything but an object, so another kind of body is replaced by an empty one
  // and seeds nothing.
  const nlohmann::json body = call.body.is_object() ? call.body : nlohmann::json::object();
  Account& account = accountFor(intMember(body, "user_id").value_or(1));
  // Builds the make callback for folders and notes. The returned lambda runs after seedInto has
  // ended, so it copies fields and extra, and keeps references only to the map and the account,
  // which live on.
  auto seedInto = [&](std::map<std::string, Record>& records, std::span<const FieldSpec> fields,
                      nlohmann::json extra) {
    return [&records, fields, extra, &account, this](const std::string& uid,
                                                     const nlohmann::json& seed) {
      Record& record = records[uid];
      // Only a new record starts from the blank one. Seeding a uid that exists already lays the
      // new fields over what it holds.
      if (record.object.is_null()) {
        record.object = blankRecord(fields, uid);
        record.object.update(extra);
      }
      overlaySeed(fields, seed, record.object);
      // A number is taken even if the seed changed nothing, unlike in the PATCH routes, so each
      // seeded record shows up in the feed in seeding order.
      record.seq = nextSeq(account);
    };
  };
  std::string problem = seedList(body.value("docs", nlohmann::json()),
                                 [&](const std::string& uid, const nlohmann::json& seed) {
                                   Record& record = touchDoc(account, uid);
                                   overlaySeed(docFields(), seed, record.object);
                                   record.seq = nextSeq(account);
                                 });
  // A problem in one list keeps the later lists, and all the settings below, from being applied.
  if (problem.empty()) {
    problem = seedList(body.value("folders", nlohmann::json()),
                       seedInto(account.folders, folderFields(), nlohmann::json::object()));
  }
  if (problem.empty()) {
    problem = seedList(body.value("notes", nlohmann::json()),
                       seedInto(account.notes, noteFields(), {{"at", 0}, {"tz", ""}}));
  }
  if (!problem.empty()) return errorReply(400, "invalid", problem);
  // Uids that are not valid are passed over here rather than refused. The draft is erased first so
  // that the same uid is not reported both as a draft and as gone.
  for (const auto& uid : body.value("gone", nlohmann::json::array())) {
    if (!uid.is_string() || !validUid(uid.get<std::string>())) continue;
    account.docs.erase(uid.get<std::string>());
    account.gone[uid.get<std::string>()] = nextSeq(account);
  }
  // A missing time becomes the current one, and missing counts become 0. Entries are appended, so
  // seeding twice adds up.
  for (const auto& entry : body.value("writing", nlohmann::json::array())) {
    account.writing.push_back(
        {intMember(entry, "at").value_or(nowMs()), textMember(entry, "uid").value_or(""),
         intMember(entry, "added").value_or(0), intMember(entry, "cut").value_or(0),
         intMember(entry, "seconds").value_or(0)});
  }
  // These objects replace the stored ones whole, with no merging. A value of another type is
  // ignored.
  if (body.contains("quota") && body["quota"].is_object()) account.quota = body["quota"];
  if (body.contains("plan") && body["plan"].is_object()) account.plan = body["plan"];
  if (body.contains("prefs") && body["prefs"].is_object()) account.prefs = body["prefs"];
  if (auto zone = textMember(body, "zone")) account.zone = *zone;
  return {200, {{"ok", true}, {"seq", account.seq}}};
}

Reply ServiceState::testState(Call& call) {
  auto userId = call.request.intParam("user_id", 1);
  if (!userId) return errorReply(400, "invalid", "user_id must be a whole number");
  // Looks the account up with find, so asking about an unknown user answers 404.
  auto found = accounts_.find(*userId);
  if (found == accounts_.end()) return errorReply(404, "not_found", "No such account");
  return {200, accountState(*found->second)};
}

Reply ServiceState::testConfig(Call& call) {
  // A size of 0 is ignored: the feed would then return empty pages with more set and a cursor that
  // stands still. The cap is applied before the cast, so 5000000000 becomes 100000 instead of
  // being narrowed to an arbitrary int.
  if (auto size = intMember(call.body, "page_size"); size && *size > 0) {
    pageSize_ = static_cast<int>(std::min<int64_t>(*size, 100000));
  }
  if (auto delay = intMember(call.body, "chunk_delay_ms"); delay && *delay >= 0) {
    chunkDelayMs_ = static_cast<int>(std::min<int64_t>(*delay, 60000));
  }
  // The reference keeps the temporary alive for the whole if statement. The is_object test comes
  // first because value() throws on other types.
  if (const auto& user = call.body.is_object() ? call.body.value("sign_in_user", nlohmann::json())
                                               : nlohmann::json();
      user.is_object()) {
    signInUser_ =
        accountFor(intMember(user, "id").value_or(1), textMember(user, "name").value_or(""),
                   textMember(user, "email").value_or(""))
            .userId;
  }
  // Replies with the settings now in force, after capping: a page_size of 200000 comes back as
  // 100000.
  return {
      200,
      {{"page_size", pageSize_}, {"chunk_delay_ms", chunkDelayMs_}, {"sign_in_user", signInUser_}}};
}

Reply ServiceState::testAi(Call& call) {
  // Starts from a default fault, so whatever this call leaves out does not linger from an earlier
  // one.
  AiFault fault;
  if (call.body.contains("error")) fault.error = call.body["error"];
  fault.cut = boolMember(call.body, "cut").value_or(false);
  fault.keepAlive = boolMember(call.body, "keep_alive").value_or(false);
  if (auto delay = intMember(call.body, "delay_ms"); delay && *delay >= 0) {
    fault.delayMs = static_cast<int>(std::min<int64_t>(*delay, 60000));
  }
  aiFault_ = fault;
  return okReply();
}

}  // namespace tvn
