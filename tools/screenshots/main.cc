// Pictures of the main window for looking at, not a test: starts the real application in
// this process with a private data folder filled from a small fixture library, waits until
// the editor page has loaded, then shows each scene of scenes.cc in the light and the dark
// theme and writes the whole window as <folder>/<scene>-<light|dark>.png. Scene names after
// the folder take only those scenes.
// Run it under a display (make screenshots uses a virtual one and a private session bus).
#include <gtk/gtk.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glibmm/main.h>

#include "../../tests/common/temp_home.h"
#include "base/diag.h"
#include "base/task.h"
#include "editor/engine_entry.h"
#include "fixture_library.h"
#include "model/app_model.h"
#include "platform/defaults.h"
#include "scenes.h"
#include "views/window/main_window.h"
#include "views/window/tavrin_app.h"

namespace tvn::shots {
namespace {

namespace fs = std::filesystem;

// A window that stayed the same for this many painted frames in a row has settled: the web
// view's content, animations and theme changes have all reached the screen.
constexpr int kStillFrames = 6;
// A window that keeps changing (a blinking caret caught at the wrong moment, a spinner) is
// taken as it is after this many frames.
constexpr int kMostFrames = 240;
// How long the application may take to show the editor page at all.
constexpr unsigned kStartLimitSeconds = 90;

// Resumes after the window's next painted frame, asking for one.
AwaitCallback<bool> nextFrame(Gtk::Widget& widget) {
  return awaitCallback<bool>([&widget](std::function<void(bool)> done) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
    struct Wait {
      std::function<void(bool)> done;
      gulong handler = 0;
      GdkFrameClock* clock = nullptr;
    };
    auto* wait = new Wait{std::move(done), 0, clock};
    wait->handler = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, Wait* w) {
                                       g_signal_handler_disconnect(w->clock, w->handler);
                                       auto finish = std::move(w->done);
                                       delete w;
                                       finish(true);
                                     }),
                                     wait);
    widget.queue_draw();
  });
}

// Resumes once the observed flag is true.
AwaitCallback<bool> untilTrue(Observed<bool>& flag) {
  return awaitCallback<bool>([&flag](std::function<void(bool)> done) {
    if (flag()) return done(true);
    auto connection = std::make_shared<sigc::connection>();
    *connection = flag.changed().connect([&flag, connection, done] {
      if (!flag()) return;
      connection->disconnect();
      done(true);
    });
  });
}

// The shown popovers under a widget: each is a surface of its own, drawn over the window.
void shownPopovers(GtkWidget* widget, std::vector<GtkWidget*>& found) {
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_POPOVER(child) && gtk_widget_get_mapped(child)) found.push_back(child);
    shownPopovers(child, found);
  }
}

// Draws a popover where it stands over the window, in the window's own coordinates.
void drawPopover(GtkSnapshot* snapshot, GtkWidget* window, GtkWidget* popover) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(popover));
  if (!surface || !GDK_IS_POPUP(surface)) return;
  double windowX = 0, windowY = 0, popoverX = 0, popoverY = 0;
  gtk_native_get_surface_transform(GTK_NATIVE(window), &windowX, &windowY);
  gtk_native_get_surface_transform(GTK_NATIVE(popover), &popoverX, &popoverY);
  graphene_point_t at =
      GRAPHENE_POINT_INIT(float(gdk_popup_get_position_x(GDK_POPUP(surface)) + popoverX - windowX),
                          float(gdk_popup_get_position_y(GDK_POPUP(surface)) + popoverY - windowY));
  GdkPaintable* paintable = gtk_widget_paintable_new(popover);
  gtk_snapshot_save(snapshot);
  gtk_snapshot_translate(snapshot, &at);
  gdk_paintable_snapshot(paintable, snapshot, gtk_widget_get_width(popover),
                         gtk_widget_get_height(popover));
  gtk_snapshot_restore(snapshot);
  g_object_unref(paintable);
}

// The whole window as the compositor would get it, header bar and open popovers included,
// drawn by the window's own renderer.
GdkTexture* render(Gtk::Window& window) {
  GtkWidget* widget = GTK_WIDGET(window.gobj());
  GdkPaintable* paintable = gtk_widget_paintable_new(widget);
  GtkSnapshot* snapshot = gtk_snapshot_new();
  const int width = gtk_widget_get_width(widget), height = gtk_widget_get_height(widget);
  graphene_rect_t frame = GRAPHENE_RECT_INIT(0, 0, float(width), float(height));
  gtk_snapshot_push_clip(snapshot, &frame);
  gdk_paintable_snapshot(paintable, snapshot, width, height);
  std::vector<GtkWidget*> popovers;
  shownPopovers(widget, popovers);
  for (GtkWidget* popover : popovers) drawPopover(snapshot, widget, popover);
  gtk_snapshot_pop(snapshot);
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  g_object_unref(paintable);
  if (!node) return nullptr;
  GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(widget));
  GdkTexture* texture = gsk_renderer_render_texture(renderer, node, nullptr);
  gsk_render_node_unref(node);
  return texture;
}

