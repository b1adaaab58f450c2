// The application's stylesheet: every colour it names is filled in for the appearance, and
// GTK reads the whole sheet without a complaint in either appearance.
#include "views/shared/stylesheet.h"

#include <gtest/gtest.h>

#include <gtkmm/cssprovider.h>

#include <string>
#include <vector>

#include "views/shared/tokens.h"

namespace tvn {
namespace {

TEST(Stylesheet, GtkReadsTheSheetForEitherAppearance) {
  for (bool dark : {false, true}) {
    const std::string css = Stylesheet::css(dark);
    EXPECT_EQ(css.find('$'), std::string::npos) << "a colour left unnamed: " << css;
    auto provider = Gtk::CssProvider::create();
    std::vector<std::string> errors;
    provider->signal_parsing_error().connect(
        [&](const Glib::RefPtr<const Gtk::CssSection>& section, const Glib::Error& error) {
          errors.push_back(section->to_string() + ": " + error.what());
        });
    provider->load_from_data(css);
    EXPECT_TRUE(errors.empty()) << (dark ? "dark: " : "light: ") << errors.front();
  }
}

TEST(Stylesheet, ColoursFollowTheAppearanceAndKeepTheirOpacity) {
  const std::string light = Stylesheet::css(false), dark = Stylesheet::css(true);
  const struct {
    std::string rule;
    bool dark;
  } cases[] = {
      {".tvn-sidebar { background-color: " + Tok::paper2.in(false).css() + "; }", false},
      {".tvn-sidebar { background-color: " + Tok::paper2.in(true).css() + "; }", true},
      // The ink at 4 percent.
      {".tvn-side-row:hover { background-color: rgba(9.78%, 9.49%, 8.72%, 0.04); }", false},
      {".tvn-side-row:hover { background-color: rgba(89.01%, 88.21%, 86.59%, 0.04); }", true},
      // The shadows are darker on dark paper.
      {"box-shadow: 0 8px 28px rgba(0.00%, 0.00%, 0.00%, 0.18)", false},
      {"box-shadow: 0 8px 28px rgba(0.00%, 0.00%, 0.00%, 0.5)", true},
  };
  for (const auto& c : cases)
    EXPECT_NE((c.dark ? dark : light).find(c.rule), std::string::npos) << c.rule;
}

}  // namespace
}  // namespace tvn
