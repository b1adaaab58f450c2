// Which addresses the editor's web view may load itself, which leave for the desktop's
// handler, and which are refused. The page is ours; everything else is someone else's.
#pragma once

#include <string_view>

namespace tvn {

enum class NavigationVerdict { allow, openOutside, cancel };

// `userStarted`: the user clicked or otherwise asked for this navigation; a page script
// navigating by itself never opens anything outside.
NavigationVerdict navigationVerdict(std::string_view uri, bool userStarted);

}  // namespace tvn
