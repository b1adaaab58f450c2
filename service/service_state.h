// Everything the stand-in service knows, held in memory for the life of the process:
// accounts with their devices, drafts, folders, notes, preferences, writing ledger and
// AI events. Each public operation answers one route; the HTTP plumbing lives in
// HttpServer. The operations are split by area over several files (accounts, sync,
// documents, statistics, AI edits, test control).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reply.h"
#include "request.h"

namespace tvn {

// A draft, folder or note as the changes feed shows it, with the change number of its
// last change.
struct Record {
  nlohmann::json object;
  int64_t seq = 0;
};

// The opaque document state that the editor page exchanges: numbered updates and an
// optional snapshot. The draft's "y_seq" is the number of the last update.
struct DocBody {
  std::vector<std::string> updates;
  std::optional<std::string> snapshot;
  int64_t snapshotSeq = 0;
};

// One entry of the writing ledger: words added and cut in a draft at one moment.
struct Writing {
  int64_t atMs = 0;
  std::string uid;
  int64_t added = 0;
  int64_t cut = 0;
  int64_t seconds = 0;
};

struct AiEvent {
  int64_t atMs = 0;
  std::string action;
  std::string outcome;  // empty until the client reports one
};

struct Device {
  int64_t id = 0;
  int64_t userId = 0;
  std::string name;
  std::string platform;
  std::string token;
  int64_t lastSeenMs = 0;
};

struct Account {
  int64_t userId = 0;
  std::string name;
  std::string email;
  nlohmann::json prefs = nlohmann::json::object();
  std::string zone;  // the statistics zone; empty until the client sets one
  nlohmann::json quota = {{"limit", 100}, {"used", 0}, {"unlimited", false}};
  nlohmann::json plan = {{"id", "free"}, {"name", "Free"}};
  int64_t seq = 0;  // the last change number handed out
  std::map<std::string, Record> docs;
  std::map<std::string, Record> folders;
  std::map<std::string, Record> notes;
  std::map<std::string, int64_t> gone;  // uid deleted forever -> change number
  std::map<std::string, DocBody> bodies;
  std::vector<Writing> writing;
  std::map<int64_t, AiEvent> events;
  std::vector<nlohmann::json> feedback;
};

// How the next AI edit misbehaves, for tests of the stream reader.
struct AiFault {
  nlohmann::json error;    // an object: the stream sends it as an "error" event
  bool cut = false;        // the stream ends without "done"
  int delayMs = -1;        // the pause between pieces, for a slow stream; -1: the usual one
  bool keepAlive = false;  // after one piece, only comment lines, at that pause, for ever
};

bool validUid(std::string_view uid);

class ServiceState {
 public:
  ServiceState();

  // Finds the device and account of a bearer token for `call`; false for an unknown one.
  bool authenticate(const std::string& bearer, Call& call);

  // Sign-in and devices.
  Reply authPage(Call& call);
  Reply exchange(Call& call);
  Reply listDevices(Call& call);
  Reply revokeDevice(Call& call);

  // Account.
  Reply usage(Call& call);
  Reply getPrefs(Call& call);
  Reply patchPrefs(Call& call);
  Reply feedback(Call& call);

  // Sync.
  Reply changes(Call& call);
  Reply patchDocMeta(Call& call);
  Reply patchFolder(Call& call);
  Reply patchNote(Call& call);
  Reply deleteDoc(Call& call);

  // Document exchange of the editor page.
  Reply getDoc(Call& call);
  Reply docUpdates(Call& call);
  Reply postDocUpdate(Call& call);

  // Statistics.
  Reply stats(Call& call);
  Reply putStatsZone(Call& call);

  // AI edits.
  Reply aiEdit(Call& call);
  Reply aiOutcome(Call& call);

  // Test control.
  Reply testToken(Call& call);
  Reply testSeed(Call& call);
  Reply testState(Call& call);
  Reply testConfig(Call& call);
  Reply testAi(Call& call);

  // The release feed (release_routes.cc): served as a test stored it, signed by the test.
  Reply releaseFeed(Call& call);
  Reply testRelease(Call& call);

  int chunkDelayMs() const { return chunkDelayMs_; }

  // Keeping the state in a SQLite file, so that it survives a restart: open() reads what the
  // file holds (a new file starts empty) and from then on persist() writes the whole state
  // after every request that may have changed it. Without a file persist() does nothing.
  bool open(const std::string& file, std::string& error);
  void persist();

 private:
  Account& accountFor(int64_t userId, const std::string& name = {}, const std::string& email = {});
  Device& addDevice(Account& account, const std::string& name, const std::string& platform);
  int64_t nextSeq(Account& account) { return ++account.seq; }
  Record& touchDoc(Account& account, const std::string& uid);
  void recordWords(Account& account, const std::string& uid, int64_t before, int64_t after,
                   int64_t seconds);
  // The sign-in answer: the device's token and number and the account's user.
  static nlohmann::json grant(const Account& account, const Device& device);
  nlohmann::json accountState(const Account& account) const;

  std::map<int64_t, std::unique_ptr<Account>> accounts_;
  std::map<int64_t, Device> devices_;
  std::map<std::string, int64_t> tokens_;     // token -> device id
  std::map<std::string, int64_t> authCodes_;  // one-time code -> user id
  int64_t nextDevice_ = 1;
  int64_t nextEvent_ = 1;
  int64_t signInUser_ = 1;  // the account the sign-in page signs in
  int pageSize_ = 100;
  int chunkDelayMs_ = 15;
  std::optional<AiFault> aiFault_;
  std::string stateFile_;

  nlohmann::json snapshot() const;
  void restore(const nlohmann::json& saved);
  std::optional<std::string> releaseFeed_;
};

// Current time in milliseconds since 1970, and its ISO 8601 form without fractions.
int64_t nowMs();
std::string isoTime(int64_t ms);

// A random text of `length` characters from `alphabet`.
std::string randomText(std::string_view alphabet, int length);

}  // namespace tvn
