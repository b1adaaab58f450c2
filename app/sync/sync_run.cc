// One sync run: the queued deletions for good, the preferences, the service's changes page by
// page, the three outboxes with one PATCH per row, the page's document sync, and the list,
// counts and usage at the end. What a run achieves lives in the store (the cursor, the
// outboxes, the document columns), so a run that ends early loses nothing: the next one goes
// on from what is stored.
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "account/account.h"
#include "sync/account_sync.h"
#include "account/remote_json.h"
#include "base/at_end.h"
#include "base/json_read.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "store/list_read.h"

namespace tvn {
namespace {

// A failure of the run that is not the service's answer (a merge the store could not write,
// the page not answering); it ends the run on the failure path like a failed request.
struct RunStopped : std::exception {
  explicit RunStopped(std::string why) : reason(std::move(why)) {}
  const char* what() const noexcept override { return reason.c_str(); }
  std::string reason;
};

const Json kEmptyList = Json::array();

// A list of the reply; anything but an array counts as an empty one.
const Json& listOf(const Json& reply, const char* key) {
  const Json* found = json::member(reply, key);
  return found && found->is_array() ? *found : kEmptyList;
}

Json textOrEmpty(const OutboxRow& row) {
  return row.text.value_or("");
}

Json folderValue(const OutboxRow& row) {
  if (row.field == "name") return textOrEmpty(row);
  if (row.field == "deleted" || row.field == "manual") return row.value != 0;
  return row.value;
}

Json noteValue(const OutboxRow& row) {
  if (row.field == "body" || row.field == "line") return textOrEmpty(row);
  return row.value != 0;
}

Json metaValue(const OutboxRow& row) {
  if (row.field == "pin_rank" || row.field == "folder_rank") return row.value;
  if (row.field == "folder") return row.text ? Json(*row.text) : Json(nullptr);
  return row.value != 0;
}

Json patchBody(const OutboxRow& row, Json value) {
  Json body = Json::object();
  body[row.field] = std::move(value);
  body["clock"] = row.clock;
  return body;
}

// The stored cursor, "0" when there is none. Only a cursor the service could have sent
// (decimal digits, so never negative) goes into the request.
std::string storedCursor(Store& store) {
  auto text = store.kv("cursor").value_or("0");
  const bool digits =
      !text.empty() && text.size() <= 19 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits) return text;
  diag("sync: the stored cursor is unreadable; pulling from the beginning");
  return "0";
}

// The reply's cursor when it is one the service could have meant: a number whose whole value
// is neither negative nor past the signed 64-bit range. Anything else is not stored, so that
// no later run asks with it.
std::optional<std::int64_t> replyCursor(const Json& reply) {
  const Json* value = json::member(reply, "cursor");
  if (!value || !value->is_number()) return std::nullopt;
  const bool inRange = value->is_number_unsigned()
                           ? value->get<std::uint64_t>() <= std::uint64_t(INT64_MAX)
                           : value->is_number_integer() ? value->get<std::int64_t>() >= 0
                                                        : value->get<double>() >= 0 &&
                                                              value->get<double>() < 0x1p63;
  if (!inRange) {
    diag("sync: the service sent a cursor out of range: " + value->dump());
    return std::nullopt;
  }
  return json::integer(*value);
}

// One page's entries in the order they are merged: drafts, deletions, folders, notes.
struct PageEntries {
  const Json& docs;
  const Json& gone;
  const Json& folders;
  const Json& notes;
  size_t size() const { return docs.size() + gone.size() + folders.size() + notes.size(); }
};

}  // namespace

bool AccountSync::runStillValid(const std::shared_ptr<bool>& alive, const void* store,
                                std::uint64_t run) const {
  return *alive && runNumber_ == run && app_.store.get() == store && account();
}

