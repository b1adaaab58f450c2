// Starting this program again in place of itself. The start again happens only at the very
// end of a quit, by replacing this process's image, so the new process never meets the old
// one's hot key, bus name or unsaved page.
#pragma once

#include <string>
#include <vector>

namespace tvn {

// The arguments this process was started with (from /proc/self/cmdline); empty when they
// cannot be read.
std::vector<std::string> launchArguments();

// The arguments to start again with: the same, less "--login", because a program started
// again on the user's request is not a login start and must show its window.
std::vector<std::string> relaunchArguments(std::vector<std::string> launched);

// Replaces this process's image with program, given arguments (the first is the name it is
// started under). Every descriptor past standard error is closed in the new image, so
// nothing held here (the display connection with its key grab, the bus, the database)
// lives on in it, and no signal is left blocked. Returns only when that failed.
void replaceProcess(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace tvn
