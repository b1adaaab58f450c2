/*
 * Stands in for an editor page that may not exist yet and forwards calls to it once it does. The
 * constructor only stores what the page will need; start() turns that into a real page, held in
 * page_, and the other methods test page_ first. Without a page, plain calls do nothing and tasks
 * finish with an empty or false result. The paper style is the one setting remembered here for
 * start(); other settings sent early are not kept.
 */
#include "views/window/late_editor.h"

#include <utility>

namespace tvn {

LateEditor::LateEditor(BootInputs boot, std::function<BootInputs()> current, PageLinks links,
                       std::string paper)
    : boot_(std::move(boot)),
      current_(std::move(current)),
      links_(std::move(links)),
      paper_(std::move(paper)) {}

bool LateEditor::start(WebEngine& engine) {
  if (page_) return true;
  // A copy, because boot_ is still read below for its uid and place.
  BootInputs boot = boot_;
  if (current_) {
    // Asking now picks up changes made since start-up. If both states have uid "a", the place from
    // boot_ replaces the current one; if the current uid is "b", its own place stands. Two records
    // without a uid also count as the same draft.
    boot = current_();
    // The resume place belongs to the draft chosen at start-up.
    if (boot.first.value("uid", std::string()) == boot_.first.value("uid", std::string()))
      boot.place = boot_.place;
  }
  page_ = engine.makeEditor({std::move(boot), paper_, current_}, std::move(links_));
  if (!page_) return false;
  // page_ is set by now, so the handler can already use view() and the forwarding methods.
  if (onStarted) onStarted();
  return true;
}

void LateEditor::setPaper(const std::string& css) {
  // Stored even without a page, so that start() passes the latest style.
  paper_ = css;
  if (page_) page_->setPaper(css);
}

void LateEditor::snapshot(SnapshotDone done) {
  // The callback still runs, at once, so the caller is not left waiting for an answer.
  if (!page_) return done(std::nullopt, 0, 0);
  page_->snapshot(std::move(done));
}

void LateEditor::print(Gtk::Window* parent, const std::string& jobTitle) {
  if (page_) page_->print(parent, jobTitle);
}

// Before the page exists every call settles at once with nothing, as a call to a page that
// has not loaded does.

Task<void> LateEditor::flush() {
  if (page_) co_await page_->flush();
}

Task<void> LateEditor::flushLog() {
  if (page_) co_await page_->flushLog();
}

Task<void> LateEditor::setAccount(bool on) {
  if (page_) co_await page_->setAccount(on);
}

Task<void> LateEditor::syncDocs(std::vector<std::string> uids) {
  if (page_) co_await page_->syncDocs(std::move(uids));
}

Task<std::optional<PageExport>> LateEditor::exportAs(std::string format) {
  if (!page_) co_return std::nullopt;
  co_return co_await page_->exportAs(std::move(format));
}

Task<void> LateEditor::load(Json record) {
  if (page_) co_await page_->load(std::move(record));
}

Task<std::optional<Json>> LateEditor::place() {
  if (!page_) co_return std::nullopt;
  co_return co_await page_->place();
}

Task<std::optional<PageDuplicate>> LateEditor::duplicate() {
  if (!page_) co_return std::nullopt;
  co_return co_await page_->duplicate();
}

Task<void> LateEditor::starter(Json definition) {
  if (page_) co_await page_->starter(std::move(definition));
}

Task<std::optional<PageMarkdown>> LateEditor::markdownFor(Json record) {
  if (!page_) co_return std::nullopt;
  co_return co_await page_->markdownFor(std::move(record));
}

Task<bool> LateEditor::tidy() {
  if (!page_) co_return false;
  co_return co_await page_->tidy();
}

void LateEditor::focus() {
  if (page_) page_->focus();
}

void LateEditor::setPrefs(const Prefs& prefs) {
  if (page_) page_->setPrefs(prefs);
}

void LateEditor::setQuota(const Json& quota) {
  if (page_) page_->setQuota(quota);
}

void LateEditor::setFocus(bool on, double width) {
  if (page_) page_->setFocus(on, width);
}

void LateEditor::pencil() {
  if (page_) page_->pencil();
}

void LateEditor::panel(PagePanel name) {
  if (page_) page_->panel(name);
}

void LateEditor::tool(PageTool name) {
  if (page_) page_->tool(name);
}

void LateEditor::format(BlockKind kind) {
  if (page_) page_->format(kind);
}

void LateEditor::rename() {
  if (page_) page_->rename();
}

void LateEditor::saveVersion() {
  if (page_) page_->saveVersion();
}

void LateEditor::releaseKeys() {
  if (page_) page_->releaseKeys();
}

}  // namespace tvn
