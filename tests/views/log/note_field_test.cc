// The note field in a real window: its keys through the X server, tag completion, and the
// text set from outside.
#include <gtest/gtest.h>

#include <gtkmm/box.h>
#include <pangomm/cairofontmap.h>

#include "../../gui/fake_keyboard.h"
#include "../../gui/gui_support.h"
#include "views/log/log_fonts.h"
#include "views/log/note_field.h"

namespace tvn {
namespace {

class NoteFieldTest : public ::testing::Test {
 protected:
  NoteFieldTest() {
    window.set_default_size(400, 200);
    box.set_valign(Gtk::Align::START);
    field.set_valign(Gtk::Align::START);
    box.append(field);
    window.set_child(box);
    field.onSave = [this] { ++saves; };
    window.present();
    if (keyboard.usable()) keyboard.focus(window);
    field.grab_focus();
  }
  ~NoteFieldTest() override { window.destroy(); }
  // The field has been given the height it asks for at its width: what it holds is laid out.
  bool laidOut() {
    int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
    field.measure(Gtk::Orientation::VERTICAL, field.get_width(), minimum, natural, minimumBaseline,
                  naturalBaseline);
    return field.get_mapped() && field.get_height() > 0 && field.get_height() == natural;
  }
  // Lets the main loop handle what the X server delivers.
  void settle() {
    test::runUntil([] { return false; }, 150);
  }

  Gtk::Window window;
  Gtk::Box box{Gtk::Orientation::VERTICAL};
  NoteField field;
  test::FakeKeyboard keyboard;
  int saves = 0;
};

TEST_F(NoteFieldTest, ControlKeysSaveToggleAndEscape) {
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 and the XTest library";
  keyboard.type("ab");
  ASSERT_TRUE(test::runUntil([&] { return field.text() == "ab"; }, 3000)) << field.text();

  keyboard.tap("Return", true);
  ASSERT_TRUE(test::runUntil([&] { return saves == 1; }, 3000));
  keyboard.tap("KP_Enter", true);
  ASSERT_TRUE(test::runUntil([&] { return saves == 2; }, 3000));
  EXPECT_EQ(field.text(), "ab");  // saving inserts nothing

  int toggles = 0;
  field.onToggleDecision = [&] { ++toggles; };
  const std::string before = field.text();
  keyboard.tap("d", true);
  ASSERT_TRUE(test::runUntil([&] { return toggles == 1; }, 3000));
  EXPECT_EQ(field.text(), before);

  int escapes = 0;
  field.onEscape = [&] { ++escapes; };
  keyboard.tap("Escape");
  ASSERT_TRUE(test::runUntil([&] { return escapes == 1; }, 3000));

  // Plain Return is a line break.
  keyboard.tap("Return");
  ASSERT_TRUE(test::runUntil([&] { return field.text().find('\n') != std::string::npos; }, 3000));
  EXPECT_EQ(saves, 2);
}

TEST_F(NoteFieldTest, CompletesTagsFromTheFirstTypedCharacter) {
  field.setTagLabels({"Idea", "important", "Work"});
  auto buffer = field.get_buffer();
  buffer->insert_at_cursor("note #");
  EXPECT_TRUE(field.offered().empty());  // a "#" alone opens nothing
  buffer->insert_at_cursor("I");
  EXPECT_EQ(field.offered(), (std::vector<std::string>{"Idea", "important"}));
  buffer->insert_at_cursor("d");
  EXPECT_EQ(field.offered(), std::vector<std::string>{"Idea"});
  field.complete("Idea");
  EXPECT_EQ(field.text(), "note #Idea");
  EXPECT_TRUE(field.offered().empty());  // choosing does not open the list again

  // A space between the "#" and the caret ends the tag.
  buffer->insert_at_cursor(" w");
  EXPECT_TRUE(field.offered().empty());
  buffer->insert_at_cursor(" x#w");
  EXPECT_EQ(field.offered(), std::vector<std::string>{"Work"});
  buffer->insert_at_cursor(" ");
  EXPECT_TRUE(field.offered().empty());
}

TEST_F(NoteFieldTest, TextFromOutsideReplacesOnlyWhenDifferent) {
  int changes = 0;
  field.textChanged().connect([&] { ++changes; });
  field.setText("line one\nline two");
  EXPECT_EQ(changes, 1);
  auto buffer = field.get_buffer();
  buffer->place_cursor(buffer->get_iter_at_offset(3));
  field.setText("line one\nline two");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(buffer->get_iter_at_mark(buffer->get_insert()).get_offset(), 3);

  // Emptied after a save: back to one line high.
  ASSERT_TRUE(test::runUntil([&] { return laidOut(); })) << "the two lines are laid out";
  const int twoLines = field.get_height();
  field.setText("");
  test::runUntil([&] { return field.get_height() < twoLines; }, 3000);
  EXPECT_LT(field.get_height(), twoLines);
}

// The log's faces arrive after the field was made and laid out (the composer is made as the
// log opens, the faces load off the main thread): from then on the typed text is set in the
// log's face, as the placeholder and the notes are, not in the desktop's.
TEST_F(NoteFieldTest, TypedTextTakesTheLogsFacesWhenTheyArrive) {
  LogFonts& fonts = LogFonts::shared();
  fonts.load();
  ASSERT_TRUE(test::runUntil([&] { return fonts.finished(); }, 60000));
  if (!fonts.body() || !fonts.fontMap()) GTEST_SKIP() << "the log's font files are not there";
  // The field as it stands before the faces: on the desktop's fonts, its text laid out.
  field.set_font_map(Pango::CairoFontMap::get_default());
  const std::string text = "Harbour piece: the night shift, recorded";
  field.setText(text);
  settle();
  auto width = [&] {
    auto buffer = field.get_buffer();
    Gdk::Rectangle start, end;
    field.get_iter_location(buffer->begin(), start);
    field.get_iter_location(buffer->end(), end);
    return end.get_x() - start.get_x();
  };
  ASSERT_GT(width(), 0);

  fonts.changed().emit();
  settle();
  auto layout = field.create_pango_layout(text);
  layout->set_font_description(fonts.face());
  int wanted = 0, height = 0;
  layout->get_pixel_size(wanted, height);
  EXPECT_NEAR(width(), wanted, 2) << "the typed text is set in the log's face";
}

}  // namespace
}  // namespace tvn
