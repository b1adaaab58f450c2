// The whole contract between the application and the editor page, in one place: the page
// functions the application calls (EditorPage's methods), the messages the page posts on
// "tvn" (PageMessage) and the storage requests it sends on "store" (StoreRequest). The real
// web view host implements EditorPage and turns the page's JSON into these values with
// page_wire.h before the model sees them; model tests use a fake, so the model runs
// without a display. What travels over the wire is written only in the host.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/task.h"
#include "store/statement.h"

namespace tvn {

using Json = nlohmann::json;

class Prefs;

// ---- Messages on "tvn": fire and forget ----

namespace msg {

// A text key that is absent or not text reads as nothing; a uid that is not of the uid form
// reads as nothing as well, so it can never match or name a draft.
struct Html {
  bool operator==(const Html&) const = default;
};
struct Script {
  bool operator==(const Script&) const = default;
};
struct Ready {
  std::optional<std::string> uid;
  bool operator==(const Ready&) const = default;
};
struct Loaded {
  bool operator==(const Loaded&) const = default;
};
struct Stats {
  std::string title;
  std::string hint;
  int64_t words = 0;
  int64_t sel = 0;  // in the selection
  int64_t chars = 0;
  int64_t minutes = 0;
  // The draft counted: counts of another draft than the open one are late, and dropped.
  std::optional<std::string> uid;
  bool operator==(const Stats&) const = default;
};
struct Sync {
  std::optional<std::string> uid;
  std::optional<std::string> state;
  std::vector<std::string> here;  // empty unless the page sent a list of texts
  bool operator==(const Sync&) const = default;
};
// The page merged another device's changes of a draft into its own; `both` when both had
// changed the same passage and both versions were kept.
struct Merged {
  std::optional<std::string> uid;
  bool both = false;
  bool operator==(const Merged&) const = default;
};
struct Restored {
  bool operator==(const Restored&) const = default;
};
struct Gone {
  std::optional<std::string> uid;
  bool edits = false;
  bool operator==(const Gone&) const = default;
};
struct Synced {
  std::optional<std::string> uid;
  bool operator==(const Synced&) const = default;
};
struct Quota {
  std::optional<Json> quota;  // the service's quota object, opaque to the application
  bool operator==(const Quota&) const = default;
};
struct Typing {
  bool operator==(const Typing&) const = default;
};
struct Open {
  std::optional<std::string> path;
  bool operator==(const Open&) const = default;
};
struct Pencil {
  bool operator==(const Pencil&) const = default;
};
struct Panel {
  std::optional<std::string> kind;
  bool operator==(const Panel&) const = default;
};
struct ExitFocus {
  bool operator==(const ExitFocus&) const = default;
};
struct Focus {
  bool on = false;
  bool operator==(const Focus&) const = default;
};
// The JSON texts the page keeps across launches; only the page reads them.
struct SessionSettings {
  std::optional<std::string> json;
  bool operator==(const SessionSettings&) const = default;
};
struct LogPending {
  std::optional<std::string> json;
  bool operator==(const LogPending&) const = default;
};
struct Reading {
  bool on = false;
  // Why the page could not speak (the speech engine's error), when it could not.
  std::optional<std::string> failed;
  bool operator==(const Reading&) const = default;
};
// The page calls the page serves, announced when it loads: "pencil", "panel.outline",
// "aloud"... None when the announcement carries no list of texts.
struct Commands {
  std::optional<std::vector<std::string>> takes;
  bool operator==(const Commands&) const = default;
};
struct SaveFile {
  std::optional<std::string> name;
  std::optional<std::string> text;
  bool operator==(const SaveFile&) const = default;
};
// Written to the log by the host itself; never handed to the model.
struct Log {
  std::string message;
  bool operator==(const Log&) const = default;
};

}  // namespace msg

using PageMessage =
    std::variant<msg::Html, msg::Script, msg::Ready, msg::Loaded, msg::Stats, msg::Sync,
                 msg::Merged, msg::Restored, msg::Gone, msg::Synced, msg::Quota, msg::Typing,
                 msg::Open, msg::Pencil, msg::Panel, msg::ExitFocus, msg::Focus,
                 msg::SessionSettings, msg::LogPending, msg::Reading, msg::Commands, msg::SaveFile,
                 msg::Log>;

// ---- Requests on "store": answered at once ----

// Bytes the page sent as strict standard Base64. Absent (or not text) and undecodable are
// told apart: a bad value must never count as "no bytes" where that would delete something.
struct PageBytes {
  bool present = false;
  std::optional<Bytes> value;
  bool operator==(const PageBytes&) const = default;
};

namespace op {

// Every operation names its draft: a uid of the uid form, or the empty text when the page
// sent none (which matches no draft). Texts read as empty and integers as 0 when absent.
struct Get {
  std::string uid;
  bool operator==(const Get&) const = default;
};
struct Save {
  std::string uid;
  PageBytes state;
  std::string title;
  std::string plain;
  int64_t ySeq = 0;
  int64_t snapSeq = 0;
  int64_t words = 0;
  std::optional<std::string> lang;
  bool operator==(const Save&) const = default;
};
struct OnServer {
  std::string uid;
  bool operator==(const OnServer&) const = default;
};
struct PendingAdd {
  std::string uid;
  std::string client;
  int64_t cs = 0;
  PageBytes data;
  bool operator==(const PendingAdd&) const = default;
};
struct PendingAck {
  std::string uid;
  std::string client;
  int64_t upTo = 0;
  bool operator==(const PendingAck&) const = default;
};
struct PendingClear {
  std::string uid;
  std::string client;
  int64_t cs = 0;
  bool operator==(const PendingClear&) const = default;
};
struct PendingList {
  std::string uid;
  bool operator==(const PendingList&) const = default;
};
struct BaseSet {
  std::string uid;
  std::string client;
  PageBytes data;
  int64_t seq = 0;
  std::string except;
  bool operator==(const BaseSet&) const = default;
};
struct BaseList {
  std::string uid;
  bool operator==(const BaseList&) const = default;
};
struct RecoveredDone {
  std::string uid;
  bool operator==(const RecoveredDone&) const = default;
};

}  // namespace op

using StoreRequest =
    std::variant<op::Get, op::Save, op::OnServer, op::PendingAdd, op::PendingAck, op::PendingClear,
                 op::PendingList, op::BaseSet, op::BaseList, op::RecoveredDone>;

// ---- What the page answers to calls ----

// A rendering of the open draft: its text, or its bytes in Base64, and for the copy forms
// its HTML.
struct PageExport {
  std::optional<std::string> text;
  std::optional<std::string> base64;
  std::optional<std::string> html;
  bool operator==(const PageExport&) const = default;
};

// The content of the open draft, for a copy of it.
struct PageDuplicate {
  std::string json;
  std::string title;
  std::string plain;
  int64_t words = 0;
  std::optional<std::string> lang;
  bool operator==(const PageDuplicate&) const = default;
};

// A draft written as Markdown, with the title the page reads from it.
struct PageMarkdown {
  std::string text;
  std::string title;
  bool operator==(const PageMarkdown&) const = default;
};

// The argument of the page's panel, tool and block-format functions: only these fixed
// words ever reach the page.
enum class PagePanel { ask, review, read, outline, history };
enum class PageTool { session, rest, aloud, grid, proof, plans };
enum class BlockKind { text, h1, h2, h3, bullet, numbered, todo, quote, code };

// The three ways the page reaches the model, given to a page when it is made, so that no
// page ever runs without them. The storage answer is the reply's JSON; none is sent as null.
struct PageLinks {
  std::function<void(const PageMessage&)> onMessage;
  std::function<std::optional<Json>(const StoreRequest&)> onStore;
  std::function<std::optional<std::string>()> token;  // the bearer token for proxied requests
};

// ---- The page's functions ----

class EditorPage {
 public:
  virtual ~EditorPage() = default;

