// The library: the drafts and folders as listed, and everything done to them: the derived
// lists, pin, archive, trash, restore and deletion for good, folders and manual ordering,
// duplicates, new drafts from templates, sidebar groups and drag-out files. The drafts and
// drafts-page views include this header; the implementation is lists.cc, pins.cc, trash.cc,
// folders.cc and duplicate.cc. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <sigc++/signal.h>
#include <nlohmann/json.hpp>

#include "base/task.h"
#include "model/drag_out.h"
#include "model/folder_menu_item.h"
#include "model/observed.h"
#include "model/starter.h"
#include "model/state_types.h"
#include "store/rows.h"
#include "store/store.h"

namespace tvn {

class AppModel;

class Library {
 public:
  explicit Library(AppModel& app);
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // ---- State ----
  Observed<std::vector<DocRow>> docs;
  Observed<std::vector<FolderRow>> folders;
  // Sidebar groups and folders the user collapsed; remembered across launches.
  Observed<std::set<std::string>> closedGroups;
  Observed<std::set<std::string>> closedFolders;
  Observed<std::optional<std::string>> renamingFolder;
  // The drafts page: its folder, filter and chosen drafts.
  Observed<std::optional<std::string>> draftsFolder;
  Observed<DraftsFilter> draftsFilter{DraftsFilter::all};
  Observed<std::set<std::string>> chosen;
  // Row drags: where a dragged row would land, the folder it would go into, whether a drag
  // runs, and where it came from.
  Observed<std::optional<DropLanding>> dropLanding;
  Observed<std::optional<std::string>> dropInto;
  Observed<bool> dragging{false};
  SideGroup dragFrom;
  int dragStarts = 0;

  // ---- Lists ----
  // The derived lists, computed from `docs` and `folders` on every read; they are copies.
  // Live: not in the trash. Listed: live and not archived.
  std::vector<DocRow> liveDocs() const;
  std::vector<DocRow> listedDocs() const;
  std::vector<DocRow> archivedDocs() const;
  // Listed pinned drafts, top first (pin key, then newest change, then uid, all descending).
  std::vector<DocRow> pinned() const;
  // Listed drafts neither pinned nor in an existing folder, in the order of `docs`.
  std::vector<DocRow> recent() const;
  // Listed drafts filed in the folder, in its manual or automatic order.
  std::vector<DocRow> folderDocs(const std::string& folder) const;
  // The same as pointers into `docs`, valid until it changes.
  std::vector<const DocRow*> folderDocRows(const std::string& folder) const;
  // folderDocs of every folder, gathered in one pass over the drafts.
  std::map<std::string, std::vector<DocRow>> folderDocsAll() const;
  // pinned(), recent() and the drafts of each folder of `folders` (in its order) as pointers
  // into `docs`, valid until it changes: for views that read them on every change.
  std::vector<const DocRow*> pinnedRows() const;
  std::vector<const DocRow*> recentRows() const;
  std::vector<std::vector<const DocRow*>> folderDocsRows() const;
  // The three above and the number of listed drafts, gathered in one pass over the drafts.
  struct SideLists {
    std::vector<const DocRow*> pinned;
    std::vector<const DocRow*> recent;
    std::vector<std::vector<const DocRow*>> folderDocs;
    int64_t listed = 0;
  };
  SideLists sideLists() const;
  bool isManual(const std::string& folder) const;
  // The row of a draft or a folder by uid, or null; valid until the list changes.
  const DocRow* docRow(std::string_view uid) const;
  const FolderRow* folderRow(std::string_view uid) const;
  // The draft's folder when that folder exists; a draft naming a deleted folder is in none.
  std::optional<std::string> folderOf(const DocRow& doc) const;
  // Reads drafts, folders, notes and the pending count from the store again. Drafts, folders
  // and notes are read only as far as the store changed since they were last read from it:
  // after writes through this store, only the drafts written.
  void reloadList();
  // As reloadList, but when more drafts were written than the store keeps track of (a first
  // pull), the list is read on a connection of its own off the main loop; read again here
  // only if this store wrote meanwhile.
  Task<void> reloadListAside();
  // Collapses or expands a sidebar group.
  void toggleGroup(const std::string& key);
  // Emitted after drafts were saved, trashed or reloaded; the search index listens.
  sigc::signal<void()>& draftsChanged() { return draftsChanged_; }

  // ---- Pin and archive. Pinning unarchives; archiving unpins. ----
  void togglePin(const std::string& uid);
  void setPinned(const std::string& uid, bool on);
  // Pins the draft if needed and puts it at `index` of `pinned()`.
  void placePinned(const std::string& uid, int64_t index);
  // One place up for a negative offset, one place down otherwise.
  void movePinned(const std::string& uid, int64_t offset);
  // A dragged draft dropped on the upper or lower half of a sidebar row.
  void dropOnRow(const std::string& dragged, const std::string& target, const SideGroup& group,
                 bool below);
  // Pins all, or unpins all when all are pinned already.
  void pinMany(const std::vector<std::string>& uids);
  void toggleArchive(const std::string& uid);
  void setArchived(const std::string& uid, bool on);
  void archiveMany(const std::vector<std::string>& uids, bool on, bool quiet = false);

