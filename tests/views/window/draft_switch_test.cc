// Opening another draft from the desktop search in the real window, with the real page: in
// every frame drawn meanwhile the title bar names the draft whose text the editor shows, with
// that draft's word count; the next draft's title never stands over the last one's text.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/main_window_fixture.h"
#include "../../gui/shown_frames.h"

namespace tvn {
namespace {

class DraftSwitchTest : public test::MainWindowFixture {
 protected:
  // A stored draft whose state the page reads: a title line and one paragraph.
  std::string addText(const std::string& title, const std::string& body) {
    const std::string uid = Store::newUid();
    const std::string json =
        R"({"type":"doc","html":"<p>)" + title + "</p><p>" + body + R"(</p>"})";
    model_->store->saveDoc(uid, title, Bytes(json.begin(), json.end()), 1, 1, title + "\n" + body,
                           1, std::nullopt, false);
    model_->library.reloadList();
    return uid;
  }

  std::string pageText() {
    auto text = test::wait(shown_->host->call("document.getElementById('editor').innerText", {}));
    return text && text->is_string() ? text->get<std::string>() : "";
  }

  // Waits until the title bar and the page both show the draft with this title.
  bool showing(const std::string& title) {
    return test::runUntil([&] {
      return model_->navigation.titleText() == title && pageText().starts_with(title);
    });
  }
};

TEST_F(DraftSwitchTest, ADraftOpenedFromTheDesktopSearchBringsItsTitleAndCountsWithItsText) {
  const std::string moths = addText("Moths", "They fly at night.");
  const std::string harbour = addText("Harbour notes", "Boats in the harbour at dawn, ropes and gulls.");
  model_->navigation.open(moths);
  ASSERT_TRUE(showing("Moths"));
  const int64_t mothsWords = model_->navigation.stats().words;

  test::ShownFrames shown(*window_, *model_, *shown_->host);
  // What the shell's activation of a search result does in the running program.
  model_->navigation.openFromSearch(harbour);
  ASSERT_TRUE(showing("Harbour notes"));
  const int64_t harbourWords = model_->navigation.stats().words;
  ASSERT_NE(mothsWords, harbourWords);

  // The page is read a moment after the frame, so it may be a step ahead of the title bar;
  // the title bar must never be ahead of the page.
  const auto& frames = shown.frames();
  ASSERT_FALSE(frames.empty());
  for (const auto& frame : frames) {
    const std::string& text = **frame.text;
    if (frame.title == "Harbour notes") {
      EXPECT_TRUE(text.starts_with("Harbour notes")) << "over the text: " << text;
      EXPECT_EQ(frame.words, harbourWords);
    } else {
      EXPECT_EQ(frame.title, "Moths");
      EXPECT_EQ(frame.words, mothsWords) << frame.title;
    }
  }
}

}  // namespace
}  // namespace tvn
