// Between the page's JSON and the contract's values (editor_page.h): the messages and
// storage requests the page sends, and what it answers to calls, read into values before
// the model sees them. Display-free, so the bridge's reading is tested without a web view.
// Everything from the page is untrusted: readers never throw, and a uid that is not of the
// uid form never gets through.
#pragma once

#include <optional>
#include <string_view>

#include "model/editor_page.h"

namespace tvn::wire {

// A "tvn" message body: nothing when it is not an object, has no text "type", or its type
// is not one of the page's messages.
std::optional<PageMessage> message(const Json& body);

// A "store" request body: nothing when it is not an object, has no text "op", names an
// operation the page does not have, or names a draft by something other than a uid.
std::optional<StoreRequest> storeRequest(const Json& body);

// The page's answers to calls; nothing for an answer of another shape.
std::optional<PageExport> exportReply(const std::optional<Json>& reply);
std::optional<PageDuplicate> duplicateReply(const std::optional<Json>& reply);
std::optional<PageMarkdown> markdownReply(const std::optional<Json>& reply);
std::optional<Json> objectReply(const std::optional<Json>& reply);
bool trueReply(const std::optional<Json>& reply);

// The words the page's functions take for panels, tools and block kinds.
std::string_view name(PagePanel panel);
std::string_view name(PageTool tool);
std::string_view name(BlockKind kind);

}  // namespace tvn::wire
