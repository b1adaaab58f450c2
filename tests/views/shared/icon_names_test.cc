// Every icon the views and the model's menus ask for by name is drawn from the icon theme the
// application runs with: the display's theme, with the application's own icons added under
// the path GTK's start-up adds for it. A name the theme lacks shows the broken-image picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include <gdkmm/display.h>
#include <gtkmm/icontheme.h>

#include "views/window/app_icon.h"

namespace tvn {
namespace {

namespace fs = std::filesystem;

// Each icon name written in the sources of the model and the views, with a file that asks
// for it: symbolic names, and the application's own icon.
std::map<std::string, std::string> namesAskedFor() {
  std::map<std::string, std::string> names{{AppIcon::kName, "views/window/app_icon.h"}};
  const std::regex symbolic(R"re("([A-Za-z0-9._-]+-symbolic)")re");
  const fs::path app = fs::path(TVN_SOURCE_DIR) / "app";
  for (const char* room : {"model", "views", "log"}) {
    for (const auto& entry : fs::recursive_directory_iterator(app / room)) {
      const auto ext = entry.path().extension();
      if (ext != ".cc" && ext != ".h") continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string source = text.str();
      for (std::sregex_iterator at(source.begin(), source.end(), symbolic), end; at != end; ++at)
        names.try_emplace((*at)[1].str(), fs::relative(entry.path(), app).string());
    }
  }
  return names;
}

TEST(IconNames, EveryIconTheViewsAskForIsInTheThemeTheApplicationRunsWith) {
  auto theme = Gtk::IconTheme::get_for_display(Gdk::Display::get_default());
  ASSERT_TRUE(theme);
  AppIcon::registerResource();
  theme->add_resource_path(std::string(AppIcon::kResourceBase) + "/icons");
  const auto names = namesAskedFor();
  ASSERT_GT(names.size(), 20u) << "the sources were not found under " << TVN_SOURCE_DIR;
  for (const auto& [name, file] : names)
    EXPECT_TRUE(theme->has_icon(name)) << name << " (asked for in " << file << ")";
}

}  // namespace
}  // namespace tvn
