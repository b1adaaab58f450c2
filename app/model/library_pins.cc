// Pinning, the order of the pinned drafts, and the archive. Every change is written to the
// store with fresh clocks first (which queues it for the service), then shown in `docs`,
// then a sync run is asked for. Operations on several drafts write each draft but update
// `docs` once, so a large selection costs one pass over the library, not one per draft.
#include <algorithm>
#include <unordered_set>

#include "model/app_model.h"
#include "model/l10n.h"
#include "model/order_keys.h"
#include "model/row_lookup.h"

namespace tvn {

void Library::togglePin(const std::string& uid) {
  auto i = indexOf(docs(), uid);
  if (i) setPinned(uid, !docs()[*i].pinned);
}

void Library::setPinned(const std::string& uid, bool on) {
  setPinnedMany({uid}, on);
}

bool Library::setPinnedMany(const std::vector<std::string>& uids, bool on) {
  const auto index = positions(docs());  // views docs(), which stays as it is until the end
  auto list = docs();
  bool changed = false;
  Store& store = *app_.store;
  const bool written = store.grouped([&] {
    for (const auto& uid : uids) {
      auto found = index.find(uid);
      if (found == index.end()) continue;
      DocRow& row = list[found->second];
      if (row.pinned == on) continue;
      if (!store.setMeta(uid, "pinned", on, app_.clock())) return false;
      // A pinned draft is always a listed one.
      if (on && row.archived && !store.setMeta(uid, "archived", false, app_.clock())) return false;
      // The store's row carries the new pin key.
      if (auto fresh = store.rowFor(uid)) row = std::move(*fresh);
      changed = true;
    }
    return true;
  });
  if (!written) return false;
  if (!changed) return true;
  docs = std::move(list);
  app_.sync.syncSoon();
  return true;
}

void Library::placePinned(const std::string& uid, int64_t index) {
  auto row = indexOf(docs(), uid);
  if (!row || docs()[*row].deletedAt) return;
  const DocRow d = docs()[*row];
  auto list = pinned();
  size_t at = clampIndex(index, list.size());
  if (auto j = indexOf(list, uid)) {
    auto place = takeOut(list, *j, at);
    if (!place) return;  // already there
    at = *place;
  } else {
    app_.store->setMeta(uid, "pinned", true, app_.clock());
    if (d.archived) app_.store->setMeta(uid, "archived", false, app_.clock());
  }
  // A draft newly pinned at the top needs no rank: its fresh pinned clock is the largest key.
  if (d.pinned || at > 0) {
    const int64_t c = app_.clock();
    writePlacement(
        std::move(list), at, d, c, {PinOrder::between, PinOrder::renumbered},
        [](const DocRow& r) { return r.pinKey; },
        [&](const std::string& id, int64_t key) { app_.store->setRank(id, key, c); });
  }
  readLists();
  app_.sync.syncSoon();
}

void Library::movePinned(const std::string& uid, int64_t offset) {
  auto i = indexOf(pinned(), uid);
  if (!i) return;
  // Past the draft's own place, since placing first takes it out of the list.
  const int64_t at = static_cast<int64_t>(*i);
  placePinned(uid, offset < 0 ? at - 1 : at + 2);
}

void Library::dropOnRow(const std::string& dragged, const std::string& target,
                        const SideGroup& group, bool below) {
  if (dragged == target) return;
  switch (group.kind) {
    case SideGroup::Kind::pinned: {
      auto i = indexOf(pinned(), target);
      if (i) placePinned(dragged, static_cast<int64_t>(*i) + (below ? 1 : 0));
      break;
    }
    case SideGroup::Kind::recent:
      if (dragFrom.kind == SideGroup::Kind::folder) {
        moveToFolder(dragged, std::nullopt, false);
      } else if (dragFrom.kind == SideGroup::Kind::pinned) {
        setPinned(dragged, false);
      }
      break;
    case SideGroup::Kind::folder: {
      auto i = indexOf(folderDocs(group.folder), target);
      if (i) placeInFolder(dragged, group.folder, static_cast<int64_t>(*i) + (below ? 1 : 0));
      break;
    }
  }
}

void Library::pinMany(const std::vector<std::string>& uids) {
  std::unordered_set<std::string_view> wanted(uids.begin(), uids.end());
  std::vector<std::string> rows;
  bool allPinned = true;
  for (const auto& d : docs()) {
    if (d.deletedAt || !wanted.contains(d.uid)) continue;
    rows.push_back(d.uid);
    allPinned = allPinned && d.pinned;
  }
  const bool on = !allPinned;  // nothing to change counts as all pinned: unpin
  if (!setPinnedMany(rows, on)) return;
  unchoose(uids);
  app_.say(t(on ? "library.toast.pinned" : "library.toast.unpinned"));
}

void Library::toggleArchive(const std::string& uid) {
  auto i = indexOf(docs(), uid);
  if (i) setArchived(uid, !docs()[*i].archived);
}

void Library::setArchived(const std::string& uid, bool on) {
  auto i = indexOf(docs(), uid);
  if (!i) return;
  const DocRow& d = docs()[*i];
  if (d.deletedAt || d.archived == on) return;
  const bool wasPinned = d.pinned;
  app_.store->setMeta(uid, "archived", on, app_.clock());
  // An archived draft is never left pinned.
  if (on && wasPinned) app_.store->setMeta(uid, "pinned", false, app_.clock());
  readLists();
  if (on) {
    app_.say(t("library.toast.archived"), std::nullopt, app_.whileAlive([this, uid, wasPinned] {
      setArchived(uid, false);
      if (wasPinned) setPinned(uid, true);
    }));
  } else {
    app_.say(t("library.toast.unarchived"));
  }
  app_.sync.syncSoon();
}

void Library::archiveMany(const std::vector<std::string>& uids, bool on, bool quiet) {
  std::unordered_set<std::string_view> wanted(uids.begin(), uids.end());
  std::vector<std::string> changed, wasPinned;
  for (const auto& d : docs()) {
    if (d.deletedAt || d.archived == on || !wanted.contains(d.uid)) continue;
    changed.push_back(d.uid);
    if (d.pinned) wasPinned.push_back(d.uid);
  }
  if (changed.empty()) return;
  const std::unordered_set<std::string_view> pinnedBefore(wasPinned.begin(), wasPinned.end());
  Store& store = *app_.store;
  if (!store.grouped([&] {
        for (const auto& uid : changed) {
          if (!store.setMeta(uid, "archived", on, app_.clock())) return false;
          if (on && pinnedBefore.contains(uid) &&
              !store.setMeta(uid, "pinned", false, app_.clock()))
            return false;
        }
        return true;
      }))
    return;
  unchoose(uids);
  readLists();
  if (!quiet) {
    const auto count = static_cast<int64_t>(changed.size());
    if (on) {
      app_.say(t("library.toast.archived_many", {}, count), std::nullopt,
               app_.whileAlive([this, changed, wasPinned] {
                 archiveMany(changed, false, true);
                 setPinnedMany(wasPinned, true);
               }));
    } else {
      app_.say(t("library.toast.unarchived_many", {}, count));
    }
  }
  app_.sync.syncSoon();
}

void Library::unchoose(const std::vector<std::string>& uids) {
  if (chosen().empty()) return;
  // What stays is gathered in order, rather than each uid taken out of a copy of all.
  const std::unordered_set<std::string_view> gone(uids.begin(), uids.end());
  std::set<std::string> left;
  for (const auto& uid : chosen())
    if (!gone.contains(uid)) left.emplace_hint(left.end(), uid);
  chosen = std::move(left);
}

}  // namespace tvn
