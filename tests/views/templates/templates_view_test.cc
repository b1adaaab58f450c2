// The templates page in the real main window, with the real model, web view and stand-in
// editor page: the catalogue's groups and cards, the lead following the sign-in, a card
// that only asks for an account while signed out, a card that starts a new draft which
// the editor shows, its form fills in and the store keeps, and the switch to that draft as
// the window shows it: title, counts and text together, the form beside the text, and the
// keys typed at once in the form's first text field.
#include <gtest/gtest.h>

#include "../../common/stand_in_service.h"
#include "../../common/temp_home.h"
#include "account/account.h"
#include "../../gui/fake_keyboard.h"
#include "../../gui/gui_support.h"
#include "model/l10n.h"
#include "platform/keyring_fake.h"
#include "../../gui/shown_frames.h"
#include "../../gui/shown_main_window.h"
#include "views/templates/starter_card.h"
#include "views/templates/templates_view.h"

namespace tvn {
namespace {

class TemplatesViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L10n::use("en");
    Account::useKeyring(std::make_shared<FakeKeyring>());
    shown_ = std::make_unique<test::ShownMainWindow>();
    model_ = shown_->model.get();
    host_ = shown_->host;
    window_ = shown_->window.get();
    window_->set_default_size(1200, 800);
    ASSERT_TRUE(shown_->present());
  }

  void TearDown() override {
    shown_.reset();
    Account::useKeyring(std::make_shared<FakeKeyring>());
    L10n::reset();
  }

  TemplatesView& page() {
    model_->navigation.route = Route::templates;
    auto* shown = dynamic_cast<TemplatesView*>(window_->view().detail().page());
    EXPECT_NE(shown, nullptr) << "the templates route shows another page";
    return *shown;
  }

  // A click on the card as the user makes it, or its activation without an X server's
  // test extension.
  void choose(StarterCard& card) {
    test::FakeKeyboard pointer;
    if (pointer.usable() && pointer.focus(*window_)) {
      ASSERT_TRUE(test::runUntil([&] { return card.get_mapped() && card.get_width() > 0; }));
      pointer.click(card);
    } else {
      card.activate();
    }
  }

  // What the editor page shows as its text, and the draft it has open.
  std::string pageText() {
    auto text = test::wait(host_->call("document.getElementById('editor').innerText", {}));
    return text && text->is_string() ? text->get<std::string>() : "";
  }

  testing::TempHome home_;
  std::unique_ptr<test::ShownMainWindow> shown_;
  AppModel* model_ = nullptr;
  EditorHost* host_ = nullptr;
  MainWindow* window_ = nullptr;
};

TEST_F(TemplatesViewTest, ThePageShowsTheCatalogueAndItsLeadFollowsTheSignIn) {
  testing::StandInService service;
  const auto& groups = StarterCatalogue::groups();
  ASSERT_GE(groups.size(), 3u) << "the shipped catalogue did not load";
  TemplatesView& shown = page();

  std::vector<std::string> headings, titles;
  for (auto* heading : shown.headings()) headings.push_back(heading->get_text().raw());
  for (auto* card : shown.cards()) titles.push_back(card->title().get_text().raw());
  std::vector<std::string> wantHeadings, wantTitles;
  for (const auto& group : groups) {
    wantHeadings.push_back(t("starter.group." + group.key));
    for (const auto& starter : group.items)
      wantTitles.push_back(t("tpl." + starter.slug + ".title"));
  }
  EXPECT_EQ(headings, wantHeadings);
  EXPECT_EQ(titles, wantTitles);
  EXPECT_EQ(shown.cards().front()->about().get_text().raw(),
            t("tpl." + groups.front().items.front().slug + ".about"));

  EXPECT_EQ(shown.lead().get_text().raw(), t("mac.templates.signin"));
  shown_->signIn(service);
  EXPECT_EQ(shown.lead().get_text().raw(), t("starter.page_lead"));
  model_->sync.account = std::nullopt;
  EXPECT_EQ(shown.lead().get_text().raw(), t("mac.templates.signin"));
}

