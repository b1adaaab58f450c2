// The application's icon: the desktop entry names it, the icon folder the application adds
// to the theme at start holds it in full colour and symbolic form, and both files are
// pictures the desktop can draw.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <gdkmm/display.h>
#include <gtkmm/icontheme.h>

#include "base/app_info.h"

namespace tvn {
namespace {

std::string desktopEntryIcon() {
  std::ifstream entry(AppInfo::resourceDir() / "tavrin.desktop");
  std::string line;
  while (std::getline(entry, line))
    if (line.starts_with("Icon=")) return line.substr(5);
  return {};
}

TEST(AppIcon, TheDesktopEntryNamesAnIconTheResourceFolderHoldsInBothForms) {
  const std::string name = desktopEntryIcon();
  ASSERT_EQ(name, "com.tavrin.mac");

  auto theme = Gtk::IconTheme::create();
  theme->set_search_path({(AppInfo::resourceDir() / "icons").string()});
  for (const std::string& icon : {name, name + "-symbolic"}) {
    EXPECT_TRUE(theme->has_icon(icon)) << icon;
    auto found = theme->lookup_icon(icon, 64);
    ASSERT_TRUE(found) << icon;
    auto file = found->get_file();
    ASSERT_TRUE(file) << icon;
    // Drawn as the shell would draw it: a picture of the asked size, not a broken file.
    GError* error = nullptr;
    GdkPixbuf* picture = gdk_pixbuf_new_from_file_at_size(file->get_path().c_str(), 64, 64, &error);
    ASSERT_NE(picture, nullptr) << icon << ": " << (error ? error->message : "");
    EXPECT_EQ(gdk_pixbuf_get_width(picture), 64) << icon;
    g_object_unref(picture);
  }
}

}  // namespace
}  // namespace tvn
