// The real program's window as a test outside it sees it: through the X server, and while
// the program runs.
#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <thread>

#include "child_program.h"

// Last: its macros would clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tvn::testing {

// The program's windows as the X server holds them: a top-level window of the process
// `pid` that is on screen, or 0.
inline ::Window shownWindowOf(Display* x, pid_t pid) {
  const Atom pidAtom = XInternAtom(x, "_NET_WM_PID", False);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  ::Window shown = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !shown; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data && items == 1 && format == 32 &&
        pid_t(*reinterpret_cast<unsigned long*>(data)) == pid) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable)
        shown = children[i];
    }
    if (data) XFree(data);
  }
  if (children) XFree(children);
  return shown;
}

// Waits, as long as `child` runs, until `done` holds; false when the time is over first.
inline bool waitWhileRunning(const ChildProgram& child, const std::function<bool()>& done,
                             std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    siginfo_t ended{};
    // Looked at, not waited for: the test waits for the program's end itself.
    if (waitid(P_PID, id_t(child.pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid)
      return false;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace tvn::testing