Task<void> AccountSync::syncNow() {
  if (!account() || syncing || syncStatus() == SyncStatus::signedOut) co_return;
  syncing = true;
  syncingNow = true;
  auto alive = app_.alive();
  // However the run ends (its steps finished, threw, or ran past the limit), it is no longer
  // under way afterwards.
  AtEnd running(alive, [this] {
    syncing = false;
    syncingNow = false;
  });
  const auto run = ++runNumber_;

  struct Outcome {
    bool whole = false;
    std::optional<APIError> failure;
    std::optional<std::string> stopped;
  };
  auto outcome = std::make_shared<Outcome>();
  // Named locals, not temporaries of the co_await expression: GCC 12 destroys such a lambda
  // twice.
  Task<void> steps = [](AccountSync& self, std::shared_ptr<Outcome> out) -> Task<void> {
    try {
      out->whole = co_await self.runSteps();
    } catch (const APIError& e) {
      out->failure = e;
    } catch (const std::exception& e) {
      out->stopped = e.what();
    }
  }(*this, outcome);
  const bool ended = co_await finishesWithin(std::move(steps), runLimit);
  if (!*alive) co_return;
  if (!ended) {
    // The steps keep going by themselves until their next check, which they no longer pass.
    if (runNumber_ == run) ++runNumber_;
    diag("sync: run ended: it did not finish within " + std::to_string(runLimit.count()) + " ms");
    co_return;
  }
  if (outcome->failure) {
    diag("sync: run ended: " + outcome->failure->code);
    if (outcome->failure->status == 401) signedOutByServer();
  } else if (outcome->stopped) {
    diag("sync: run ended: " + *outcome->stopped);
  } else if (!outcome->whole) {
    diag("sync: run ended early");
  }
}

Task<void> AccountSync::syncNowAsked() {
  if (!account()) co_return;
  if (syncStatus() == SyncStatus::signedOut) {
    app_.say(t("mac.status.signin_again"));
  } else if (syncing) {
    app_.say(t("sync.busy"));
  } else {
    co_await syncNow();
  }
}

Task<bool> AccountSync::runSteps() {
  auto alive = app_.alive();
  const void* store = app_.store.get();
  const auto run = runNumber_;
  // Deletions for good that the service has not confirmed yet go first, so a draft deleted
  // here cannot come back with this run's changes. Their failures keep them queued.
  co_await app_.library.retryForeverDeletes();
  if (!runStillValid(alive, store, run)) co_return false;

  co_await syncPrefs();
  if (!runStillValid(alive, store, run)) co_return false;

  app_.store->catchUpNewFields();
  // A pull cut short still lets this run send what waits here; the run then ends as failed.
  std::optional<std::string> cutShort;
  if (!co_await pull(cutShort)) co_return false;
  if (!co_await pushFolders()) co_return false;
  if (!co_await pushNotes()) co_return false;
  if (!co_await pushMeta()) co_return false;

  // After a first pull the list and the drafts to hand to the page are a library's worth
  // each: they are read off the main loop.
  co_await app_.library.reloadListAside();
  if (!runStillValid(alive, store, run)) co_return false;
  std::vector<std::string> uids;
  if (app_.session.editor) {
    // Named locals, not temporaries of the co_await expression: GCC 12 destroys such a lambda
    // twice.
    std::function<std::optional<std::vector<std::string>>()> read =
        [file = app_.store->url()] { return ListRead::needingSync(file); };
    Task<std::optional<std::vector<std::string>>> reading = inBackground(std::move(read));
    auto aside = co_await reading;
    if (!runStillValid(alive, store, run)) co_return false;
    uids = aside ? std::move(*aside) : app_.store->needingSync();
  }
  if (!uids.empty() && app_.session.editor) {
    const auto count = uids.size();
    // The page gets its own copy; `uids` is marked once the page has been through them.
    auto handed = uids;
    bool inTime =
        co_await finishesWithin(app_.session.editor->syncDocs(std::move(handed)), syncDocsLimit);
    if (!runStillValid(alive, store, run)) co_return false;
    if (!inTime)
      throw RunStopped("the page did not finish syncing " + std::to_string(count) +
                       " drafts in time");
    // A draft that still has no document state once the page went through it had no newer
    // body on the service as of this run's pull, when that pull was whole; a body sent there
    // later comes with a change of the draft in a later pull, which hands it to the page
    // again. Marked in slices, a turn of the main loop each, as pages are merged: a library's
    // worth of drafts in one write held the window. A run that ends between slices leaves
    // the rest to the next.
    constexpr size_t kMarkSlice = 1000;
    for (size_t from = 0; !cutShort && from < uids.size(); from += kMarkSlice) {
      const auto to = std::min(uids.size(), from + kMarkSlice);
      app_.store->markStateChecked({uids.begin() + static_cast<std::ptrdiff_t>(from),
                                    uids.begin() + static_cast<std::ptrdiff_t>(to)});
      if (to == uids.size()) break;
      co_await nextTurn();
      if (!runStillValid(alive, store, run)) co_return false;
    }
  }
  co_await app_.library.reloadListAside();
  if (!runStillValid(alive, store, run)) co_return false;
  recountPending();
  if (cutShort) throw RunStopped(*cutShort);
  lastSync = static_cast<double>(g_get_real_time()) / G_USEC_PER_SEC;
  co_await refreshUsage(false);
  co_return *alive;
}