TEST_F(TemplatesViewTest, CardsLineUpInColumnsWithinTheirBounds) {
  TemplatesView& shown = page();
  ASSERT_TRUE(test::runUntil([&] { return shown.cards().front()->get_width() > 0; }));
  // Each card's box as drawn (its padding included), in the page's coordinates.
  auto box = [&](StarterCard& card) {
    graphene_rect_t r;
    EXPECT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(card.gobj()), GTK_WIDGET(shown.gobj()), &r));
    return r;
  };
  auto& cards = shown.cards();
  // The writing group's cards stand side by side at the window's width, 12 apart, equally
  // wide and equally high even where one description is shorter than another.
  const graphene_rect_t first = box(*cards[0]), second = box(*cards[1]);
  EXPECT_EQ(second.origin.y, first.origin.y);
  EXPECT_NEAR(second.origin.x, first.origin.x + first.size.width + 12, 1);
  EXPECT_NEAR(first.size.width, second.size.width, 1);
  EXPECT_EQ(first.size.height, second.size.height);
  EXPECT_EQ(first.origin.x, 28) << "the column's margin";
  for (StarterCard* card : cards) {
    EXPECT_GE(box(*card).size.width, 230) << card->starter().slug;
    EXPECT_LE(box(*card).size.width, 340) << card->starter().slug;
  }
}

TEST_F(TemplatesViewTest, SignedOutACardOnlyAsksForAnAccount) {
  const std::string before = model_->navigation.currentUid();
  TemplatesView& shown = page();
  choose(*shown.cards().front());
  ASSERT_TRUE(test::runUntil([&] { return model_->notice().has_value(); }));
  EXPECT_EQ(*model_->notice(), t("mac.templates.signin"));
  EXPECT_EQ(model_->navigation.route(), Route::templates);
  EXPECT_EQ(model_->navigation.currentUid(), before);
  EXPECT_TRUE(model_->store->list().empty());
}

TEST_F(TemplatesViewTest, ACardStartsANewDraftThatTheEditorShowsAndTheStoreKeeps) {
  testing::StandInService service;
  shown_->signIn(service);
  // A stored draft is open: the template must not write over it.
  const std::string stored = Store::newUid();
  model_->store->saveDoc(stored, "Moths", Bytes{1}, 1, 1, "Moths", 1, std::nullopt, false);
  model_->library.reloadList();
  model_->navigation.open(stored);

  TemplatesView& shown = page();
  StarterCard* card = shown.cards().front();
  const Starter starter = card->starter();
  const std::string title = t("tpl." + starter.slug + ".title");
  choose(*card);

  // The editor shows at once; the new draft follows once the stored one is written out.
  ASSERT_TRUE(test::runUntil([&] {
    return model_->navigation.route() == Route::doc && model_->navigation.currentUid() != stored;
  }));
  const std::string fresh = model_->navigation.currentUid();
  EXPECT_TRUE(Store::isUid(fresh));
  // The page fills the new draft and saves it: the store holds it under the template's title.
  ASSERT_TRUE(test::runUntil([&] {
    auto row = model_->store->record(fresh);
    return row && model_->library.docRow(fresh) && model_->library.docRow(fresh)->title == title;
  })) << "the new draft was never stored";
  auto open = test::wait(host_->call("window.tvnMac.flush()", {}));
  ASSERT_TRUE(open && open->is_object());
  EXPECT_EQ((*open)["uid"], fresh) << "the editor shows another draft";
  const std::string text = pageText();
  EXPECT_EQ(text.rfind(title, 0), 0u) << text;
  for (const auto& field : starter.fields)
    EXPECT_NE(text.find(t("tpl." + starter.slug + "." + field.key)), std::string::npos)
        << field.key << " in " << text;

  // The page's form for the template: it fills in the draft with what it is given.
  const std::string value = "Moths at night";
  auto written =
      test::wait(host_->call("(() => { const form = document.querySelector('#panel form');"
                             "  if (!form) return 'no form';"
                             "  for (const el of form.elements)"
                             "    if (el.name && el.tagName !== 'SELECT') el.value = value;"
                             "  form.dispatchEvent(new Event('input'));"
                             "  form.requestSubmit();"
                             "  return document.getElementById('panel').hidden; })()",
                             {{"value", value}}));
  EXPECT_EQ(written, Json(true)) << "the form did not write the draft";
  ASSERT_TRUE(test::runUntil([&] {
    const DocRow* row = model_->library.docRow(fresh);
    return row && row->excerpt.find(value) != std::string::npos;
  })) << "the filled-in draft was never stored";
  EXPECT_NE(pageText().find(value), std::string::npos);

  // The stored draft it replaced in the editor is as it was.
  ASSERT_NE(model_->library.docRow(stored), nullptr);
  EXPECT_EQ(model_->library.docRow(stored)->title, "Moths");
}

