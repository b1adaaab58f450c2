// The editor page the model is given at start-up, before the web engine is loaded: the web
// view behind it is made only when `start` is called, once the main window has drawn its
// first frame. Until then it is a page that is not ready yet, as a loading page is: every
// call yields nothing, and what the page would have been told is in the state it boots with.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "views/window/web_engine.h"

namespace tvn {

class LateEditor final : public EditorView {
 public:
  // `boot` is the state the model chose at start-up; `current` gives the state now.
  LateEditor(BootInputs boot, std::function<BootInputs()> current, PageLinks links,
             std::string paper);

  // Makes the web view and starts its page, booting with the state of now (and the resume
  // place chosen at start-up, while the same draft is current). True once started.
  bool start(WebEngine& engine);
  bool started() const { return page_ != nullptr; }
  // Called once the web view exists.
  std::function<void()> onStarted;

  // EditorView
  Gtk::Widget* view() override { return page_ ? page_->view() : nullptr; }
  void setPaper(const std::string& css) override;
  void snapshot(SnapshotDone done) override;
  void print(Gtk::Window* parent, const std::string& jobTitle) override;

  // EditorPage
  bool isReady() const override { return page_ && page_->isReady(); }
  Task<void> flush() override;
  Task<void> flushLog() override;
  Task<void> setAccount(bool on) override;
  Task<void> syncDocs(std::vector<std::string> uids) override;
  Task<std::optional<PageExport>> exportAs(std::string format) override;
  Task<void> load(Json record) override;
  Task<std::optional<Json>> place() override;
  Task<std::optional<PageDuplicate>> duplicate() override;
  Task<void> starter(Json definition) override;
  Task<std::optional<PageMarkdown>> markdownFor(Json record) override;
  Task<bool> tidy() override;
  void focus() override;
  void setPrefs(const Prefs& prefs) override;
  void setQuota(const Json& quota) override;
  void setFocus(bool on, double width) override;
  void pencil() override;
  void panel(PagePanel name) override;
  void tool(PageTool name) override;
  void format(BlockKind kind) override;
  void rename() override;
  void saveVersion() override;
  void releaseKeys() override;

 private:
  BootInputs boot_;
  std::function<BootInputs()> current_;
  PageLinks links_;
  std::string paper_;
  std::unique_ptr<EditorView> page_;
};

}  // namespace tvn
