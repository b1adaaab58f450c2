// Keeping the service's state in a SQLite file: the whole state as one JSON document in a
// one-row table, written after every request that may change it. The stand-in holds little,
// and one document keeps a restart exactly equal to the state before it.
#include <sqlite3.h>

#include <cstdio>

#include "http_server.h"
#include "json_read.h"
#include "service_state.h"

namespace tvn {
namespace {

// Loads and saves the service state through a single SQLite row. open() creates the table, reads
// the row and passes the parsed JSON to restore(); only then does it set stateFile_, which turns
// persist() from a no-op into a write. In the other direction persist() has snapshot() build the
// document and run() store it. snapshot() and restore() must agree on every member name, because a
// key known to just one of them is lost or defaulted at the next start. open() and persist() each
// use a connection of their own, so no handle is shared between calls.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS service_state (id INTEGER PRIMARY KEY CHECK (id = 1), "
    "json TEXT NOT NULL)";

// Starting from an explicit object makes an empty map come out as {} rather than null. The keys
// "object" and "seq" must match those that recordsFrom() reads.
nlohmann::json recordsJson(const std::map<std::string, Record>& records) {
  auto out = nlohmann::json::object();
  for (const auto& [uid, record] : records)
    out[uid] = {{"object", record.object}, {"seq", record.seq}};
  return out;
}

// The inverse of recordsJson(). Anything but an object gives an empty map, and an entry lacking a
// member gets an empty object or the number 0.
std::map<std::string, Record> recordsFrom(const nlohmann::json& saved) {
  std::map<std::string, Record> out;
  if (!saved.is_object()) return out;
  for (const auto& [uid, record] : saved.items())
    out[uid] = Record{record.value("object", nlohmann::json::object()),
                      intMember(record, "seq").value_or(0)};
  return out;
}

// Runs one statement with an optional text argument; for a SELECT, `row` gets the first row.
bool run(sqlite3* db, const char* sql, const std::string* argument, std::string* row,
         std::string& error) {
  sqlite3_stmt* stmt = nullptr;
  // A failed prepare leaves `stmt` null, so this early return has nothing to finalize.
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db);
    return false;
  }
  // Bound parameters count from 1. The explicit length spares SQLite the search for a terminator,
  // and SQLITE_TRANSIENT makes it take its own copy of the text.
  if (argument)
    sqlite3_bind_text(stmt, 1, argument->data(), static_cast<int>(argument->size()),
                      SQLITE_TRANSIENT);
  // One step is enough: CREATE and INSERT run to completion in it, and the SELECT by primary key
  // can match one row at most.
  int step = sqlite3_step(stmt);
  // A SELECT that finds nothing ends in SQLITE_DONE, which is also success, and leaves `row`
  // untouched. open() relies on this to tell a new file from a filled one.
  if (step == SQLITE_ROW && row) {
    // The column text belongs to the statement, so it is copied into `row` before the finalize
    // below frees it.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    *row = text ? text : "";
  }
  const bool ok = step == SQLITE_ROW || step == SQLITE_DONE;
  // The message is fetched before finalizing, since a later call on the same connection may
  // replace it.
  if (!ok) error = sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  return ok;
}

}  // namespace

// On failure `error` is filled and stateFile_ stays as it was, so a file that could not be read is
// not overwritten by a later persist().
bool ServiceState::open(const std::string& file, std::string& error) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK;
  std::string saved;
  // The table must exist before the SELECT can be prepared. The chain stops at the first failure,
  // which keeps that step's message in `error`.
  ok = ok && run(db, kSchema, nullptr, nullptr, error) &&
       run(db, "SELECT json FROM service_state WHERE id = 1", nullptr, &saved, error);
  // run() sets its own message, so an empty one here points to sqlite3_open. That call normally
  // yields a handle even when it fails; the null case is left for when none could be allocated.
  if (!ok && error.empty()) error = db ? sqlite3_errmsg(db) : "cannot open " + file;
  // Closing is needed after a failed open too, because the handle still holds resources; closing
  // null does nothing.
  sqlite3_close(db);
  if (!ok) return false;
  // With no saved row the state built by the constructor stays, including its default account.
  if (!saved.empty()) {
    // With exceptions turned off, malformed text gives a discarded value. That is not an object,
    // so it takes the same error path as valid JSON of another kind, such as [].
    auto parsed = nlohmann::json::parse(saved, nullptr, false);
    if (!parsed.is_object()) {
      error = "the state in " + file + " is unreadable";
      return false;
    }
    restore(parsed);
  }
  stateFile_ = file;
  return true;
}