  // True once the page has posted "ready"; false again after its process ended.
  virtual bool isReady() const = 0;

  // Every call below yields nothing (or false) when the page fails or answers otherwise.
  // Awaited calls:
  virtual Task<void> flush() = 0;  // the page writes out what it holds through "store"
  virtual Task<void> setAccount(bool on) = 0;
  virtual Task<void> syncDocs(std::vector<std::string> uids) = 0;
  virtual Task<std::optional<PageExport>> exportAs(std::string format) = 0;
  virtual Task<void> load(Json record) = 0;       // a draft's record for the editor
  virtual Task<std::optional<Json>> place() = 0;  // the resume state, an object
  virtual Task<std::optional<PageDuplicate>> duplicate() = 0;
  virtual Task<void> starter(Json definition) = 0;  // fills the open draft from a template
  virtual Task<std::optional<PageMarkdown>> markdownFor(Json record) = 0;
  virtual Task<bool> tidy() = 0;  // true only when the page changed something
  // The page sends its writing log to the service, so statistics include the last minutes.
  // A page without one has nothing to send.
  virtual Task<void> flushLog() { co_return; }

  // Fire-and-forget calls: each starts the call and returns at once.
  virtual void focus() = 0;
  virtual void setPrefs(const Prefs& prefs) = 0;
  virtual void setQuota(const Json& quota) = 0;
  virtual void setFocus(bool on, double width) = 0;
  virtual void pencil() = 0;
  virtual void panel(PagePanel name) = 0;
  virtual void tool(PageTool name) = 0;
  virtual void format(BlockKind kind) = 0;
  virtual void rename() = 0;
  virtual void saveVersion() = 0;

  // Replays the key presses held while the page was loading.
  virtual void releaseKeys() = 0;
  // Takes the keyboard and keeps the presses typed from now on for the next draft the page
  // is given, whatever is called before it: a draft that is being made (from a template,
  // say) gets what is typed while the one being left is written out.
  virtual void keepKeysForNext() {}
};

}  // namespace tvn