Task<bool> AccountSync::pull(std::optional<std::string>& cutShort) {
  auto alive = app_.alive();
  const void* store = app_.store.get();
  const auto run = runNumber_;
  bool restarted = false;
  // The cursors this pull has stood at: one coming back means the service goes in a circle.
  std::set<std::string> seen;
  int emptyInARow = 0;
  for (int page = 0;; ++page) {
    if (page >= maxPages) {
      diag("sync: stopped pulling after " + std::to_string(maxPages) + " pages");
      co_return true;
    }
    const std::string cursor = storedCursor(*app_.store);
    seen.insert(cursor);
    Json reply;
    bool refused = false;
    try {
      reply = co_await Account::request("GET", "/sync/changes?cursor=" + cursor, std::nullopt,
                                        Account::token(), Account::ReplyLimit::changes);
    } catch (const APIError& e) {
      // A cursor the service no longer knows would stop every later run at the same place.
      // Merges are decided by clocks, so pulling everything again changes nothing.
      if (e.status != 400 || cursor == "0" || restarted) throw;
      refused = true;
    }
    if (!runStillValid(alive, store, run)) co_return false;
    if (refused) {
      diag("sync: the service refused the cursor " + cursor + "; pulling again from the start");
      restarted = true;
      seen.clear();
      app_.store->setKv("cursor", "0");
      continue;
    }
    const auto next = replyCursor(reply);
    const bool more = json::flag(reply, "more").value_or(false);
    // A cursor that stays where it is ends the pull below, as the last page; one that goes
    // back to where this pull already was is not taken.
    if (next && std::to_string(*next) != cursor && seen.count(std::to_string(*next))) {
      cutShort = "the service's cursor went back from " + cursor + " to " + std::to_string(*next) +
                 "; pulling stops here";
      diag("sync: " + *cutShort);
      co_return true;
    }
    const bool empty = PageEntries{listOf(reply, "docs"), listOf(reply, "gone"),
                                   listOf(reply, "folders"), listOf(reply, "notes")}
                           .size() == 0;
    emptyInARow = empty && more ? emptyInARow + 1 : 0;
    const bool merged = co_await mergePage(reply, next);
    // Freeing a long page takes a while too.
    freeInBackground(std::move(reply));
    if (!merged) co_return false;
    if (!more) co_return true;
    if (emptyInARow >= maxEmptyPages) {
      cutShort = std::to_string(emptyInARow) +
                 " pages in a row brought nothing yet asked for more; pulling stops here";
      diag("sync: " + *cutShort);
      co_return true;
    }
    if (!next || std::to_string(*next) == cursor) {
      diag("sync: the service asked for more without moving its cursor; pulling stops here");
      co_return true;
    }
  }
}

