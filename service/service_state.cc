// Accounts, tokens, usage, preferences and feedback. Sign-in and devices: account_routes.cc.
#include "service_state.h"

#include <glib.h>

#include <algorithm>

#include "json_read.h"

namespace tvn {

namespace {

// Keeps accounts and devices in memory and answers the usage, preference and feedback routes.
// authenticate() follows a bearer token through tokens_ to a device and on to its account, and
// places both in the Call. The account routes here use call.account without a null check, so
// authentication has to come first. accountFor() and addDevice() fill the maps that this lookup
// depends on.
constexpr std::string_view kUidAlphabet =
    "23456789abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr std::string_view kTokenAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The account that exists from the start: the sign-in page's until a test names another,
// and the one test tokens use by default.
constexpr int64_t kDefaultUser = 1;

// Feedback longer than this is refused, so the form's "too long" state can be reached.
constexpr long kFeedbackLimit = 5000;
}  // namespace

bool validUid(std::string_view uid) {
  return uid.size() == 12 && std::all_of(uid.begin(), uid.end(), [](char c) {
           return kUidAlphabet.find(c) != std::string_view::npos;
         });
}

// GLib reports microseconds, hence the division.
int64_t nowMs() {
  return g_get_real_time() / 1000;
}

std::string isoTime(int64_t ms) {
  GDateTime* time = g_date_time_new_from_unix_utc(ms / 1000);
  // GLib returns null for a time outside the years it can represent, and the epoch stands in for
  // it.
  if (!time) return "1970-01-01T00:00:00Z";
  char* text = g_date_time_format(time, "%Y-%m-%dT%H:%M:%SZ");
  std::string out = text;
  g_free(text);
  g_date_time_unref(time);
  return out;
}

std::string randomText(std::string_view alphabet, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) {
    // The upper bound of g_random_int_range is exclusive, so the index stays inside the alphabet,
    // which must not be empty.
    out += alphabet[g_random_int_range(0, static_cast<int32_t>(alphabet.size()))];
  }
  return out;
}

ServiceState::ServiceState() {
  accountFor(kDefaultUser, "Test User", "test@tavrin.test");
}

// Finds or creates. The name and email count only on creation; a later call with others returns
// the account unchanged.
Account& ServiceState::accountFor(int64_t userId, const std::string& name,
                                  const std::string& email) {
  auto& slot = accounts_[userId];
  if (!slot) {
    slot = std::make_unique<Account>();
    slot->userId = userId;
    slot->name = name.empty() ? "User " + std::to_string(userId) : name;
    slot->email = email.empty() ? "user" + std::to_string(userId) + "@tavrin.test" : email;
  }
  return *slot;
}

Device& ServiceState::addDevice(Account& account, const std::string& name,
                                const std::string& platform) {
  Device device;
  device.id = nextDevice_++;
  device.userId = account.userId;
  device.name = name;
  device.platform = platform;
  device.token = randomText(kTokenAlphabet, 40);
  device.lastSeenMs = nowMs();
  // The token index is filled first because the move below empties `device.token`. The returned
  // reference is to the stored device, not to the local one.
  tokens_[device.token] = device.id;
  return devices_[device.id] = std::move(device);
}

bool ServiceState::authenticate(const std::string& bearer, Call& call) {
  auto token = tokens_.find(bearer);
  // The empty bearer is refused explicitly, since restore() indexes a device saved without a token
  // under the empty string.
  if (bearer.empty() || token == tokens_.end()) return false;
  // at() throws when the entry is missing, so a device must not be removed without also removing
  // its token.
  Device& device = devices_.at(token->second);
  device.lastSeenMs = nowMs();
  call.device = &device;
  call.account = accounts_.at(device.userId).get();
  return true;
}

Reply ServiceState::usage(Call& call) {
  const Account& account = *call.account;
  nlohmann::json quota = account.quota;
  int64_t limit = intMember(quota, "limit").value_or(0);
  int64_t used = intMember(quota, "used").value_or(0);
  // Works on a copy, so the stored quota does not gain the member. A limit of 100 with 130 used
  // gives 0, not -30.
  if (!quota.contains("remaining")) quota["remaining"] = std::max<int64_t>(limit - used, 0);
  nlohmann::json reply = {{"quota", quota}, {"plan", account.plan}};
  if (!account.zone.empty()) reply["zone"] = account.zone;
  return {200, reply};
}

Reply ServiceState::getPrefs(Call& call) {
  return {200, {{"prefs", call.account->prefs}}};
}

Reply ServiceState::patchPrefs(Call& call) {
  if (!call.body.is_object()) return errorReply(400, "bad_json", "The body must be an object");
  // The merge covers top-level keys only: {"a":1,"b":2} patched with {"b":3} becomes
  // {"a":1,"b":3}. A null is stored as a value and does not remove the key.
  call.account->prefs.update(call.body);
  return getPrefs(call);
}

Reply ServiceState::feedback(Call& call) {
  auto message = textMember(call.body, "message");
  if (!message) return errorReply(422, "empty", "The message is empty");
  // g_strstrip works in place and returns the pointer it was given, so freeing the result frees
  // the duplicate. Both measurements are taken before that.
  gchar* trimmed = g_strstrip(g_strdup(message->c_str()));
  const bool empty = *trimmed == '\0';
  // Counts characters, not bytes, after trimming: 5000 two-byte letters are accepted although they
  // take 10000 bytes. The body is stored untrimmed.
  const long length = g_utf8_strlen(trimmed, -1);
  g_free(trimmed);
  if (empty) return errorReply(422, "empty", "The message is empty");
  if (length > kFeedbackLimit) return errorReply(422, "too_long", "The message is too long");
  call.account->feedback.push_back(call.body);
  return okReply();
}

// Unlike snapshot(), this view leaves out the change number of each record and the device tokens,
// and lists "gone" as plain uids.
nlohmann::json ServiceState::accountState(const Account& account) const {
  auto objects = [](const std::map<std::string, Record>& records) {
    auto out = nlohmann::json::object();
    for (const auto& [uid, record] : records) out[uid] = record.object;
    return out;
  };
  auto bodies = nlohmann::json::object();
  for (const auto& [uid, body] : account.bodies) {
    bodies[uid] = {{"updates", body.updates},
                   {"snapshot", body.snapshot ? nlohmann::json(*body.snapshot) : nullptr},
                   {"snapshot_seq", body.snapshotSeq}};
  }
  auto events = nlohmann::json::object();
  for (const auto& [id, event] : account.events) {
    events[std::to_string(id)] = {{"action", event.action}, {"outcome", event.outcome}};
  }
  auto devices = nlohmann::json::array();
  for (const auto& [id, device] : devices_) {
    if (device.userId == account.userId) {
      devices.push_back({{"id", id}, {"name", device.name}, {"platform", device.platform}});
    }
  }
  auto gone = nlohmann::json::array();
  for (const auto& [uid, seq] : account.gone) gone.push_back(uid);
  // grant() is called with a blank device because only the "user" part of its answer is used.
  return {{"user", grant(account, Device{})["user"]},
          {"seq", account.seq},
          {"docs", objects(account.docs)},
          {"folders", objects(account.folders)},
          {"notes", objects(account.notes)},
          {"gone", gone},
          {"bodies", bodies},
          {"prefs", account.prefs},
          {"zone", account.zone},
          {"quota", account.quota},
          {"events", events},
          {"feedback", account.feedback},
          {"devices", devices}};
}

}  // namespace tvn
