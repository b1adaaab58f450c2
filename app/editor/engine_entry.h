// The web engine module's entry point, for programs that link the engine rather than load it
// (the tests and benchmarks).
#pragma once

#include "views/window/web_engine.h"

extern "C" tvn::WebEngine* tvn_web_engine();
