// The log's faces: loaded from the font files off the main thread and resolved by Pango to
// the files' families in the fallback order; without usable files, the stand-in serif.
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <filesystem>
#include <fstream>

#include "../../common/temp_home.h"
#include "../../gui/gui_support.h"
#include "views/log/log_fonts.h"

namespace tvn {
namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(TVN_SOURCE_DIR) / "resources" / "editor" / "assets";

// The family Pango picks for one character of text set in `face`.
std::string familyFor(const LogFonts& fonts, const Pango::FontDescription& face,
                      const char* character) {
  PangoFontMap* map = fonts.fontMap()->gobj();
  PangoContext* context = pango_font_map_create_context(map);
  PangoFontset* set =
      pango_font_map_load_fontset(map, context, face.gobj(), pango_language_from_string("en"));
  std::string family;
  if (set) {
    PangoFont* font = pango_fontset_get_font(set, g_utf8_get_char(character));
    PangoFontDescription* described = pango_font_describe(font);
    family = pango_font_description_get_family(described);
    pango_font_description_free(described);
    g_object_unref(font);
    g_object_unref(set);
  }
  g_object_unref(context);
  return family;
}

void load(LogFonts& fonts) {
  fonts.load();
  ASSERT_TRUE(test::runUntil([&] { return fonts.finished(); }, 30000));
}

TEST(LogFonts, TheFilesGiveTheLatinFaceFallingBackToTheChineseOne) {
  // A few of the packaged files, so the load stays quick.
  testing::TempHome home;
  for (const char* name :
       {"literata-latin-wght-normal.woff2", "literata-latin-ext-wght-normal.woff2",
        "noto-serif-sc-latin-wght-normal.woff2", "noto-serif-sc-119-wght-normal.woff2"}) {
    if (!fs::exists(kAssets / name)) GTEST_SKIP() << "the font packages were not fetched";
    fs::copy_file(kAssets / name, home.root() / name);
    // The same version as the packaged file, so its unpacked form is found again.
    fs::last_write_time(home.root() / name, fs::last_write_time(kAssets / name));
  }
  // Not one of the three families: never loaded.
  fs::copy_file(kAssets / "literata-latin-ext-wght-normal.woff2",
                home.root() / "other-wght-normal.woff2");

  LogFonts fonts(home.root());
  int changes = 0;
  fonts.changed().connect([&] { ++changes; });
  EXPECT_EQ(fonts.face().to_string(), LogFonts::fallback().to_string());
  load(fonts);
  fonts.load();  // once only
  ASSERT_TRUE(fonts.body() && fonts.cjk() && fonts.fontMap());
  EXPECT_EQ(changes, 1);
  const std::string body = fonts.body()->get_family().raw();
  const std::string cjk = fonts.cjk()->get_family().raw();
  EXPECT_TRUE(body.starts_with("Literata,")) << body;
  EXPECT_TRUE(body.ends_with("," + cjk)) << body << " / " << cjk;
  EXPECT_TRUE(cjk.starts_with("Noto Serif SC")) << cjk;
  EXPECT_EQ(fonts.body()->get_size(), 17 * PANGO_SCALE);
  EXPECT_TRUE(fonts.body()->get_size_is_absolute());

  EXPECT_EQ(familyFor(fonts, *fonts.body(), "a"), "Literata");
  EXPECT_EQ(familyFor(fonts, *fonts.body(), "\u0141"), "Literata");  // from the extended subset
  EXPECT_TRUE(familyFor(fonts, *fonts.body(), "\u201c").starts_with("Literata"));
  EXPECT_TRUE(familyFor(fonts, *fonts.cjk(), "A").starts_with("Noto Serif SC"));

  // Styling a buffer: the face everywhere, the Chinese face on the marks of Chinese text.
  auto buffer = Gtk::TextBuffer::create();
  buffer->set_text("\u6211\u201cx\u201d");
  fonts.style(buffer);
  auto cjkTag = buffer->get_tag_table()->lookup("tvn-log-cjk");
  ASSERT_TRUE(cjkTag);
  EXPECT_TRUE(buffer->get_iter_at_offset(1).has_tag(cjkTag));
  EXPECT_FALSE(buffer->get_iter_at_offset(2).has_tag(cjkTag));
  EXPECT_TRUE(buffer->get_iter_at_offset(3).has_tag(cjkTag));
}

TEST(LogFonts, WithoutUsableFilesTheStandInServes) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files;  // name, contents
  };
  const std::vector<Case> cases = {
      {"no folder", {}},
      {"no Chinese face", {{"literata-latin-wght-normal.woff2", "not a font"}}},
      {"malformed files",
       {{"literata-latin-wght-normal.woff2", "not a font"},
        {"noto-serif-sc-1-wght-normal.woff2", "nor this"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempHome home;
    fs::path folder = home.root() / "assets";
    if (!c.files.empty()) fs::create_directories(folder);
    for (auto [name, contents] : c.files) std::ofstream(folder / name) << contents;
    LogFonts fonts(folder);
    load(fonts);
    EXPECT_FALSE(fonts.body());
    EXPECT_FALSE(fonts.cjk());
    EXPECT_FALSE(fonts.fontMap());
    EXPECT_EQ(fonts.face().to_string(), LogFonts::fallback().to_string());
    auto buffer = Gtk::TextBuffer::create();
    fonts.style(buffer);  // empty: nothing to set, and no failure
    buffer->set_text("\u6211\u201cx\u201d");
    fonts.style(buffer);
    auto cjkTag = buffer->get_tag_table()->lookup("tvn-log-cjk");
    EXPECT_FALSE(cjkTag && buffer->get_iter_at_offset(1).has_tag(cjkTag));
    auto context = Glib::wrap(pango_font_map_create_context(pango_cairo_font_map_get_default()));
    EXPECT_GT(fonts.lineHeight(context), 17);
  }
}

}  // namespace
}  // namespace tvn
