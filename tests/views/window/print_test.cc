// Printing the open draft from the real window with the real page, as a user does: Ctrl+P
// shows the desktop's print dialog, offering a file named after the draft in the folder the
// last print to a file went to; Return prints. In the Ink look the page comes out as dark
// text on white paper without the caret, titled after the draft, with its words as typed in
// the file's text, and the earlier print stays as it was.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtk/gtkunixprint.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtkmm/application.h>

#include "../../gui/fake_keyboard.h"
#include "../../gui/gui_support.h"
#include "../../gui/main_window_fixture.h"
#include "editor/print_job.h"
#include "model/app_model.h"
#include "model/command_table.h"
#include "views/window/app_menus.h"

namespace tvn {
namespace {

Glib::RefPtr<Gtk::Application> application() {
  return test::registeredApplication("com.tavrin.test.print");
}

struct Ran {
  bool ok = false;
  std::string out;
};

Ran run(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  char* out = nullptr;
  int status = 0;
  Ran ran;
  if (g_spawn_sync(nullptr, args.data(), nullptr,
                   static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
                   nullptr, nullptr, &out, nullptr, &status, nullptr))
    ran.ok = g_spawn_check_wait_status(status, nullptr);
  ran.out = out ? out : "";
  g_free(out);
  return ran;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string uriOf(const std::filesystem::path& path) {
  char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string out = uri ? uri : "";
  g_free(uri);
  return out;
}

GtkPrintUnixDialog* shownPrintDialog() {
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    auto* window = static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i));
    g_object_unref(window);  // the list keeps it
    if (GTK_IS_PRINT_UNIX_DIALOG(window) && gtk_widget_get_mapped(window))
      return GTK_PRINT_UNIX_DIALOG(window);
  }
  return nullptr;
}

class PrintTest : public test::MainWindowFixture {
 protected:
  bool pageIs(const std::string& expression) {
    auto value = test::wait(shown_->host->call(expression, {}));
    return value && *value == true;
  }
};

TEST_F(PrintTest, TheInkLookPrintsDarkOnWhiteUnderTheDraftsNameBesideTheEarlierPrint) {
  test::FakeKeyboard keyboard;
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  auto app = application();
  AppMenus menus(*app, *model_, CommandTable::shared(), [] {});
  app->add_window(*window_);

  Prefs ink = model_->preferences.prefs();
  ink.theme = "ink";
  model_->preferences.prefs = ink;
  ASSERT_TRUE(test::runUntil(
      [&] { return pageIs("document.documentElement.classList.contains('dark')"); }));
  ASSERT_TRUE(
      openStored("Meeting notes", "<p>Meeting notes</p><p>The first fine thing we agreed on.</p>"));

  // A print of another draft went to a file in this folder before.
  const auto folder = home_.root() / "prints";
  std::filesystem::create_directories(folder);
  const auto earlier = folder / "Export Test.pdf";
  const std::string earlierBytes = "%PDF-1.4 the earlier print\n";
  std::ofstream(earlier, std::ios::binary) << earlierBytes;
  GtkPrintSettings* last = gtk_print_settings_new();
  gtk_print_settings_set_printer(last, "Print to File");
  gtk_print_settings_set(last, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(last, GTK_PRINT_SETTINGS_OUTPUT_URI, uriOf(earlier).c_str());
  PrintJob::remember(last);
  g_object_unref(last);

  ASSERT_TRUE(keyboard.focus(*window_));
  keyboard.chord("p", {"Control_L"});
  GtkPrintUnixDialog* dialog = nullptr;
  ASSERT_TRUE(test::runUntil([&] { return (dialog = shownPrintDialog()) != nullptr; }))
      << "Ctrl+P showed no print dialog";
  const auto printed = folder / "Meeting notes.pdf";
  std::string offered;
  ASSERT_TRUE(test::runUntil([&] {
    GtkPrintSettings* now = gtk_print_unix_dialog_get_settings(dialog);
    const char* uri = gtk_print_settings_get(now, GTK_PRINT_SETTINGS_OUTPUT_URI);
    offered = uri ? uri : "";
    g_object_unref(now);
    return !offered.empty();
  })) << "the dialog offers no file";
  EXPECT_EQ(offered, uriOf(printed));

  ASSERT_TRUE(keyboard.focus(*Glib::wrap(GTK_WINDOW(dialog))));
  keyboard.tap("Return");
  // The file is whole once its reader reads it.
  ASSERT_TRUE(test::runUntil(
      [&] { return std::filesystem::exists(printed) && run({"pdfinfo", printed}).ok; }, 30000))
      << "nothing was printed to " << printed;
  EXPECT_EQ(readFile(earlier), earlierBytes) << "the earlier print was written over";

  auto info = run({"pdfinfo", printed}).out;
  auto at = info.find("Title:");
  ASSERT_NE(at, std::string::npos) << info;
  auto line = info.substr(at + 6, info.find('\n', at) - at - 6);
  EXPECT_EQ(line.substr(line.find_first_not_of(' ')), "Meeting notes") << info;
  auto text = run({"pdftotext", printed, "-"}).out;
  EXPECT_NE(text.find("The first fine thing we agreed on."), std::string::npos) << text;

  // The first page as a reader shows it: white paper, dark words, nothing blue.
  const auto picture = home_.root() / "page";
  ASSERT_TRUE(run({"pdftoppm", "-r", "96", "-png", "-f", "1", "-l", "1", "-singlefile", printed,
                   picture})
                  .ok);
  GdkPixbuf* page = gdk_pixbuf_new_from_file((picture.string() + ".png").c_str(), nullptr);
  ASSERT_NE(page, nullptr);
  const int width = gdk_pixbuf_get_width(page), height = gdk_pixbuf_get_height(page);
  const int stride = gdk_pixbuf_get_rowstride(page), channels = gdk_pixbuf_get_n_channels(page);
  const guchar* pixels = gdk_pixbuf_get_pixels(page);
  long white = 0, dark = 0, blue = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      if (p[0] > 235 && p[1] > 235 && p[2] > 235) ++white;
      if (p[0] < 110 && p[1] < 110 && p[2] < 110) ++dark;
      if (p[2] > p[0] + 60 && p[2] > 150) ++blue;
    }
  }
  g_object_unref(page);
  const long all = static_cast<long>(width) * height;
  EXPECT_GT(white, all * 95 / 100) << "the paper is not white";
  EXPECT_GT(dark, 0) << "no words were printed";
  EXPECT_EQ(blue, 0) << "the caret or a selection was printed";
}

}  // namespace
}  // namespace tvn