// A failure is only printed and the request goes on. The state in memory is unaffected, and the
// next call writes all of it again.
void ServiceState::persist() {
  if (stateFile_.empty()) return;
  sqlite3* db = nullptr;
  std::string error;
  const std::string text = dumpJson(snapshot());
  // The id is fixed at 1, so each write replaces the previous row. As a single statement it is its
  // own transaction: the file keeps either the old document or the new one.
  bool ok = sqlite3_open(stateFile_.c_str(), &db) == SQLITE_OK &&
            run(db, "INSERT OR REPLACE INTO service_state (id, json) VALUES (1, ?)", &text, nullptr,
                error);
  if (!ok) fprintf(stderr, "tavrin-service: cannot keep the state: %s\n", error.c_str());
  sqlite3_close(db);
}

nlohmann::json ServiceState::snapshot() const {
  auto accounts = nlohmann::json::array();
  for (const auto& [id, slot] : accounts_) {
    const Account& a = *slot;
    auto bodies = nlohmann::json::object();
    // A missing snapshot is written as null, which keeps it distinct from an empty one.
    for (const auto& [uid, body] : a.bodies)
      bodies[uid] = {{"updates", body.updates},
                     {"snapshot", body.snapshot ? nlohmann::json(*body.snapshot) : nullptr},
                     {"snapshot_seq", body.snapshotSeq}};
    auto writing = nlohmann::json::array();
    for (const auto& w : a.writing)
      writing.push_back({{"at", w.atMs},
                         {"uid", w.uid},
                         {"added", w.added},
                         {"cut", w.cut},
                         {"seconds", w.seconds}});
    // JSON keys are text, so event 7 is stored under "7" and restore() parses it back into a
    // number.
    auto events = nlohmann::json::object();
    for (const auto& [eventId, e] : a.events)
      events[std::to_string(eventId)] = {
          {"at", e.atMs}, {"action", e.action}, {"outcome", e.outcome}};
    accounts.push_back({{"user_id", a.userId},
                        {"name", a.name},
                        {"email", a.email},
                        {"prefs", a.prefs},
                        {"zone", a.zone},
                        {"quota", a.quota},
                        {"plan", a.plan},
                        {"seq", a.seq},
                        {"docs", recordsJson(a.docs)},
                        {"folders", recordsJson(a.folders)},
                        {"notes", recordsJson(a.notes)},
                        {"gone", a.gone},
                        {"bodies", bodies},
                        {"writing", writing},
                        {"events", events},
                        {"feedback", a.feedback}});
  }
  // tokens_ is not written separately, since restore() rebuilds it from the token and id of each
  // device.
  auto devices = nlohmann::json::array();
  for (const auto& [id, d] : devices_)
    devices.push_back({{"id", d.id},
                       {"user_id", d.userId},
                       {"name", d.name},
                       {"platform", d.platform},
                       {"token", d.token},
                       {"last_seen", d.lastSeenMs}});
  // The two counters are saved so that numbers handed out before a restart are not given to new
  // devices or events.
  return {{"accounts", accounts},     {"devices", devices},
          {"auth_codes", authCodes_}, {"next_device", nextDevice_},
          {"next_event", nextEvent_}, {"sign_in_user", signInUser_},
          {"page_size", pageSize_},   {"chunk_delay_ms", chunkDelayMs_}};
}