TEST_F(TemplatesViewTest, AChosenTemplateComesWholeWithItsFormBesideTheTextAndTheKeysTyped) {
  test::FakeKeyboard keyboard;
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  testing::StandInService service;
  shown_->signIn(service);
  // A stored draft with its text is open when the template is chosen.
  const std::string stored = Store::newUid();
  const std::string state = R"({"type":"doc","html":"<p>Moths</p><p>They fly at night.</p>"})";
  model_->store->saveDoc(stored, "Moths", Bytes(state.begin(), state.end()), 1, 1,
                         "Moths\nThey fly at night.", 5, std::nullopt, false);
  model_->library.reloadList();
  model_->navigation.open(stored);
  ASSERT_TRUE(test::runUntil([&] {
    return model_->navigation.titleText() == "Moths" && pageText().starts_with("Moths");
  }));
  const int64_t mothsWords = model_->navigation.stats().words;

  // The journal's form opens on a drop-down, with a text field after it.
  StarterCard* card = nullptr;
  for (StarterCard* each : page().cards())
    if (each->starter().slug == "journal") card = each;
  ASSERT_NE(card, nullptr);
  ASSERT_EQ(card->starter().fields.front().type, "select");
  ASSERT_TRUE(test::runUntil([&] { return card->get_mapped() && card->get_width() > 0; }));
  ASSERT_TRUE(keyboard.focus(*window_));
  {
    test::ShownFrames shown(*window_, *model_, *host_);
    keyboard.click(*card);
    keyboard.type("dear diary");
    const char* typed =
        "(() => { const field = document.querySelector('#panel textarea, #panel input');"
        "  return field ? field.value : null; })()";
    ASSERT_TRUE(test::runUntil([&] {
      auto value = test::wait(host_->call(typed, {}));
      return value && *value == Json("dear diary");
    })) << "the keys typed never reached the form's text field";

    // Every frame drawn since the click shows one draft: the new one's title never stands
    // over the stored one's text. (The page is read a moment after the frame, so it may be a
    // step ahead of the title bar, never behind it.)
    const auto& frames = shown.frames();
    ASSERT_FALSE(frames.empty());
    for (const auto& frame : frames) {
      if (!(*frame.text)->starts_with("Moths")) continue;
      EXPECT_EQ(frame.title, "Moths") << "over the text: " << **frame.text;
      EXPECT_EQ(frame.words, mothsWords) << frame.title;
    }
  }

  // The form stands beside the text column, not over it.
  auto sides = test::wait(host_->call(
      "(() => { const panel = document.getElementById('panel');"
      "  if (panel.hidden) return null;"
      "  return [document.getElementById('editor').getBoundingClientRect().right,"
      "          panel.getBoundingClientRect().left]; })()",
      {}));
  ASSERT_TRUE(sides && sides->is_array()) << "the form is not shown";
  EXPECT_LE((*sides)[0].get<double>(), (*sides)[1].get<double>())
      << "the text runs under the form";
}

}  // namespace
}  // namespace tvn
