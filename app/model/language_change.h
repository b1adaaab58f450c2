// Changing the interface language. The language is fixed for the life of a process, so a
// new choice means a new process: the model asks the user (Question), saves the editor's
// place, writes the choice and asks the application to quit and start again
// (platform/process_restart.h).
#pragma once

#include <string>
#include <vector>

namespace tvn {

// A question put to the user with a confirming and a cancelling button.
struct Question {
  std::string message;
  std::string detail;
  std::string confirm;
  std::string cancel;
  // The confirming button undoes nothing it does (a deletion for good): it carries the
  // desktop's destructive style.
  bool destructive = false;
  bool operator==(const Question&) const = default;
};

}  // namespace tvn
