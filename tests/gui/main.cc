// The web view tests need GTK set up once for the whole program, before any test. Listing
// the tests (as the build does) needs no display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>

#include <cstdio>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!GTEST_FLAG_GET(list_tests)) {
    if (!gtk_init_check()) {
      std::fprintf(stderr, "test_gui needs a display (run it under xvfb-run)\n");
      return 1;
    }
    Gtk::init_gtkmm_internals();
  }
  return RUN_ALL_TESTS();
}
