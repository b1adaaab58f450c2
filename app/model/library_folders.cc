// Folders: creating, renaming, deleting and ordering them, their manual order switch, and
// filing drafts in them, at a chosen place when the folder is ordered by hand. Folder fields
// and a draft's folder and folder rank are clocked writes, queued for the service by the
// store; a sync run is asked for after each change.
#include <unordered_map>

#include "model/app_model.h"
#include "model/l10n.h"
#include "model/order_keys.h"
#include "model/row_lookup.h"
#include "store/text.h"

namespace tvn {
std::string Library::newFolder() {
  const std::string uid = Store::newUid();
  const int64_t c = app_.clock();
  // Its sort key is a fresh clock, larger than every other key: the new folder comes last.
  app_.store->writeFolder(uid, t("app.folder.untitled"), c, std::nullopt, std::nullopt, c);
  folders = app_.store->folders();
  openFolder(uid);
  if (app_.navigation.sidebar() == SplitVisibility::detailOnly)
    app_.navigation.sidebar = SplitVisibility::all;
  renamingFolder = uid;
  app_.sync.syncSoon();
  return uid;
}

void Library::renameFolder(const std::string& uid, const std::string& name) {
  const std::string_view trimmed = text::trimWhiteSpace(name);
  renamingFolder = std::nullopt;  // the edit field closes whatever follows
  if (trimmed.empty()) return;
  auto i = indexOf(folders(), uid);
  if (i && folders()[*i].name == trimmed) return;
  const std::string cut(trimmed.substr(0, text::prefixBytes(trimmed, FolderRow::kNameLength)));
  app_.store->writeFolder(uid, cut, std::nullopt, std::nullopt, std::nullopt, app_.clock());
  folders = app_.store->folders();
  app_.sync.syncSoon();
}

void Library::deleteFolder(const std::string& uid) {
  // The drafts are not written: they keep the uid and show outside any folder, and come
  // back into it should the folder come back from another device.
  const auto count = static_cast<int64_t>(folderDocs(uid).size());
  app_.store->writeFolder(uid, std::nullopt, std::nullopt, true, std::nullopt, app_.clock());
  openFolder(uid);
  folders = app_.store->folders();
  if (count > 0) {
    app_.say(t("app.folder.deleted_drafts", {{"count", L10n::number(count)}}, count));
  } else {
    app_.say(t("app.folder.deleted"));
  }
  app_.sync.syncSoon();
}

void Library::placeFolder(const std::string& uid, int64_t index) {
  auto list = folders();
  auto i = indexOf(list, uid);
  if (!i) return;
  const FolderRow folder = list[*i];
  auto at = takeOut(list, *i, clampIndex(index, list.size()));
  if (!at) return;
  const int64_t c = app_.clock();
  writePlacement(
      std::move(list), *at, folder, c, {FolderOrder::between, FolderOrder::renumbered},
      [](const FolderRow& r) { return r.sortKey; },
      [&](const std::string& id, int64_t key) {
        app_.store->writeFolder(id, std::nullopt, key, std::nullopt, std::nullopt, c);
      });
  folders = app_.store->folders();
  app_.sync.syncSoon();
}

void Library::toggleFolder(const std::string& uid) {
  auto closed = closedFolders();
  if (!closed.erase(uid)) closed.insert(uid);
  closedFolders = std::move(closed);
}

void Library::setFolderManual(const std::string& uid, bool manual) {
  if (manual == isManual(uid)) return;
  app_.store->writeFolder(uid, std::nullopt, std::nullopt, std::nullopt, manual, app_.clock());
  folders = app_.store->folders();
  app_.sync.syncSoon();
}

void Library::moveToFolder(const std::string& uid, const std::optional<std::string>& folder,
                           bool quiet) {
  auto i = indexOf(docs(), uid);
  // The stored folder is compared, also when that folder no longer exists.
  if (!i || docs()[*i].folder == folder) return;
  app_.store->setFolder(uid, folder, app_.clock());
  if (folder) openFolder(*folder);
  readLists();
  if (!quiet) {
    app_.say(folder ? t("app.folder.moved", {{"name", folderNoticeName(*folder)}})
                    : t("app.folder.removed"));
  }
  app_.sync.syncSoon();
}

void Library::moveMany(const std::vector<std::string>& uids,
                       const std::optional<std::string>& folder) {
  // Each draft is filed as moveToFolder would, quietly; the list is read once at the end.
  std::unordered_map<std::string, std::optional<std::string>> filed;
  for (const auto& d : docs()) filed.emplace(d.uid, d.folder);
  bool moved = false;
  Store& store = *app_.store;
  const bool written = store.grouped([&] {
    for (const auto& uid : uids) {
      auto found = filed.find(uid);
      if (found == filed.end() || found->second == folder) continue;
      if (!store.setFolder(uid, folder, app_.clock())) return false;
      found->second = folder;
      moved = true;
    }
    return true;
  });
  if (!written) return;
  if (moved) {
    if (folder) openFolder(*folder);
    readLists();
    app_.sync.syncSoon();
  }
  unchoose(uids);
  app_.say(folder ? t("app.folder.moved", {{"name", folderNoticeName(*folder)}})
                  : t("app.folder.removed"));
}

void Library::placeInFolder(const std::string& uid, const std::string& folder, int64_t index) {
  auto row = indexOf(docs(), uid);
  if (!row || docs()[*row].deletedAt) return;
  const DocRow d = docs()[*row];
  if (!isManual(folder)) {
    if (d.folder != folder) moveToFolder(uid, folder, false);
    return;
  }
  auto list = folderDocs(folder);
  size_t at = clampIndex(index, list.size());
  if (auto j = indexOf(list, uid)) {
    auto place = takeOut(list, *j, at);
    if (!place) return;
    at = *place;
  } else {
    app_.store->setFolder(uid, folder, app_.clock());
    openFolder(folder);
    // The fresh folder clock already makes it the last of the folder.
    if (at == list.size()) {
      readLists();
      app_.sync.syncSoon();
      return;
    }
  }
  const int64_t c = app_.clock();
  writePlacement(
      std::move(list), at, d, c, {FolderOrder::between, FolderOrder::renumbered},
      [](const DocRow& r) { return r.folderKey; },
      [&](const std::string& id, int64_t key) { app_.store->setFolderRank(id, key, c); });
  readLists();
  app_.sync.syncSoon();
}

std::vector<FolderMenuItem> Library::folderMenuItems(const std::string& uid) {
  std::optional<std::string> current;
  if (auto i = indexOf(docs(), uid)) current = folderOf(docs()[*i]);
  std::vector<FolderMenuItem> items;
  for (const auto& f : folders()) {
    FolderMenuItem item;
    item.title = f.name.empty() ? t("app.folder.untitled") : f.name;
    item.icon = "folder-symbolic";
    item.checked = current == f.uid;
    item.run = app_.whileAlive([this, uid, folder = f.uid] { moveToFolder(uid, folder, false); });
    items.push_back(std::move(item));
  }
  if (folders().empty()) {
    FolderMenuItem none;
    none.title = t("app.folder.none");
    none.enabled = false;
    items.push_back(std::move(none));
  }
  items.push_back({.kind = FolderMenuItem::Kind::separator});
  if (current) {
    items.push_back(
        {.title = t("app.folder.remove"),
         .icon = "list-remove-symbolic",
         .run = app_.whileAlive([this, uid] { moveToFolder(uid, std::nullopt, false); })});
  }
  // Filed quietly: the sidebar is busy renaming the new folder.
  items.push_back({.title = t("mac.menu.new_folder"),
                   .icon = "folder-new-symbolic",
                   .run = app_.whileAlive([this, uid] { moveToFolder(uid, newFolder(), true); })});
  return items;
}

void Library::openFolder(const std::string& uid) {
  if (!closedFolders().contains(uid)) return;
  auto closed = closedFolders();
  closed.erase(uid);
  closedFolders = std::move(closed);
}

std::string Library::folderNoticeName(const std::string& uid) const {
  auto i = indexOf(folders(), uid);
  if (!i) return {};
  const auto& name = folders()[*i].name;
  return name.empty() ? t("app.folder.untitled") : name;
}

}  // namespace tvn
