// The trash and deletion for good. Trashing and restoring patch the rows of `docs` in
// place (no reload); deleting for good removes the rows here at once and queues the
// service's deletion for drafts that reached it, until the service confirms it.
#include <algorithm>
#include <chrono>
#include <unordered_set>
#include <utility>

#include "account/account.h"
#include "base/at_end.h"
#include "model/app_model.h"
#include "model/delete_queue.h"
#include "model/l10n.h"
#include "model/row_lookup.h"

namespace tvn {
namespace {

double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

void Library::trash(const std::string& uid) {
  auto i = indexOf(docs(), uid);
  if (!i) return;  // a draft already in the trash is written again
  if (!app_.store->setMeta(uid, "deleted", true, app_.clock())) return;
  auto list = docs();
  list[*i].deletedAt = nowSeconds();
  docs = std::move(list);
  recountAndIndex();
  app_.say(t("library.toast.trashed"));
  if (uid == app_.navigation.currentUid()) nextCurrentDraft();
  app_.sync.syncSoon();
}

void Library::restore(const std::string& uid) {
  auto i = indexOf(docs(), uid);
  if (!i) return;
  if (!app_.store->setMeta(uid, "deleted", false, app_.clock())) return;
  auto list = docs();
  list[*i].deletedAt = std::nullopt;
  docs = std::move(list);
  recountAndIndex();
  app_.say(t("library.toast.restored"));
  app_.sync.syncSoon();
}

void Library::trashMany(const std::vector<std::string>& uids) {
  const auto index = positions(docs());  // views docs(), which stays as it is until the end
  std::vector<std::string> live;
  std::unordered_set<std::string_view> taken;
  for (const auto& uid : uids) {
    auto found = index.find(uid);
    if (found != index.end() && !docs()[found->second].deletedAt && taken.insert(uid).second)
      live.push_back(uid);
  }
  if (live.empty()) return;
  // One write for the whole group: all of it reaches the store, or none (then the list stays
  // as the store has it, and the store has logged why).
  Store& store = *app_.store;
  if (!store.grouped([&] { return store.setMetaMany(live, "deleted", true, app_.clock()); }))
    return;
  const double now = nowSeconds();
  bool current = false;
  // In place: a copy of every row would cost more than the change.
  docs.edit([&](std::vector<DocRow>& list) {
    for (const auto& uid : live) {
      list[index.at(uid)].deletedAt = now;
      current = current || uid == app_.navigation.currentUid();
    }
    return true;
  });
  unchoose(live);
  recountAndIndex();
  if (current) nextCurrentDraft();
  app_.say(t("library.toast.trashed_many", {}, static_cast<int64_t>(live.size())), std::nullopt,
           app_.whileAlive([this, live] { restoreMany(live, true); }));
  app_.sync.syncSoon();
}

void Library::restoreMany(const std::vector<std::string>& uids, bool quiet) {
  const auto index = positions(docs());  // views docs(), which stays as it is until the end
  // Written whatever the draft's state, also when `docs` has no row for it.
  Store& store = *app_.store;
  if (!store.grouped([&] { return store.setMetaMany(uids, "deleted", false, app_.clock()); }))
    return;
  docs.edit([&](std::vector<DocRow>& list) {
    bool changed = false;
    for (const auto& uid : uids) {
      auto found = index.find(uid);
      if (found == index.end() || !list[found->second].deletedAt) continue;
      list[found->second].deletedAt.reset();
      changed = true;
    }
    return changed;
  });
  unchoose(uids);
  recountAndIndex();
  if (!quiet) app_.say(t("library.toast.restored_many", {}, static_cast<int64_t>(uids.size())));
  app_.sync.syncSoon();
}

void Library::deleteForever(const std::string& uid) {
  deleteForeverAll({uid});
}

void Library::deleteForeverMany(const std::vector<std::string>& uids) {
  if (!deleteForeverAll(uids)) return;
  unchoose(uids);
  app_.say(t("library.toast.deleted_many", {}, static_cast<int64_t>(uids.size())));
}

void Library::emptyTrash() {
  std::vector<std::string> trashed;
  for (const auto& d : docs())
    if (d.deletedAt) trashed.push_back(d.uid);
  deleteForeverAll(trashed);
}

bool Library::deleteForeverAll(const std::vector<std::string>& uids) {
  std::vector<std::string> onServer;
  std::unordered_set<std::string_view> gone;
  Store& store = *app_.store;
  const bool written = store.grouped([&] {
    for (const auto& uid : uids) {
      // Read before the row goes: only a draft that reached the service is deleted there.
      auto record = store.record(uid);
      if (record && record->onServer) onServer.push_back(uid);
      if (!store.deleteDoc(uid)) return false;
      gone.insert(uid);
    }
    return true;
  });
  if (!written) return false;
  std::vector<DocRow> kept;
  kept.reserve(docs().size());
  for (const auto& d : docs())
    if (!gone.contains(d.uid)) kept.push_back(d);
  if (kept.size() != docs().size()) docs = std::move(kept);
  recountAndIndex();
  // No sync run: the service learns of it only through this queue.
  if (onServer.empty()) return true;
  DeleteQueue(*app_.store).add(onServer);
  retryForeverDeletes().detach();
  return true;
}

Task<void> Library::retryForeverDeletes() {
  if (foreverDraining_) {
    // One round at a time: wait for the one under way, which also sends what was queued
    // meanwhile.
    // A named awaiter, not a temporary of the co_await expression (see finishesWithin).
    auto roundOver = awaitCallback<bool>(
        [this](std::function<void(bool)> done) { foreverWaiters_.push_back(std::move(done)); });
    co_await roundOver;
    co_return;
  }
  foreverDraining_ = true;
  const auto alive = app_.alive();
  // However the round ends, a throw included, the next one may start and those waiting for
  // this one go on: a sync run waits here first.
  AtEnd round(alive, [this] {
    foreverDraining_ = false;
    for (auto& done : std::exchange(foreverWaiters_, {})) done(true);
  });
  std::unordered_set<std::string> tried;  // each uid once per call, so a failing one ends it
  while (true) {
    if (!app_.sync.account()) break;
    auto token = Account::token();
    if (!token) break;
    std::optional<std::string> next;
    for (auto& uid : DeleteQueue(*app_.store).uids()) {
      if (tried.insert(uid).second) {
        next = std::move(uid);
        break;
      }
    }
    if (!next) break;
    const auto file = app_.store->url();
    const std::string path = "/docs/" + Account::segment(*next) + "?forever=1";
    bool confirmed = false;
    bool reached = true;
    try {
      co_await Account::request("DELETE", path, std::nullopt, *token);
      confirmed = true;
    } catch (const Account::APIError& e) {
      confirmed = e.status == 404;  // not there (any more): nothing left to delete
      reached = e.status != 0;
      if (!confirmed) diag(std::string("delete forever failed: ") + e.what());
    } catch (const std::exception& e) {
      diag(std::string("delete forever failed: ") + e.what());
    }
    if (!*alive) co_return;  // the model went while the request ran
    // The database may have been swapped by a sign-out meanwhile; its queue stays for later.
    if (confirmed && app_.store && app_.store->url() == file)
      DeleteQueue(*app_.store).remove(*next);
    if (!reached) break;  // offline: the next sync run tries again
  }
}

void Library::recountAndIndex() {
  app_.sync.recountPending();
  draftsChanged_.emit();
}

void Library::nextCurrentDraft() {
  std::string next;
  for (const auto& d : docs()) {
    if (!d.deletedAt) {
      next = d.uid;
      break;
    }
  }
  app_.navigation.currentUid = next.empty() ? Store::newUid() : next;
  app_.navigation.loadCurrent();
}

}  // namespace tvn
