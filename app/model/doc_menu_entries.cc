/*
 * Builds one draft's menu as a list of entries whose callbacks run library operations when chosen.
 * The trash decides first: a trashed draft gets restore and final deletion and nothing else, while
 * any other draft gets pinning, filing, archiving and trashing, with folderSubmenu() supplying the
 * filing choices. Titles, check marks and enabled states are fixed while the list is built, but
 * the callbacks carry uids rather than the row.
 */
#include "model/doc_menu_entries.h"

#include "model/app_model.h"
#include "model/l10n.h"

namespace tvn {
namespace {

// `icon` is a plain string, so passing {} still leaves the item with an icon name, an empty one;
// callers that want no icon reset it afterwards.
ActionItem entry(std::string title, std::string icon, std::function<void()> run) {
  ActionItem item;
  item.title = std::move(title);
  item.icon = std::move(icon);
  item.handler = std::move(run);
  return item;
}

std::vector<ActionItem> folderSubmenu(AppModel& model, const DocRow& doc) {
  auto& library = model.library;
  // Copied, since the callbacks run after this call has returned and `doc` is only a reference.
  const std::string uid = doc.uid;
  const auto current = library.folderOf(doc);
  std::vector<ActionItem> items;
  for (const auto& folder : library.folders()) {
    ActionItem item = entry(folder.name.empty() ? t("app.folder.untitled") : folder.name, {},
                            model.whileAlive([&library, uid, to = folder.uid] {
                              library.moveToFolder(uid, to, false);
                            }));
    item.icon.reset();
    // An unfiled draft has an empty `current`, which equals no uid, so no folder is checked.
    if (current == folder.uid) item.checked = true;
    items.push_back(std::move(item));
  }
  if (!items.empty()) items.push_back(ActionItem::divider());
  if (current)
    items.push_back(entry(
        t("app.folder.remove"), "list-remove-symbolic",
        model.whileAlive([&library, uid] { library.moveToFolder(uid, std::nullopt, false); })));
  // Filed quietly: the sidebar is busy renaming the new folder.
  items.push_back(entry(
      t("mac.menu.new_folder"), "folder-new-symbolic",
      model.whileAlive([&library, uid] { library.moveToFolder(uid, library.newFolder(), true); })));
  return items;
}

}  // namespace

std::vector<DocMenuEntry> docMenuEntries(AppModel& model, const DocRow& doc, bool sidebar,
                                         const SideGroup& group) {
  auto& library = model.library;
  const std::string uid = doc.uid;
  std::vector<DocMenuEntry> out;
  if (doc.deletedAt) {
    out.push_back({entry(t("library.action.restore"), {},
                         model.whileAlive([&library, uid] { library.restore(uid); }))});
    out.push_back({entry(t("library.action.delete_forever"), {},
                         model.whileAlive([&library, uid] { library.deleteForever(uid); })),
                   true});
    // Both entries were given {} as their icon, which entry() stored as an empty name; this turns
    // it into no icon.
    for (auto& e : out) e.item.icon.reset();
    return out;
  }

  out.push_back({entry(t(doc.pinned ? "mac.menu.unpin" : "mac.menu.pin"), "view-pin-symbolic",
                       model.whileAlive([&library, uid] { library.togglePin(uid); }))});
  if (sidebar && group.kind == SideGroup::Kind::pinned) {
    const auto pinned = library.pinned();
    if (pinned.size() > 1) {
      auto up = entry(t("mac.menu.move_up"), "go-up-symbolic",
                      model.whileAlive([&library, uid] { library.movePinned(uid, -1); }));
      // With A, B and C pinned, A cannot go up, C cannot go down and B can do both; a lone pinned
      // draft gets neither entry.
      up.enabled = pinned.front().uid != uid;
      auto down = entry(t("mac.menu.move_down"), "go-down-symbolic",
                        model.whileAlive([&library, uid] { library.movePinned(uid, 1); }));
      down.enabled = pinned.back().uid != uid;
      out.push_back({std::move(up)});
      out.push_back({std::move(down)});
    }
  }
  DocMenuEntry move{entry(t("app.folder.move_to"), "folder-symbolic", nullptr)};
  // The folders go into the DocMenuEntry's own submenu; item.submenu stays empty.
  move.submenu = folderSubmenu(model, doc);
  out.push_back(std::move(move));
  out.push_back({entry(t(doc.archived ? "mac.menu.unarchive" : "mac.menu.archive"),
                       doc.archived ? "mail-unread-symbolic" : "folder-download-symbolic",
                       model.whileAlive([&library, uid] { library.toggleArchive(uid); }))});
  out.push_back({ActionItem::divider()});
  out.push_back({entry(t("mac.menu.trash"), "user-trash-symbolic",
                       model.whileAlive([&library, uid] { library.trash(uid); }))});
  return out;
}

}  // namespace tvn
