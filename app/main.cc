// Tavrin's entry: runs the application until its main loop ends.
#include "views/tavrin_app.h"

int main(int argc, char* argv[]) {
  auto app = tvn::TavrinApp::create();
  return app->run(argc, argv);
}
