#include "model/sidebar_rows.h"

#include <algorithm>

#include "model/app_model.h"
#include "model/l10n.h"

namespace tvn {
namespace {

std::string groupId(const SideGroup& group) {
  switch (group.kind) {
    case SideGroup::Kind::pinned:
      return "pinned";
    case SideGroup::Kind::recent:
      return "recent";
    case SideGroup::Kind::folder:
      return "folder:" + group.folder;
  }
  return {};
}

SidebarRow navRow(SidebarSel::Kind kind, const char* key, const char* icon) {
  SidebarRow row;
  row.kind = SidebarRow::Kind::nav;
  row.sel.kind = kind;
  row.id = std::string("nav:") + key;
  row.title = t(std::string("app.nav.") + key);
  row.icon = icon;
  return row;
}

SidebarRow headRow(std::string_view key, const std::string& title, size_t count,
                   const std::set<std::string>& closed) {
  SidebarRow row;
  row.kind = SidebarRow::Kind::head;
  row.id = "head:" + std::string(key);
  row.uid = std::string(key);
  row.title = title;
  row.open = !closed.contains(row.uid);
  // The count shows only while the group is folded.
  if (!row.open) row.meta = "· " + L10n::number(static_cast<int64_t>(count));
  return row;
}

SidebarRow dropRow(std::string id, std::string text, std::string icon,
                   SidebarRow::DropAction action) {
  SidebarRow row;
  row.kind = SidebarRow::Kind::drop;
  row.id = std::move(id);
  row.title = std::move(text);
  row.icon = std::move(icon);
  row.drop = action;
  return row;
}

void addDocs(std::vector<SidebarRow>& rows, const std::vector<DocRow>& docs, const SideGroup& group,
             const SidebarInput& in) {
  const std::string prefix = "doc:" + groupId(group) + ":";
  for (const auto& doc : docs) {
    SidebarRow row;
    row.kind = SidebarRow::Kind::doc;
    row.id = prefix + doc.uid;
    row.uid = doc.uid;
    row.sel = SidebarSel::doc(doc.uid);
    row.group = group;
    row.pinned = doc.pinned;
    auto label = docLabel(doc, in.currentUid, in.liveTitle);
    row.title = std::move(label.text);
    row.dim = label.dim;
    rows.push_back(std::move(row));
  }
}

}  // namespace

DocLabel docLabel(const DocRow& doc, const std::string& currentUid, const std::string& liveTitle) {
  if (doc.uid == currentUid && !liveTitle.empty()) return {liveTitle, false};
  if (!doc.title.empty()) return {doc.title, false};
  std::string sentence = doc.firstSentence();
  if (!sentence.empty()) return {std::move(sentence), true};
  return {t("editor.new"), true};
}

std::vector<SidebarRow> sidebarRows(const SidebarInput& in) {
  std::vector<SidebarRow> rows;
  rows.reserve(8 + in.pinned.size() + in.folders.size() + in.recent.size());

  rows.push_back(navRow(SidebarSel::Kind::newDraft, "new", "list-add-symbolic"));
  rows.back().accel = "<Control>n";
  rows.push_back(navRow(SidebarSel::Kind::drafts, "drafts", "text-x-generic-symbolic"));
  rows.back().meta = L10n::number(in.listedCount);
  rows.push_back(navRow(SidebarSel::Kind::log, "log", "view-list-bullet-symbolic"));
  rows.push_back(navRow(SidebarSel::Kind::templates, "templates", "view-grid-symbolic"));

  // With nothing pinned, a dragged draft still needs somewhere to be pinned.
  if (in.dragging && in.pinned.empty())
    rows.push_back(dropRow("drop:pin", t("app.pin.drop_here"), "view-pin-symbolic",
                           SidebarRow::DropAction::pin));

  if (!in.pinned.empty()) {
    rows.push_back(headRow(kGroupPinned, t("app.nav.pinned"), in.pinned.size(), in.closedGroups));
    if (rows.back().open) addDocs(rows, in.pinned, {SideGroup::Kind::pinned, {}}, in);
  }

  rows.push_back(headRow(kGroupFolders, t("app.nav.folders"), in.folders.size(), in.closedGroups));
  if (rows.back().open) {
    static const std::vector<DocRow> none;
    for (const auto& folder : in.folders) {
      auto found = in.folderDocs.find(folder.uid);
      const auto& docs = found == in.folderDocs.end() ? none : found->second;
      SidebarRow row;
      row.kind = SidebarRow::Kind::folder;
      row.id = "folder:" + folder.uid;
      row.uid = folder.uid;
      row.title = folder.name.empty() ? t("app.folder.untitled") : folder.name;
      row.icon = "folder-symbolic";
      row.meta = L10n::number(static_cast<int64_t>(docs.size()));
      row.open = !in.closedFolders.contains(folder.uid);
      row.manual = folder.manual;
      row.renaming = in.renamingFolder == folder.uid;
      rows.push_back(std::move(row));
      if (!rows.back().open) continue;
      addDocs(rows, docs, {SideGroup::Kind::folder, folder.uid}, in);
      if (docs.empty()) {
        rows.push_back(dropRow("drop:folder:" + folder.uid, t("app.folder.empty"), {},
                               SidebarRow::DropAction::intoFolder));
        rows.back().uid = folder.uid;
        rows.back().indent = true;
      }
    }
  }

  if (!in.recent.empty()) {
    rows.push_back(headRow(kGroupRecent, t("app.nav.recent"), in.recent.size(), in.closedGroups));
    if (rows.back().open) addDocs(rows, in.recent, {SideGroup::Kind::recent, {}}, in);
  } else if (in.dragging && in.dragFrom.kind != SideGroup::Kind::recent) {
    // An empty recent group still takes drafts back out of the pins or a folder.
    SidebarRow head = headRow(kGroupRecent, t("app.nav.recent"), 0, {});
    head.id = "head:recent-drop";
    head.toggles = false;
    rows.push_back(std::move(head));
    rows.push_back(dropRow("drop:recent", t("app.nav.recent"), "document-open-recent-symbolic",
                           SidebarRow::DropAction::unfile));
  }
  return rows;
}

SidebarInput sidebarInput(const AppModel& model) {
  const auto& library = model.library;
  SidebarInput in;
  in.pinned = library.pinned();
  in.folders = library.folders();
  in.folderDocs = library.folderDocsAll();
  in.recent = library.recent();
  in.listedCount = std::count_if(library.docs().begin(), library.docs().end(),
                                 [](const DocRow& d) { return !d.deletedAt && !d.archived; });
  in.closedGroups = library.closedGroups();
  in.closedFolders = library.closedFolders();
  in.renamingFolder = library.renamingFolder();
  in.dragging = library.dragging();
  in.dragFrom = library.dragFrom;
  in.currentUid = model.navigation.currentUid();
  in.liveTitle = model.navigation.liveTitle();
  return in;
}

SidebarSel sidebarSelection(const AppModel& model) {
  switch (model.navigation.route()) {
    case Route::doc: {
      const auto& uid = model.navigation.currentUid();
      if (model.library.docRow(uid)) return SidebarSel::doc(uid);
      return {SidebarSel::Kind::newDraft, {}};
    }
    case Route::drafts:
    case Route::record:
      return {SidebarSel::Kind::drafts, {}};
    case Route::templates:
      return {SidebarSel::Kind::templates, {}};
    case Route::log:
      return {SidebarSel::Kind::log, {}};
  }
  return {};
}

std::vector<ListSplice> listSplices(const std::vector<SidebarRow>& before,
                                    const std::vector<SidebarRow>& after) {
  size_t head = 0;
  while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
  size_t tail = 0;
  while (tail < before.size() - head && tail < after.size() - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
    ++tail;
  const size_t oldEnd = before.size() - tail, newEnd = after.size() - tail;
  const size_t oldN = oldEnd - head, newN = newEnd - head;
  if (oldN == 0 && newN == 0) return {};
  if (oldN == newN && oldN >= 2) {
    auto same = [&](size_t a, size_t b, size_t n) {
      return std::equal(before.begin() + a, before.begin() + a + n, after.begin() + b);
    };
    // The last row came to the front, or the first went to the back.
    if (before[oldEnd - 1] == after[head] && same(head, head + 1, oldN - 1))
      return {{oldEnd - 1, 1, 0, 0}, {head, 0, head, 1}};
    if (before[head] == after[newEnd - 1] && same(head + 1, head, oldN - 1))
      return {{head, 1, 0, 0}, {newEnd - 1, 0, newEnd - 1, 1}};
  }
  return {{head, oldN, head, newN}};
}

SideMetrics SideMetrics::of(Size size) {
  switch (size) {
    case Size::small:
      return {30, 16, 13};
    case Size::large:
      return {40, 20, 16};
    case Size::medium:
      break;
  }
  return {34, 18, 14};
}

SideMetrics::Size SideMetrics::forScale(double factor) {
  if (factor < 0.95) return Size::small;
  if (factor >= 1.2) return Size::large;
  return Size::medium;
}

namespace SidebarDrop {

bool below(double y, double height) {
  return y >= height * 0.5;
}

std::optional<DropLanding> overDraft(const SidebarRow& row, bool folderManual, double y,
                                     double height) {
  switch (row.group.kind) {
    case SideGroup::Kind::pinned:
      return DropLanding{row.uid, below(y, height)};
    case SideGroup::Kind::folder:
      if (folderManual) return DropLanding{row.uid, below(y, height)};
      return std::nullopt;
    case SideGroup::Kind::recent:
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<int64_t> folderPosition(const std::vector<FolderRow>& folders,
                                      const std::string& target, double y, double height) {
  for (size_t i = 0; i < folders.size(); ++i)
    if (folders[i].uid == target) return static_cast<int64_t>(i) + (below(y, height) ? 1 : 0);
  return std::nullopt;
}

std::vector<std::string> uids(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) out.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace SidebarDrop

}  // namespace tvn
