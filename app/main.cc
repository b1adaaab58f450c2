// Tavrin's entry: runs the application until its main loop ends.
#include "views/window/tavrin_app.h"
#include "views/window/web_engine.h"

int main(int argc, char* argv[]) {
  tvn::WebEngine::preload();
  auto app = tvn::TavrinApp::create();
  const int status = app->run(argc, argv);
  // A run that could only say its database was unusable has failed, whatever GLib reports
  // for a main loop that ran.
  return app->storeFailed() ? 1 : status;
}
