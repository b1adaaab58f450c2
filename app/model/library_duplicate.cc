// Drafts and files that only the editor page can fill: a copy of the open draft, a new draft
// from a template, and the Markdown file of a draft dragged out of the window; and the drag
// types and bookkeeping of rows dragged inside the window.
#include <gio/gio.h>

#include <algorithm>

#include "model/app_model.h"
#include "model/l10n.h"
#include "model/record_json.h"
#include "platform/defaults.h"
#include "platform/file_types.h"

namespace tvn {
namespace {

// The window shows the current draft as a new, empty one, and the next launch opens it.
// (Outside the coroutine: GCC 12 misjudges these assignments inside one.)
void showEmptyDraft(AppModel& model) {
  model.navigation.route = Route::doc;
  model.session.here = std::vector<std::string>{};
  Defaults::setString("lastUid", model.navigation.currentUid());
}

}  // namespace

bool Library::holdsDraft(const std::string& uid) const {
  return docRow(uid) != nullptr;
}

void Library::duplicate() {
  if (app_.navigation.route() != Route::doc || !holdsDraft(app_.navigation.currentUid()) ||
      !app_.session.editor)
    return;
  duplicateOpen().detach();
}

Task<void> Library::duplicateOpen() {
  co_await app_.session.editor->flush();
  auto reply = co_await app_.session.editor->duplicate();
  if (!reply) co_return;
  const std::string& title = reply->title;

  // The copy takes the content only: it starts unpinned, unarchived and in no folder.
  const std::string uid = Store::newUid();
  app_.store->createDoc(uid, title.empty() ? "" : t("library.copy_of", {{"title", title}}),
                        reply->json, reply->plain, reply->words,
                        reply->lang ? std::optional<std::string_view>(*reply->lang) : std::nullopt);
  reloadList();
  app_.navigation.open(uid);
  app_.say(t("library.toast.duplicated"));
}

void Library::start(const Starter& from) {
  if (!app_.sync.account()) {
    app_.say(t("mac.templates.signin"));
    return;
  }
  if (!app_.session.editor) return;
  // The editor shows the draft being left, with its own title, until the page has the new
  // one; what is typed meanwhile goes to the template's draft.
  app_.navigation.route = Route::doc;
  app_.session.editor->keepKeysForNext();
  startFrom(from.definition()).detach();
}

Task<void> Library::startFrom(Json definition) {
  co_await app_.session.editor->flush();
  // A new draft that was never saved has no row yet; the template may fill it in place.
  if (holdsDraft(app_.navigation.currentUid())) app_.navigation.currentUid = Store::newUid();
  showEmptyDraft(app_);
  co_await app_.navigation.loadShown(app_.session.blank(app_.navigation.currentUid()));
  app_.session.editor->focus();
  co_await app_.session.editor->starter(std::move(definition));
}

void Library::dragStarted(const SideGroup& from) {
  dragFrom = from;
  dragging = true;
  ++dragStarts;
}

const std::string& Library::markdownType() {
  return markdownMimeType();
}

Task<std::optional<std::filesystem::path>> Library::markdownFile(std::string uid) {
  std::set<std::string> taken;
  co_return co_await markdownFileAmong(std::move(uid), taken);
}

Task<std::vector<std::filesystem::path>> Library::markdownFiles(std::vector<std::string> uids) {
  std::vector<std::filesystem::path> files;
  std::set<std::string> taken;
  for (auto& uid : uids)
    if (auto file = co_await markdownFileAmong(std::move(uid), taken)) files.push_back(*file);
  co_return files;
}

// Drafts dropped together land in one folder: a name already given to one of them gets a
// number, so none of them replaces another there.
Task<std::optional<std::filesystem::path>> Library::markdownFileAmong(
    std::string uid, std::set<std::string>& taken) {
  auto record = app_.store->record(uid);
  if (!record || !app_.session.editor) co_return std::nullopt;
  auto reply = co_await app_.session.editor->markdownFor(recordJson(*record));
  if (!reply) co_return std::nullopt;
  const DocRow* row = docRow(uid);
  const std::string fallback = row ? row->firstSentence() : std::string();
  const std::string base = app_.commands.fileBase(reply->title, fallback);
  std::string name = base;
  for (int n = 2; taken.contains(name); ++n) name = base + " " + std::to_string(n);
  taken.insert(name);
  co_return dragFiles.write(name, reply->text);
}

}  // namespace tvn
