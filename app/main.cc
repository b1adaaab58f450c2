// Tavrin's entry: runs the application until its main loop ends.
#include <malloc.h>

#include "views/window/tavrin_app.h"
#include "views/window/web_engine.h"

int main(int argc, char* argv[]) {
  // Some thirty threads (GTK's and WebKit's, the store's readers, the speech voice's load)
  // each allocate a little at start; with an arena of its own each, their freed blocks keep
  // megabytes resident that no other thread can reuse. Two arenas serve the same allocations
  // in fewer pages; the threads' allocations are too few for them to wait on each other.
  mallopt(M_ARENA_MAX, 2);
  tvn::WebEngine::preload();
  auto app = tvn::TavrinApp::create();
  const int status = app->run(argc, argv);
  // A run that could only say its database was unusable has failed, whatever GLib reports
  // for a main loop that ran.
  return app->storeFailed() ? 1 : status;
}
