// One item of the menu that files a draft in a folder, as plain data: the view builds a GTK
// menu from the list, the model decides what each item says and does.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tvn {

struct FolderMenuItem {
  enum class Kind { action, separator };

  Kind kind = Kind::action;
  std::string title;
  std::optional<std::string> icon;  // a freedesktop icon name
  bool enabled = true;
  bool checked = false;       // the draft's current folder
  std::function<void()> run;  // empty for separators and disabled items
};

}  // namespace tvn
