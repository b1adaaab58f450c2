// The desktop clipboard for copied drafts: several forms at once, so each application that
// takes a paste picks the richest form it reads.
#pragma once

#include "model/commands_port.h"

namespace tvn {

class Clipboard {
 public:
  Clipboard() = delete;

  // Replaces the default display's clipboard with the content, offering HTML first, then
  // RTF, then plain text.
  static void set(const ClipboardContent& content);
};

}  // namespace tvn