  // ---- Trash, restore and deletion for good ----
  void trash(const std::string& uid);
  void restore(const std::string& uid);
  void trashMany(const std::vector<std::string>& uids);
  void restoreMany(const std::vector<std::string>& uids, bool quiet = false);
  // Deletes the draft here at once; a draft that reached the service is kept in a queue
  // until the service confirms its deletion there too.
  void deleteForever(const std::string& uid);
  void deleteForeverMany(const std::vector<std::string>& uids);
  void emptyTrash();
  // Sends the queued deletions, one at a time, while an account is signed in; a uid leaves
  // the queue when the service answers 2xx or 404. The sync run calls it. A call while a
  // round is under way waits for that round, which also sends what was queued meanwhile.
  Task<void> retryForeverDeletes();

  // ---- Folders and manual ordering ----
  std::string newFolder();
  void renameFolder(const std::string& uid, const std::string& name);
  void deleteFolder(const std::string& uid);
  // Puts the folder at `index` of `folders`.
  void placeFolder(const std::string& uid, int64_t index);
  void toggleFolder(const std::string& uid);
  void setFolderManual(const std::string& uid, bool manual);
  // Files a draft (live, archived or trashed) in a folder, or in none.
  void moveToFolder(const std::string& uid, const std::optional<std::string>& folder,
                    bool quiet = false);
  void moveMany(const std::vector<std::string>& uids, const std::optional<std::string>& folder);
  // Puts a draft at `index` of `folderDocs(folder)`; in a folder of automatic order it only
  // files it there.
  void placeInFolder(const std::string& uid, const std::string& folder, int64_t index);
  // The menu that files one draft: the folders, a separator, taking it out, a new folder.
  std::vector<FolderMenuItem> folderMenuItems(const std::string& uid);

  // ---- Duplicates, templates and drag-out files ----
  // Copies the open draft (the page gives its content) and opens the copy.
  void duplicate();
  // A new draft filled by the page from a template; signed in only.
  void start(const Starter& from);
  // Drag types of drafts and folders inside the application, and of dragged-out files.
  static constexpr std::string_view draftType = "com.tavrin.mac.draft";
  static constexpr std::string_view folderType = "com.tavrin.mac.folder";
  static const std::string& markdownType();
  void dragStarted(const SideGroup& from);
  // A fresh Markdown file of the draft for a drag out of the window, or nothing.
  Task<std::optional<std::filesystem::path>> markdownFile(std::string uid);
  // One file for each draft that can be written, in order, no two with the same name.
  Task<std::vector<std::filesystem::path>> markdownFiles(std::vector<std::string> uids);
  // The dragged-out files; the drag source releases each when its drag ends.
  DragOut dragFiles;

 private:
  friend class PageSession;  // a save moves the draft to the top and tells draftsChanged

  bool holdsDraft(const std::string& uid) const;  // docs has a row of uid
  // False when the store refused the group; then nothing changed.
  bool setPinnedMany(const std::vector<std::string>& uids, bool on);
  // False when the store refused the group; then nothing was deleted.
  bool deleteForeverAll(const std::vector<std::string>& uids);
  void unchoose(const std::vector<std::string>& uids);
  void recountAndIndex();
  void nextCurrentDraft();
  void openFolder(const std::string& uid);
  std::string folderNoticeName(const std::string& uid) const;
  Task<void> duplicateOpen();
  Task<void> startFrom(nlohmann::json definition);
  Task<std::optional<std::filesystem::path>> markdownFileAmong(std::string uid,
                                                               std::set<std::string>& taken);

  // Reads drafts, folders and notes from the store as far as they changed since they were
  // last read: only the drafts written through this store, when it can tell which.
  void readLists();
  // Puts drafts read again in their places; false when `docs` was found out of order.
  bool patchDocs(std::vector<DocRow> fresh);

  AppModel& app_;
  // The store's version when drafts, folders and notes were last read from it. Changes in
  // place since then are writes to the store, which reads them back.
  std::optional<Store::Version> readAt_;
  // The drafts written since readAt_, the folders and notes where they were written.
  void takeChanges(Store::Changes changes);
  // `list` as the drafts, with the folders and notes read again.
  void takeWhole(std::vector<DocRow> list);
  sigc::signal<void()> draftsChanged_;
  bool foreverDraining_ = false;
  std::vector<std::function<void(bool)>> foreverWaiters_;  // retries waiting for the round
};

}  // namespace tvn
