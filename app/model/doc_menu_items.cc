/*
 * Builds one draft's menu as ActionItems, with the folder choices nested in the submenu of the
 * entry that moves the draft. docMenuItems() returns early for a trashed draft, so the later steps
 * deal only with drafts outside the trash. Most handlers come from the local `run`, which binds a
 * library operation to the draft's uid; folderEntries() binds its own because they also need a
 * target folder. The library is read while the menu is built and changed only when a handler runs.
 */
#include "model/doc_menu_items.h"

#include "model/app_model.h"
#include "model/l10n.h"

namespace tvn {
namespace {

// Filing the draft: each folder (the draft's own checked), taking it out, a new folder.
std::vector<ActionItem> folderEntries(AppModel& model, const DocRow& doc) {
  Library& library = model.library;
  const auto current = library.folderOf(doc);
  // Handlers keep this copy, as they run after the call has returned, when the row behind `doc`
  // may be gone.
  const std::string uid = doc.uid;
  std::vector<ActionItem> items;
  for (const auto& f : library.folders()) {
    auto item = ActionItem::entry(f.name.empty() ? t("app.folder.untitled") : f.name, std::nullopt,
                                  model.whileAlive([&library, uid, folder = f.uid] {
                                    library.moveToFolder(uid, folder, false);
                                  }));
    // For an unfiled draft `current` is empty and equals no uid, so every folder stays unchecked.
    item.checked = current == f.uid;
    items.push_back(std::move(item));
  }
  if (!items.empty()) items.push_back(ActionItem::divider());
  if (current) {
    items.push_back(ActionItem::entry(
        t("app.folder.remove"), "list-remove-symbolic",
        model.whileAlive([&library, uid] { library.moveToFolder(uid, std::nullopt, false); })));
  }
  // Filed quietly: the sidebar is busy renaming the new folder.
  items.push_back(ActionItem::entry(
      t("mac.menu.new_folder"), "folder-new-symbolic",
      model.whileAlive([&library, uid] { library.moveToFolder(uid, library.newFolder(), true); })));
  return items;
}

}  // namespace

std::vector<ActionItem> docMenuItems(AppModel& model, const DocRow& doc, bool sidebar,
                                     const SideGroup& group) {
  Library& library = model.library;
  const std::string uid = doc.uid;
  // The returned handler owns its copies of `uid` and `action`, so it can outlive this call; the
  // library is held by reference. `action` must therefore capture nothing local by reference.
  auto run = [&](auto action) {
    return model.whileAlive([&library, uid, action] { action(library, uid); });
  };
  std::vector<ActionItem> items;
  if (doc.deletedAt) {
    items.push_back(ActionItem::entry(t("library.action.restore"), std::nullopt,
                                      run([](Library& l, const std::string& u) { l.restore(u); })));
    items.push_back(
        ActionItem::entry(t("library.action.delete_forever"), std::nullopt,
                          run([](Library& l, const std::string& u) { l.deleteForever(u); })));
    return items;
  }
  items.push_back(ActionItem::entry(t(doc.pinned ? "mac.menu.unpin" : "mac.menu.pin"),
                                    doc.pinned ? "tvn-unpin-symbolic" : "view-pin-symbolic",
                                    run([](Library& l, const std::string& u) { l.togglePin(u); })));
  const auto pinned = library.pinned();
  // Outside the sidebar's pinned group the order of pinned drafts is not on offer, and with a
  // single one there is nowhere to move it.
  if (sidebar && group.kind == SideGroup::Kind::pinned && pinned.size() > 1) {
    auto up = ActionItem::entry(t("mac.menu.move_up"), "go-up-symbolic",
                                run([](Library& l, const std::string& u) { l.movePinned(u, -1); }));
    // With A, B and C pinned, A gets a disabled up, C a disabled down, and B has both enabled.
    up.enabled = pinned.front().uid != uid;
    auto down =
        ActionItem::entry(t("mac.menu.move_down"), "go-down-symbolic",
                          run([](Library& l, const std::string& u) { l.movePinned(u, 1); }));
    down.enabled = pinned.back().uid != uid;
    // A disabled entry also loses its handler, so activating it does nothing even where `enabled`
    // is not consulted.
    if (!up.enabled) up.handler = nullptr;
    if (!down.enabled) down.handler = nullptr;
    items.push_back(std::move(up));
    items.push_back(std::move(down));
  }
  auto folders = ActionItem::entry(t("app.folder.move_to"), "folder-symbolic", nullptr);
  // The parent entry was made with a null handler because an entry with a submenu only opens it.
  folders.submenu = folderEntries(model, doc);
  items.push_back(std::move(folders));
  items.push_back(
      ActionItem::entry(t(doc.archived ? "mac.menu.unarchive" : "mac.menu.archive"),
                        doc.archived ? "edit-undo-symbolic" : "package-x-generic-symbolic",
                        run([](Library& l, const std::string& u) { l.toggleArchive(u); })));
  items.push_back(ActionItem::divider());
  items.push_back(ActionItem::entry(t("mac.menu.trash"), "user-trash-symbolic",
                                    run([](Library& l, const std::string& u) { l.trash(u); })));
  return items;
}

}  // namespace tvn
