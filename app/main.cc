// Tavrin's entry. The window arrives with the application shell; until then this entry
// only reports that the build runs.
#include <cstdio>

#include "model/system_log.h"

int main() {
  tvn::useSystemLog();
  std::puts("Tavrin");
  return 0;
}
