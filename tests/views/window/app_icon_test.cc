// The application's icon: the desktop entry names it, the icon folder `make install-desktop`
// installs holds it in full colour and symbolic form, the program carries both in the
// resources GTK's start-up adds to the icon theme, and the running program's main window
// shows it once its first frame is up.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gdkmm/display.h>
#include <gtkmm/icontheme.h>

#include "../../common/child_program.h"
#include "../../common/temp_home.h"
#include "base/app_info.h"
#include "views/window/app_icon.h"

// Xlib's macros clash with gtkmm's names, so it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

namespace tvn {
namespace {

std::string desktopEntryIcon() {
  std::ifstream entry(AppInfo::resourceDir() / "tavrin.desktop");
  std::string line;
  while (std::getline(entry, line))
    if (line.starts_with("Icon=")) return line.substr(5);
  return {};
}

// Draws the icon file the theme found at 64 points, as the shell would: a picture of that
// size, not a broken file. Files in the program's resources are read from there.
void expectDrawable(const Glib::RefPtr<Gtk::IconPaintable>& found, const std::string& icon) {
  ASSERT_TRUE(found) << icon;
  auto file = found->get_file();
  ASSERT_TRUE(file) << icon;
  GError* error = nullptr;
  GdkPixbuf* picture = nullptr;
  const std::string uri = file->get_uri();
  const std::string resource = "resource://";
  if (uri.starts_with(resource))
    picture = gdk_pixbuf_new_from_resource_at_scale(uri.substr(resource.size()).c_str(), 64, 64,
                                                    true, &error);
  else
    picture = gdk_pixbuf_new_from_file_at_size(file->get_path().c_str(), 64, 64, &error);
  ASSERT_NE(picture, nullptr) << icon << ": " << (error ? error->message : "");
  EXPECT_EQ(gdk_pixbuf_get_width(picture), 64) << icon;
  g_object_unref(picture);
  if (error) g_error_free(error);
}

TEST(AppIcon, TheDesktopEntryNamesAnIconTheInstalledFolderAndTheProgramHoldInBothForms) {
  const std::string name = desktopEntryIcon();
  ASSERT_EQ(name, "com.tavrin.mac");
  ASSERT_EQ(name, AppIcon::kName);

  // The folder the desktop's icon theme gets.
  auto installed = Gtk::IconTheme::create();
  installed->set_search_path({(AppInfo::resourceDir() / "icons").string()});
  // The program's resources, under the path GTK's start-up adds for the application.
  AppIcon::registerResource();
  auto builtIn = Gtk::IconTheme::create();
  builtIn->add_resource_path(std::string(AppIcon::kResourceBase) + "/icons");
  for (const auto& theme : {installed, builtIn}) {
    for (const std::string& icon : {name, name + "-symbolic"}) {
      EXPECT_TRUE(theme->has_icon(icon)) << icon;
      // A window's icon is drawn at the sizes the theme lists for the name.
      EXPECT_FALSE(theme->get_icon_sizes(icon).empty()) << icon;
      ASSERT_NO_FATAL_FAILURE(expectDrawable(theme->lookup_icon(icon, 64), icon));
    }
  }
}

// The largest picture in a window's _NET_WM_ICON, by its width; 0 without one.
long windowIconWidth(Display* x, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long width = 0;
  if (XGetWindowProperty(x, window, XInternAtom(x, "_NET_WM_ICON", False), 0, 1 << 20, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const auto* words = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long at = 0; at + 2 <= count; at += 2 + words[at] * words[at + 1])
      width = std::max(width, static_cast<long>(words[at]));
  }
  if (data) XFree(data);
  return width;
}

// The top-level windows of a process, by the _NET_WM_PID GTK sets on them.
std::vector<Window> windowsOf(Display* x, GPid pid) {
  std::vector<Window> found;
  Window root = DefaultRootWindow(x), parent = None, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(x, root, &root, &parent, &children, &count)) return found;
  const Atom pidAtom = XInternAtom(x, "_NET_WM_PID", False);
  for (unsigned int i = 0; i < count; ++i) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data && items == 1 &&
        *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid))
      found.push_back(children[i]);
    if (data) XFree(data);
  }
  if (children) XFree(children);
  return found;
}

TEST(AppIconProgram, TheMainWindowShowsTheIconOnceItsFirstFrameIsUp) {
  auto* display = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(display) || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
    GTEST_SKIP() << "needs X11 and a session bus (the test command provides both)";
  Display* x = gdk_x11_display_get_xdisplay(display);
  testing::TempHome home;
  const char* argv[] = {TVN_BIN_TAVRIN, nullptr};
  testing::ChildProgram app;
  ASSERT_EQ(app.start(argv), "");
  ASSERT_TRUE(app.waitFor("[tvn-timing] window.appear", std::chrono::seconds(60))) << app.output;

  // The icon is drawn for the window manager when the main loop is next idle.
  long width = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (width == 0 && std::chrono::steady_clock::now() < deadline) {
    for (Window window : windowsOf(x, app.pid)) width = std::max(width, windowIconWidth(x, window));
    if (width == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GT(width, 0) << "no window of the program has an icon";

  testing::quitApplication();
  app.waitExit(std::chrono::seconds(15));
}

}  // namespace
}  // namespace tvn
