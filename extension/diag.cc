/*
 * Joins prefix, message and newline first, so each line goes out in one write.
 */
#include "diag.h"

#include <cstdio>
#include <string>

namespace tvn {

void diag(std::string_view message) {
  std::string line = "[tvn] ";
  line.append(message);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace tvn
