/*
 * Translates between the editor page's JSON and the typed values the rest of the model works with.
 * An incoming body is looked up by its "type" or "op" in a table of small readers, and the reader
 * found builds the message or store request that PageSession then handles. Ordinary fields are
 * read leniently, a missing one becoming a default or nothing, while uids are checked strictly.
 * Replies the page gives to calls are read in the same way, and panels, tools and block kinds are
 * turned into names. The two lookup tables are the only lasting state; they are built on first use
 * and never change.
 */
#include "model/page_wire.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

#include "base/diag.h"
#include "base/json_read.h"
#include "store/base64.h"
#include "store/store.h"

namespace tvn::wire {
namespace {

// Uids name rows and go into request paths: anything else from the page is refused where it
// enters, so that no later step has to wonder.
bool acceptableUid(const std::string& uid) {
  if (Store::isUid(uid)) return true;
  // Dumping as JSON escapes quotes and control characters, so a line break in the uid cannot split
  // the log line. The replace handler matters because the default one throws on invalid UTF-8.
  diag("page: refused the uid " + Json(uid).dump(-1, ' ', false, Json::error_handler_t::replace));
  return false;
}

// A refused uid reads as a missing one and the message still goes through: a "synced" without a
// uid still recounts the pending edits. Store requests are stricter and fail as a whole.
std::optional<std::string> messageUid(const Json& body) {
  auto uid = json::text(body, "uid");
  if (uid && !acceptableUid(*uid)) return std::nullopt;
  return uid;
}

// For fields where missing and empty mean the same. Where the difference matters, as with the sync
// state or a draft's language, the readers call json::text themselves.
std::string text(const Json& body, std::string_view key) {
  return json::text(body, key).value_or("");
}

int64_t integer(const Json& body, std::string_view key) {
  return json::integer(body, key).value_or(0);
}

// A count, such as a draft's words: a negative one is none.
int64_t count(const Json& body, std::string_view key) {
  // So -3 and a missing field both give 0. Sequence numbers go through integer() instead, which
  // leaves a negative one as it is.
  return std::max<int64_t>(0, integer(body, key));
}

bool flag(const Json& body, std::string_view key) {
  return json::flag(body, key).value_or(false);
}

// The first member is true whenever a text is there, even if it does not decode. That lets
// handleStore tell broken data from none: for pending.add it answers false to the first, and true
// to the second, as there is nothing to keep.
PageBytes bytes(const Json& body, std::string_view key) {
  const Json* value = json::member(body, key);
  if (!value || !value->is_string()) return {};
  return {true, base64Decode(value->get_ref<const std::string&>())};
}

std::vector<std::string> texts(const Json& body, std::string_view key) {
  std::vector<std::string> out;
  const Json* list = json::member(body, key);
  if (!list || !list->is_array()) return out;
  // All or nothing: ["web", 1] gives an empty list, not ["web"]. The check also comes first
  // because get<std::string>() throws on a value that is not a text.
  if (!std::all_of(list->begin(), list->end(), [](const Json& v) { return v.is_string(); }))
    return out;
  for (const auto& v : *list) out.push_back(v.get<std::string>());
  return out;
}

using MessageReader = PageMessage (*)(const Json&);

// The readers capture nothing, which is what lets them be plain function pointers. A new message
// needs an entry here and a case in PageSession::handle; message() drops a type that has no entry.
const std::unordered_map<std::string_view, MessageReader>& messageReaders() {
  static const std::unordered_map<std::string_view, MessageReader> readers{
      {"html", [](const Json&) -> PageMessage { return msg::Html{}; }},
      {"script", [](const Json&) -> PageMessage { return msg::Script{}; }},
      {"ready", [](const Json& b) -> PageMessage { return msg::Ready{messageUid(b)}; }},
      {"loaded", [](const Json&) -> PageMessage { return msg::Loaded{}; }},
      {"stats",
       [](const Json& b) -> PageMessage {
         // The values are matched to the fields by position. The four counts share one type, so
         // swapping two of them would still compile.
         return msg::Stats{text(b, "title"),  text(b, "hint"),   count(b, "words"),
                           count(b, "sel"),   count(b, "chars"), count(b, "minutes"),
                           messageUid(b)};
       }},
      {"sync",
       [](const Json& b) -> PageMessage {
         // The state stays optional, as handle() takes a missing or unknown one for synced.
         return msg::Sync{messageUid(b), json::text(b, "state"), texts(b, "here")};
       }},
      {"merged",
       [](const Json& b) -> PageMessage {
         return msg::Merged{messageUid(b), flag(b, "both")};
       }},
      {"restored", [](const Json&) -> PageMessage { return msg::Restored{}; }},
      {"gone",
       [](const Json& b) -> PageMessage {
         // Both parts must hold for handle() to recover the draft: the current uid and edits set
         // to true. A missing "edits" reads as false and leaves the draft alone.
         return msg::Gone{messageUid(b), flag(b, "edits")};
       }},
      {"synced", [](const Json& b) -> PageMessage { return msg::Synced{messageUid(b)}; }},
      {"quota",
       [](const Json& b) -> PageMessage {
         // Without a quota object the message carries nothing, and handle() then clears the quota
         // it had.
         const Json* quota = json::object(b, "quota");
         return msg::Quota{quota ? std::optional<Json>(*quota) : std::nullopt};
       }},
      {"typing", [](const Json&) -> PageMessage { return msg::Typing{}; }},
      {"open", [](const Json& b) -> PageMessage { return msg::Open{json::text(b, "path")}; }},
      {"pencil", [](const Json&) -> PageMessage { return msg::Pencil{}; }},
      {"panel", [](const Json& b) -> PageMessage { return msg::Panel{json::text(b, "kind")}; }},
      {"exitFocus", [](const Json&) -> PageMessage { return msg::ExitFocus{}; }},
      {"focus", [](const Json& b) -> PageMessage { return msg::Focus{flag(b, "on")}; }},
      {"sessionSettings",
       [](const Json& b) -> PageMessage { return msg::SessionSettings{json::text(b, "json")}; }},
      {"logPending",
       [](const Json& b) -> PageMessage { return msg::LogPending{json::text(b, "json")}; }},
      {"reading",
       [](const Json& b) -> PageMessage { 
         // "failed" is a text, not a flag: handle() shows its notice whenever one is there,
         // whatever it says.
         return msg::Reading{flag(b, "on"), json::text(b, "failed")};
       }},
      {"commands",
       [](const Json& b) -> PageMessage {
         // Anything but a list of texts says nothing: every command stays offered.
         const Json* list = json::member(b, "takes");
         // Checked here as well as in texts(), which returns an empty list for a malformed one
         // too. An empty list must stay distinct: [] announces that the page takes no commands,
         // while [1] leaves the earlier announcement standing.
         if (!list || !list->is_array() ||
             !std::all_of(list->begin(), list->end(), [](const Json& v) { return v.is_string(); }))
           return msg::Commands{};
         return msg::Commands{texts(b, "takes")};
       }},
      {"saveFile",
       [](const Json& b) -> PageMessage {
         // handle() saves only when both came, so an empty text still makes a file but a missing
         // one does not.
         return msg::SaveFile{json::text(b, "name"), json::text(b, "text")};
       }},
      {"log", [](const Json& b) -> PageMessage { return msg::Log{text(b, "message")}; }},
  };
  return readers;
}

using RequestReader = StoreRequest (*)(const Json&, std::string uid);

// Readers get a uid that storeRequest has already checked, and it may be empty. They never refuse
// a request themselves; bad fields become defaults for handleStore to judge.
const std::unordered_map<std::string_view, RequestReader>& requestReaders() {
  static const std::unordered_map<std::string_view, RequestReader> readers{
      {"get", [](const Json&, std::string uid) -> StoreRequest { return op::Get{uid}; }},
      {"save",
       [](const Json& b, std::string uid) -> StoreRequest {
         // Again matched by position: y_seq and snap_seq are both integers, and so are easily
         // swapped unnoticed.
         return op::Save{std::move(uid),      bytes(b, "state"),    text(b, "title"),
                         text(b, "plain"),    integer(b, "y_seq"),  integer(b, "snap_seq"),
                         count(b, "words"), json::text(b, "lang")};
       }},
      {"onServer", [](const Json&, std::string uid) -> StoreRequest { return op::OnServer{uid}; }},
      {"pending.add",
       [](const Json& b, std::string uid) -> StoreRequest {
         return op::PendingAdd{std::move(uid), text(b, "client"), integer(b, "cs"),
                               bytes(b, "data")};
       }},
      {"pending.ack",
       [](const Json& b, std::string uid) -> StoreRequest {
         return op::PendingAck{std::move(uid), text(b, "client"), integer(b, "upTo")};
       }},
      {"pending.clear",
       [](const Json& b, std::string uid) -> StoreRequest {
         return op::PendingClear{std::move(uid), text(b, "client"), integer(b, "cs")};
       }},
      {"pending.list",
       [](const Json&, std::string uid) -> StoreRequest { return op::PendingList{uid}; }},
      {"base.set",
       [](const Json& b, std::string uid) -> StoreRequest {
         return op::BaseSet{std::move(uid), text(b, "client"), bytes(b, "data"), integer(b, "seq"),
                            text(b, "except")};
       }},
      {"base.list", [](const Json&, std::string uid) -> StoreRequest { return op::BaseList{uid}; }},
      {"recovered.done",
       [](const Json&, std::string uid) -> StoreRequest { return op::RecoveredDone{uid}; }},
  };
  return readers;
}

// The pointer leads into the given reply and is good only as long as that lives; the readers below
// copy what they need out of it.
const Json* object(const std::optional<Json>& reply) {
  return reply && reply->is_object() ? &*reply : nullptr;
}

}  // namespace

std::optional<PageMessage> message(const Json& body) {
  const Json* type = json::member(body, "type");
  if (!type || !type->is_string()) return std::nullopt;
  const auto& readers = messageReaders();
  // The key is only viewed inside the body, not copied, and the lookup is exact, capitals
  // included.
  auto reader = readers.find(type->get_ref<const std::string&>());
  if (reader == readers.end()) return std::nullopt;
  return reader->second(body);
}

std::optional<StoreRequest> storeRequest(const Json& body) {
  const Json* name = json::member(body, "op");
  if (!name || !name->is_string()) return std::nullopt;
  const auto& readers = requestReaders();
  auto reader = readers.find(name->get_ref<const std::string&>());
  if (reader == readers.end()) return std::nullopt;
  // No uid at all reads as the empty one, which matches no draft; a uid of another form
  // refuses the whole request.
  std::string uid = text(body, "uid");
  // So {"op": "get"} becomes a Get with an empty uid, and a save without a uid is answered false
  // by saveFromPage.
  if (!uid.empty() && !acceptableUid(uid)) return std::nullopt;
  return reader->second(body, std::move(uid));
}

std::optional<PageExport> exportReply(const std::optional<Json>& reply) {
  const Json* value = object(reply);
  if (!value) return std::nullopt;
  // Any object counts, even one with none of the three fields, so the caller has to check the one
  // it asked for.
  return PageExport{json::text(*value, "text"), json::text(*value, "base64"),
                    json::text(*value, "html")};
}

std::optional<PageDuplicate> duplicateReply(const std::optional<Json>& reply) {
  const Json* value = object(reply);
  if (!value) return std::nullopt;
  auto content = json::text(*value, "json");
  // The content is the one field a copy cannot do without; a missing title or plain text becomes
  // empty and a missing word count 0.
  if (!content) return std::nullopt;
  return PageDuplicate{std::move(*content), text(*value, "title"), text(*value, "plain"),
                       count(*value, "words"), json::text(*value, "lang")};
}

std::optional<PageMarkdown> markdownReply(const std::optional<Json>& reply) {
  const Json* value = object(reply);
  if (!value) return std::nullopt;
  auto markdown = json::text(*value, "text");
  if (!markdown) return std::nullopt;
  return PageMarkdown{std::move(*markdown), text(*value, "title")};
}

std::optional<Json> objectReply(const std::optional<Json>& reply) {
  // An array, number or text counts as no reply, just like null.
  if (!object(reply)) return std::nullopt;
  return reply;
}

bool trueReply(const std::optional<Json>& reply) {
  // Only a plain true counts; a number or text that JavaScript would call truthy does not.
  return reply && reply->is_boolean() && reply->get<bool>();
}

// In the order of the enumerations' values.
constexpr std::array<std::string_view, 5> kPanels{"ask", "review", "read", "outline", "history"};
// Too many names fail to compile, but too few leave empty ones at the end, so the size and the
// list must grow together with the enumeration.
constexpr std::array<std::string_view, 6> kTools{"session", "rest",  "aloud",
                                                 "grid",    "proof", "plans"};
constexpr std::array<std::string_view, 9> kKinds{"text",     "h1",   "h2",    "h3",  "bullet",
                                                 "numbered", "todo", "quote", "code"};

std::string_view name(PagePanel panel) {
  // The value is the index: 3 gives "outline". One past the end makes at() throw instead of
  // reading beyond the array.
  return kPanels.at(static_cast<size_t>(panel));
}

std::string_view name(PageTool tool) {
  return kTools.at(static_cast<size_t>(tool));
}

std::string_view name(BlockKind kind) {
  return kKinds.at(static_cast<size_t>(kind));
}

}  // namespace tvn::wire