Task<bool> AccountSync::mergePage(const Json& reply, std::optional<std::int64_t> next) {
  auto alive = app_.alive();
  const void* store = app_.store.get();
  const auto run = runNumber_;
  const PageEntries entries{listOf(reply, "docs"), listOf(reply, "gone"), listOf(reply, "folders"),
                            listOf(reply, "notes")};
  const size_t total = entries.size();
  // A cursor that did not move is not written again: a run that brought nothing leaves the
  // store unchanged, so the list reloads after it read nothing.
  std::optional<std::string> cursor;
  if (next) cursor = std::to_string(*next);

  // The page is one write; a local change between its slices sets it aside, and it is
  // merged again from its start. The user's changes come a few a second at most, so a page
  // gets through in a few attempts; one that never does ends the run, to be pulled again.
  constexpr int kAttempts = 20;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Store& db = *app_.store;
    Store::PageWrite write(db);
    if (!write.open()) throw RunStopped("a page of changes could not begin its write");
    // Notices wait for the commit: a page merged twice must not say things twice.
    std::vector<std::string> notices;
    auto mergeOne = [&](size_t at) {
      if (at < entries.docs.size()) {
        const Json& entry = entries.docs[at];
        // An entry of the wrong shape was logged by its reader and is passed over.
        auto doc = remoteDocFromJson(entry);
        if (!doc) return true;
        auto result = db.applyRemote(*doc);
        if (result.restored) {
          const std::string& title = doc->title;
          notices.push_back(
              t("sync.restored.elsewhere", {{"title", title.empty() ? t("editor.new") : title}}));
        }
        return result.ok;
      }
      at -= entries.docs.size();
      if (at < entries.gone.size()) {
        const Json& entry = entries.gone[at];
        if (!entry.is_string()) return true;
        const auto uid = entry.get<std::string>();
        // The open draft is the page's to handle: it knows whether edits are unsent.
        if (uid == app_.navigation.currentUid()) return true;
        auto result = db.applyGone(uid, recoveredTitle);
        if (result.newUid) notices.push_back(t("sync.recovered"));
        return result.ok;
      }
      at -= entries.gone.size();
      if (at < entries.folders.size()) {
        auto folder = remoteFolderFromJson(entries.folders[at]);
        return !folder || db.applyRemoteFolder(*folder);
      }
      at -= entries.folders.size();
      auto note = remoteNoteFromJson(entries.notes[at]);
      return !note || db.applyRemoteNote(*note);
    };

    size_t done = 0;
    bool failed = false;
    while (write.open()) {
      // One slice: merges until the slice's time is up, then the main loop gets a turn.
      const auto until = std::chrono::steady_clock::now() + mergeSlice;
      write.step([&] {
        while (!failed && done < total) {
          failed = !mergeOne(done++);
          if (std::chrono::steady_clock::now() >= until) break;
        }
        return !failed;
      });
      if (failed || done == total) break;
      co_await nextTurn();
      if (!runStillValid(alive, store, run)) co_return false;
    }
    // The write undoes all of the page: the next run fetches it again.
    if (failed) throw RunStopped("a change of the service could not be stored");
    if (!write.open()) {
      diag("sync: a local change set a page of changes aside; merging it again");
      continue;
    }
    if (!write.commit(cursor)) throw RunStopped("a page of changes could not be committed");
    for (const auto& notice : notices) app_.say(notice);
    co_return true;
  }
  throw RunStopped("local changes kept setting a page of changes aside");
}

Task<bool> AccountSync::pushFolders() {
  auto alive = app_.alive();
  const void* store = app_.store.get();
  const auto run = runNumber_;
  for (const auto& row : app_.store->folderOutbox()) {
    co_await Account::request("PATCH", "/folders/" + Account::segment(row.uid),
                              patchBody(row, folderValue(row)), Account::token());
    if (!runStillValid(alive, store, run)) co_return false;
    app_.store->folderSent(row.uid, row.field, row.clock);
  }
  co_return true;
}

Task<bool> AccountSync::pushNotes() {
  auto alive = app_.alive();
  const void* store = app_.store.get();
  const auto run = runNumber_;
  for (const auto& note : app_.store->noteOutbox()) {
    const OutboxRow& row = note.row;
    Json body = patchBody(row, noteValue(row));
    body["at"] = note.at;
    body["tz"] = note.tz;
    std::optional<int64_t> refused;
    try {
      co_await Account::request("PATCH", "/log/" + Account::segment(row.uid), std::move(body),
                                Account::token());
    } catch (const APIError& e) {
      if (e.status != 422 && e.status != 404 && e.status != 503) throw;
      refused = e.status;
    }
    if (!runStillValid(alive, store, run)) co_return false;
    if (refused && *refused != 422) {
      // The service cannot take notes now; they wait for a later run.
      diag("sync: notes not sent, the service answered " + std::to_string(*refused));
      break;
    }
    // Sent, or refused for good (422): either way this change leaves the queue.
    app_.store->noteSent(row.uid, row.field, row.clock);
  }
  co_return true;
}

Task<bool> AccountSync::pushMeta() {
  auto alive = app_.alive();
  const void* store = app_.store.get();
  const auto run = runNumber_;
  for (const auto& row : app_.store->metaOutbox()) {
    co_await Account::request("PATCH", "/docs/" + Account::segment(row.uid) + "/meta",
                              patchBody(row, metaValue(row)), Account::token());
    if (!runStillValid(alive, store, run)) co_return false;
    app_.store->metaSent(row.uid, row.field, row.clock);
  }
  co_return true;
}

}  // namespace tvn
