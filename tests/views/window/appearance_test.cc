#include "platform/gtk/appearance.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace tvn {
namespace {

// Every change of the dark preference makes GTK load its whole theme again, so the count of
// changes is the count of reloads.
class AppearanceTest : public testing::Test {
 protected:
  void SetUp() override {
    settings_ = gtk_settings_get_default();
    ASSERT_NE(settings_, nullptr);
    gtk_settings_reset_property(settings_, "gtk-application-prefer-dark-theme");
    handler_ = g_signal_connect(settings_, "notify::gtk-application-prefer-dark-theme",
                                G_CALLBACK(+[](GObject*, GParamSpec*, int* count) { ++*count; }),
                                &changes_);
  }
  void TearDown() override {
    g_signal_handler_disconnect(settings_, handler_);
    gtk_settings_reset_property(settings_, "gtk-application-prefer-dark-theme");
  }

  bool dark() const {
    gboolean value = FALSE;
    g_object_get(settings_, "gtk-application-prefer-dark-theme", &value, nullptr);
    return value;
  }

  GtkSettings* settings_ = nullptr;
  gulong handler_ = 0;
  int changes_ = 0;
};

TEST_F(AppearanceTest, ChangesThePreferenceOnlyWhenItDiffers) {
  struct Step {
    const char* appearance;
    bool dark;
    int changes;  // in total, after this step
  };
  // Starts from the desktop's value, which is light here.
  ASSERT_FALSE(dark());
  const Step steps[] = {
      {"light", false, 0},  // what it already is: the theme is not loaded again
      {"dark", true, 1},   {"dark", true, 1},    {"light", false, 2},
      {"light", false, 2}, {"system", false, 3},
  };
  for (const auto& step : steps) {
    Appearance::apply(step.appearance);
    EXPECT_EQ(dark(), step.dark) << step.appearance;
    EXPECT_EQ(changes_, step.changes) << step.appearance;
  }
}

}  // namespace
}  // namespace tvn