std::vector<guchar> pixelsOf(GdkTexture* texture) {
  if (!texture) return {};
  int width = gdk_texture_get_width(texture), height = gdk_texture_get_height(texture);
  std::vector<guchar> pixels(static_cast<size_t>(width) * height * 4);
  gdk_texture_download(texture, pixels.data(), static_cast<gsize>(width) * 4);
  return pixels;
}

// Waits until what the window shows stops changing, and returns that picture.
Task<GdkTexture*> settled(Gtk::Window& window) {
  co_await nextFrame(window);
  co_await nextFrame(window);
  GdkTexture* last = nullptr;
  std::vector<guchar> lastPixels;
  int still = 0;
  for (int frame = 0; frame < kMostFrames && still < kStillFrames; ++frame) {
    co_await nextFrame(window);
    GdkTexture* texture = render(window);
    auto pixels = pixelsOf(texture);
    still = (!pixels.empty() && pixels == lastPixels) ? still + 1 : 0;
    if (last) g_object_unref(last);
    last = texture;
    lastPixels = std::move(pixels);
  }
  co_return last;
}

void setTheme(AppModel& model, const std::string& theme) {
  Prefs prefs = model.preferences.prefs();
  prefs.theme = theme;
  model.preferences.prefs = prefs;
}

struct Shooter {
  fs::path folder;
  std::vector<std::string> only;  // the scenes to take; all when empty
  bool begun = false;             // the editor page showed
  int written = 0;
  bool failed = false;

  Task<void> run(TavrinApp& app, Gtk::Window& window) {
    AppModel& model = AppModel::shared();
    co_await untilTrue(model.navigation.editorShown);
    begun = true;
    if (!window.get_mapped()) {
      co_await awaitCallback<bool>([&window](std::function<void(bool)> done) {
        auto connection = std::make_shared<sigc::connection>();
        *connection = window.signal_map().connect([connection, done] {
          connection->disconnect();
          done(true);
        });
      });
    }
    const std::pair<const char*, const char*> themes[] = {{"white", "light"}, {"ink", "dark"}};
    // Each scene in both themes in a row, both from the same state, so that the two pictures
    // differ in their colours alone: what a scene leaves behind (notes written, an account
    // signed in) reaches both pictures of every later scene alike.
    for (const Scene& scene : scenes()) {
      if (!only.empty() && std::find(only.begin(), only.end(), scene.name) == only.end()) continue;
      for (const auto& [theme, suffix] : themes) {
        setTheme(model, theme);
        resetScene(model, window);
        if (GdkTexture* calm = co_await settled(window)) g_object_unref(calm);
        if (!scene.enter(model, window)) continue;
        Gtk::Window* shown = scene.target ? scene.target(window) : &window;
        if (!shown) {
          diag("screenshots: " + scene.name + " has no window to take; scene skipped");
          continue;
        }
        GdkTexture* picture = co_await settled(*shown);
        save(picture, scene.name + "-" + suffix + ".png");
        if (picture) g_object_unref(picture);
      }
    }
    resetScene(model, window);
    app.requestQuit();
  }

  void save(GdkTexture* picture, const std::string& name) {
    fs::path file = folder / name;
    if (!picture || !gdk_texture_save_to_png(picture, file.c_str())) {
      diag("screenshots: cannot write " + file.string());
      failed = true;
      return;
    }
    ++written;
    std::printf("%s\n", file.c_str());
    std::fflush(stdout);
  }
};

}  // namespace
}  // namespace tvn::shots

int main(int argc, char* argv[]) {
  using namespace tvn;
  namespace fs = std::filesystem;
  shots::Shooter shooter;
  shooter.folder = fs::absolute(argc > 1 ? argv[1] : "screenshots");
  // Scene names after the folder take only those scenes.
  for (int i = 2; i < argc; ++i) shooter.only.emplace_back(argv[i]);
  fs::create_directories(shooter.folder);

  // Configuration, data and cache folders of this run only, removed at the end.
  testing::TempHome home;
  setenv("XDG_CACHE_HOME", (home.root() / "cache").c_str(), 1);
  Defaults::makeDataDir();
  std::string open = shots::fillFixtureLibrary(Defaults::dataDir() / "drafts.sqlite");
  Defaults::setString("lastUid", open);
  Defaults::flush();

  WebEngine::use(tvn_web_engine());
  auto app = TavrinApp::create();
  bool started = false;
  app->signal_window_added().connect([&](Gtk::Window* window) {
    auto* main = dynamic_cast<MainWindow*>(window);
    if (!main || started) return;
    started = true;
    // A caret that does not blink lets a scene with a text field or the editor settle in a
    // few frames, and shows it the same in every run.
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, nullptr);
    shooter.run(*app, *main).detach();
  });
  // A page that never loads would leave the program waiting for ever.
  Glib::signal_timeout().connect_seconds_once(
      [&] {
        if (shooter.begun) return;
        diag("screenshots: the editor page did not load in time");
        shooter.failed = true;
        app->requestQuit();
      },
      shots::kStartLimitSeconds);

  // The application sees no arguments of its own: the folder is this program's.
  char* appArgs[] = {argv[0], nullptr};
  int status = app->run(1, appArgs);
  std::printf("%d screenshots in %s\n", shooter.written, shooter.folder.c_str());
  return shooter.failed ? 1 : status;
}
