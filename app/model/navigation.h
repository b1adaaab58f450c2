// Value types of navigation: what the sidebar chose, and one pointer event of the main window
// as its capture-phase controllers hand it to the model. The operations are AppModel's
// (navigation.cc); the window's views only translate toolkit events into these.
#pragma once

#include <string>

namespace tvn {

class WindowPort;

// The sidebar's selection: one draft, a new draft, or one of the pages.
struct SidebarSel {
  enum class Kind { doc, newDraft, drafts, log, templates };
  Kind kind = Kind::newDraft;
  std::string uid;  // only for doc

  static SidebarSel doc(std::string uid) { return {Kind::doc, std::move(uid)}; }
  bool operator==(const SidebarSel&) const = default;
};

// A pointer event anywhere in the main window, before any widget sees it.
struct PointerEvent {
  enum class Kind { moved, leftDown };
  Kind kind = Kind::moved;
  const WindowPort* window = nullptr;  // the window it happened in
  double fromTop = 0;                  // distance from the window's top edge
  double dx = 0;                       // movement since the window's previous pointer event
  double dy = 0;
};

}  // namespace tvn