// Replaces accounts, devices, tokens and codes outright, whereas a missing counter or setting
// keeps its current value.
void ServiceState::restore(const nlohmann::json& saved) {
  accounts_.clear();
  devices_.clear();
  tokens_.clear();
  for (const auto& a : saved.value("accounts", nlohmann::json::array())) {
    // accountFor() creates the account, or returns the existing one if a user_id occurs twice, and
    // replaces an empty name or email with its generated default.
    Account& account =
        accountFor(intMember(a, "user_id").value_or(0), textMember(a, "name").value_or(""),
                   textMember(a, "email").value_or(""));
    account.prefs = a.value("prefs", nlohmann::json::object());
    account.zone = textMember(a, "zone").value_or("");
    // The fallback is the default of the fresh Account, a limit of 100 with 0 used.
    account.quota = a.value("quota", account.quota);
    account.plan = a.value("plan", account.plan);
    account.seq = intMember(a, "seq").value_or(0);
    account.docs = recordsFrom(a.value("docs", nlohmann::json::object()));
    account.folders = recordsFrom(a.value("folders", nlohmann::json::object()));
    account.notes = recordsFrom(a.value("notes", nlohmann::json::object()));
    // Each list is held first: items() of a temporary would outlive it.
    const nlohmann::json gone = a.value("gone", nlohmann::json::object());
    const nlohmann::json bodies = a.value("bodies", nlohmann::json::object());
    const nlohmann::json events = a.value("events", nlohmann::json::object());
    for (const auto& [uid, seq] : gone.items()) account.gone[uid] = asInt64(seq).value_or(0);
    for (const auto& [uid, body] : bodies.items()) {
      DocBody& kept = account.bodies[uid];
      for (const auto& update : body.value("updates", nlohmann::json::array()))
        if (update.is_string()) kept.updates.push_back(update.get<std::string>());
      kept.snapshot = textMember(body, "snapshot");
      kept.snapshotSeq = intMember(body, "snapshot_seq").value_or(0);
    }
    // This loop runs over the temporary array itself, which lives as long as the loop, so it needs
    // no named copy.
    for (const auto& w : a.value("writing", nlohmann::json::array()))
      account.writing.push_back({intMember(w, "at").value_or(0), textMember(w, "uid").value_or(""),
                                 intMember(w, "added").value_or(0), intMember(w, "cut").value_or(0),
                                 intMember(w, "seconds").value_or(0)});
    for (const auto& [eventId, e] : events.items())
      account.events[asInt64(nlohmann::json::parse(eventId, nullptr, false)).value_or(0)] = {
          intMember(e, "at").value_or(0), textMember(e, "action").value_or(""),
          textMember(e, "outcome").value_or("")};
    for (const auto& f : a.value("feedback", nlohmann::json::array()))
      account.feedback.push_back(f);
  }
  for (const auto& d : saved.value("devices", nlohmann::json::array())) {
    Device device{intMember(d, "id").value_or(0),      intMember(d, "user_id").value_or(0),
                  textMember(d, "name").value_or(""),  textMember(d, "platform").value_or(""),
                  textMember(d, "token").value_or(""), intMember(d, "last_seen").value_or(0)};
    // The token must be indexed before the move below takes the string out of `device`.
    tokens_[device.token] = device.id;
    devices_[device.id] = std::move(device);
  }
  authCodes_.clear();
  const nlohmann::json codes = saved.value("auth_codes", nlohmann::json::object());
  for (const auto& [code, user] : codes.items()) authCodes_[code] = asInt64(user).value_or(0);
  nextDevice_ = intMember(saved, "next_device").value_or(nextDevice_);
  nextEvent_ = intMember(saved, "next_event").value_or(nextEvent_);
  signInUser_ = intMember(saved, "sign_in_user").value_or(signInUser_);
  pageSize_ = static_cast<int>(intMember(saved, "page_size").value_or(pageSize_));
  chunkDelayMs_ = static_cast<int>(intMember(saved, "chunk_delay_ms").value_or(chunkDelayMs_));
}

}  // namespace tvn
