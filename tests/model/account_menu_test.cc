// The account menu's entries for each sign-in and sync state, what its entries do, its
// submenus, the sync line, and the usage card's figures.
#include "model/account_menu_entries.h"

#include <gtest/gtest.h>

#include "model/app_language.h"
#include "model/l10n.h"
#include "model_with_page.h"

namespace tvn {
namespace {

using Lines = std::vector<std::string>;

// One line per entry: "-" for a divider, the card's figures for the usage card, else the
// title with the badge in brackets, " >" for a submenu and " (off)" when disabled.
Lines shape(const std::vector<AccountMenuEntry>& entries) {
  Lines out;
  for (const auto& e : entries) {
    // The order of the checks matters: a divider or a usage card is written and left at once, so
    // neither gets the title line with its " >" and " (off)" marks below.
    if (e.item.separator) {
      out.push_back("-");
      continue;
    }
    if (e.usage) {
      out.push_back("card " + std::to_string(e.usage->used) + "/" + std::to_string(e.usage->limit) +
                    (e.badge ? " [" + *e.badge + "]" : ""));
      continue;
    }
    std::string line = e.item.title;
    // The marks are appended in a fixed order, badge, then " >", then " (off)", and the expected
    // lists must spell them the same way. An enabled entry with a badge and no submenu reads
    // "title [badge]".
    if (e.badge) line += " [" + *e.badge + "]";
    if (!e.submenu.empty()) line += " >";
    if (!e.item.enabled) line += " (off)";
    out.push_back(line);
  }
  return out;
}

// Matches the bare title among the top-level entries only, so badges and submenu items play no
// part, and the first match wins. The result points into the given vector: it is null when nothing
// matches and dangles once that vector is reassigned or destroyed.
const AccountMenuEntry* find(const std::vector<AccountMenuEntry>& entries,
                             const std::string& title) {
  for (const auto& e : entries)
    if (e.item.title == title) return &e;
  return nullptr;
}

class AccountMenuTest : public testing::ModelWithPage {
 protected:
  void SetUp() override {
    // English is in force before the base sets up, because some expectations here are literal
    // English text and the others call t(), which must read the same language as the menu.
    L10n::use("en");
    ModelWithPage::SetUp();
    // The hooks are set after the base's SetUp and replace the real effects with records the tests
    // can read: addresses opened, a count of settings requests, and the questions asked.
    model_->navigation.openURL = [this](const std::string& url) { opened_.push_back(url); };
    model_->navigation.openSettings = [this] { ++settings_; };
    // The second argument, the action to run on a yes, is dropped. A question therefore stays
    // unanswered, which lets a test check that nothing has happened yet.
    model_->ask = [this](const Question& q, std::function<void()>) { asked_.push_back(q.message); };
  }
  void TearDown() override {
    ModelWithPage::TearDown();
    L10n::reset();
  }

  // The e-mail given here is what the menu's first line and the sign-out question are expected to
  // show.
  void signInAnn() { model_->sync.account = AccountInfo{"tok", 2, 7, "Ann", "ann@example.com"}; }

  std::vector<std::string> opened_;
  std::vector<std::string> asked_;
  int settings_ = 0;
};

TEST_F(AccountMenuTest, TheEntriesFollowTheSignInState) {
  const std::string plan = t("mac.account.plan") + " \u2197";
  const Lines help = {t("cmd.help.feedback"), t("mac.account.help") + " >"};
  auto& sync = model_->sync;

  // The signed-out list, up to the divider before the help entries. The help lines are kept apart
  // because they close this list and also stand in the signed-in one.
  Lines out = {t("mac.account.signin"),          "-",
               t("mac.account.settings"),        t("app.account.theme") + " >",
               t("app.account.language") + " >", "-"};
  out.insert(out.end(), help.begin(), help.end());
  EXPECT_EQ(shape(AccountMenu::entries(*model_)), out);

  sync.signingIn = true;
  // Only the sign-in entry, at index 0, is expected to go off while a sign-in runs; the rest of
  // the list stays as it was.
  out[0] += " (off)";
  EXPECT_EQ(shape(AccountMenu::entries(*model_)), out);
  sync.signingIn = false;

  // Signed in, quota and plan unknown: no card, no badge.
  signInAnn();
  Lines in = {"ann@example.com (off)",          "-",  t("mac.account.settings"),
              t("mac.account.record"),          plan, t("app.account.theme") + " >",
              t("app.account.language") + " >", "-"};
  in.insert(in.end(), help.begin(), help.end());
  // With no sync recorded, the sync line says so and is disabled, while the entry that starts a
  // sync stays enabled.
  Lines tail = {"-", t("mac.sync.never") + " (off)", t("mac.sync.now"), "-",
                t("mac.account.signout_ask")};
  in.insert(in.end(), tail.begin(), tail.end());
  EXPECT_EQ(shape(AccountMenu::entries(*model_)), in);

  // An unlimited quota still has no card.
  sync.quota = Json{{"unlimited", true}, {"limit", 100}};
  EXPECT_EQ(shape(AccountMenu::entries(*model_)), in);

  // A limited quota puts the card after the e-mail line; a known plan names the card and
  // badges the plan entry, by the one label the footer shows too.
  sync.quota = Json{{"limit", 1000}, {"used", 230}};
  sync.planId = "pro";
  sync.planName = "Pro";
  Lines card = in;
  // Inserting the card at index 1 moves the plan entry from index 4 to 5, which is why the badge
  // goes on card[5].
  card.insert(card.begin() + 1, "card 230/1000 [Pro]");
  card[5] = plan + " [Pro]";
  EXPECT_EQ(shape(AccountMenu::entries(*model_)), card);
  sync.planId = "free";
  // The name differs from the label on purpose: for the "free" id the expected badge is the
  // translated label, not "Trial".
  sync.planName = "Trial";
  const std::string free = t("app.plan.free");
  card[1] = "card 230/1000 [" + free + "]";
  card[5] = plan + " [" + free + "]";
  EXPECT_EQ(shape(AccountMenu::entries(*model_)), card);
  EXPECT_EQ(sync.planLabel(), free);
  sync.planId = "pro";

  // Syncing, and signed out by the service: the line changes, sync and sign-out stay. Signed
  // out by the service, the line is the way to sign in again, off while a sign-in runs.
  sync.syncingNow = true;
  auto entries = AccountMenu::entries(*model_);
  EXPECT_TRUE(find(entries, t("mac.sync.syncing") + ""));
  sync.syncingNow = false;
  sync.syncStatus = SyncStatus::signedOut;
  entries = AccountMenu::entries(*model_);
  const auto lines = shape(entries);
  // Counted from the end, the last four lines are the sync line, the sync entry, a divider and
  // sign-out, so size - 4 is the sync line. The missing " (off)" in the expected text shows that
  // it can be chosen here.
  EXPECT_EQ(lines[lines.size() - 4], t("mac.status.signin_again"));
  EXPECT_EQ(lines[lines.size() - 3], t("mac.sync.now"));
  EXPECT_EQ(lines.back(), t("mac.account.signout_ask"));
  sync.signingIn = true;
  // The index comes from the earlier list, so it holds only because the menu keeps its length when
  // a sign-in starts.
  EXPECT_EQ(shape(AccountMenu::entries(*model_))[lines.size() - 4],
            t("mac.status.signin_again") + " (off)");
  sync.signingIn = false;
}

TEST_F(AccountMenuTest, EachEntryCallsItsOperation) {
  signInAnn();
  auto entries = AccountMenu::entries(*model_);
  // An ASSERT inside the lambda returns from the lambda only, so a missing entry is reported and
  // the test goes on to its next check.
  auto choose = [&](const std::string& title) {
    const auto* e = find(entries, title);
    ASSERT_NE(e, nullptr) << title;
    ASSERT_TRUE(e->item.handler) << title;
    e->item.handler();
  };
  const auto* settings = find(entries, t("mac.account.settings"));
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->item.accel, "<Control>comma");
  choose(t("mac.account.settings"));
  EXPECT_EQ(settings_, 1);
  choose(t("mac.account.record"));
  EXPECT_EQ(model_->navigation.route(), Route::record);
  choose(t("mac.account.plan") + " \u2197");
  EXPECT_EQ(opened_, std::vector<std::string>{*Navigation::siteURL("/membership")});
  choose(t("mac.account.signout_ask"));
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0], t("mac.account.signout_confirm", {{"email", "ann@example.com"}}));
  EXPECT_TRUE(model_->sync.account()) << "nothing happens before the answer";

  const auto* help = find(entries, t("mac.account.help"));
  ASSERT_NE(help, nullptr);
  ASSERT_EQ(help->submenu.size(), 3u);
  EXPECT_EQ(help->submenu[0].title, t("mac.menu.keys"));
  EXPECT_EQ(help->submenu[1].title, t("cmd.help.whats_new"));
  EXPECT_EQ(help->submenu[2].title, t("mac.account.faq") + " \u2197");
  help->submenu[2].handler();
  // The plan entry's address was recorded earlier, so the newest record is the one to look at.
  EXPECT_EQ(opened_.back(), *Navigation::siteURL("/faq"));
  help->submenu[0].handler();
  EXPECT_TRUE(model_->navigation.showShortcuts());
}

TEST_F(AccountMenuTest, ThemeAndLanguageSubmenusMarkTheChoiceInForce) {
  Prefs prefs = model_->preferences.prefs();
  prefs.theme = "system";
  model_->preferences.prefs = prefs;
  auto themes = AccountMenu::themeItems(*model_);
  ASSERT_EQ(themes.size(), 4u);
  Lines titles;
  for (const auto& item : themes) {
    titles.push_back(item.title);
    // The item is recognised by its address: the last one, the system theme, must be checked and
    // the other three must not.
    EXPECT_EQ(item.checked, &item == &themes.back()) << item.title;
  }
  EXPECT_EQ(titles, (Lines{t("app.theme.white"), t("app.theme.warm"), t("app.theme.ink"),
                           t("app.theme.system")}));
  // Records left from the setup are cleared first, so a new one can only come from choosing the
  // theme.
  appearances_.clear();
  themes[1].handler();
  EXPECT_EQ(model_->preferences.prefs().theme, "warm");
  EXPECT_FALSE(appearances_.empty()) << "the change went through the preferences";

  // No language set means following the system, which the first item stands for.
  AppLanguage::set(std::nullopt);
  auto languages = AccountMenu::languageItems(*model_);
  ASSERT_EQ(languages.size(), 6u);
  EXPECT_EQ(languages[0].title,
            t("mac.lang.system", {{"language", AppLanguage::name(AppLanguage::system())}}));
  EXPECT_TRUE(languages[0].checked);
  EXPECT_TRUE(languages[1].separator);
  Lines names;
  // Starts at 2 to pass over the system item and the divider.
  for (std::size_t i = 2; i < languages.size(); ++i) {
    names.push_back(languages[i].title);
    EXPECT_FALSE(languages[i].checked);
    EXPECT_TRUE(languages[i].enabled);
  }
  EXPECT_EQ(names, (Lines{"English", "简体中文", "日本語", "Español"}));

  AppLanguage::set("ja");
  languages = AccountMenu::languageItems(*model_);
  EXPECT_FALSE(languages[0].checked);
  // Index 4 is Japanese: system, divider, English, Chinese, Japanese.
  EXPECT_TRUE(languages[4].checked);
  languages[3].handler();  // Chinese: asks before reopening
  ASSERT_EQ(asked_.size(), 1u);
  // The choice is held statically, not in the model, so it is put back for the tests that run
  // after this one.
  AppLanguage::set(std::nullopt);
}

TEST_F(AccountMenuTest, TheSyncLineTakesTheFirstRuleThatApplies) {
  signInAnn();
  auto& sync = model_->sync;
  // Well inside one unit of the relative text, so the test and the menu read the same.
  const double earlier = static_cast<double>(g_get_real_time()) / G_USEC_PER_SEC - 3 * 3600 - 1200;
  struct Case {
    bool syncing;
    SyncStatus status;
    int pending;
    std::optional<double> last;
    std::string line;
  };
  // Early rows meet several rules at once to fix their order. The first is syncing, signed out and
  // has 3 drafts waiting, and syncing wins; the second drops syncing, and signed out wins over the
  // drafts. The last has 12 drafts and no earlier sync, and the drafts win over "never".
  const Case cases[] = {
      {true, SyncStatus::signedOut, 3, earlier, t("mac.sync.syncing")},
      {false, SyncStatus::signedOut, 3, earlier, t("mac.status.signin_again")},
      {false, SyncStatus::synced, 0, std::nullopt, t("mac.sync.never")},
      {false, SyncStatus::synced, 0, earlier, t("mac.sync.last", {{"when", L10n::when(earlier)}})},
      {false, SyncStatus::pending, 1, earlier, t("mac.sync.pending", {}, 1)},
      {false, SyncStatus::pending, 12, std::nullopt, t("mac.sync.pending", {}, 12)},
  };
  for (const auto& c : cases) {
    // All four inputs are set for each row, so nothing carries over from the row before.
    sync.syncingNow = c.syncing;
    sync.syncStatus = c.status;
    sync.pendingDrafts = c.pending;
    sync.lastSync = c.last;
    EXPECT_EQ(AccountMenu::syncLine(*model_), c.line) << c.line;
  }
  // Spelled out in English to pin the singular form, which comparing t() with itself could not
  // catch.
  EXPECT_EQ(t("mac.sync.pending", {}, 1), "1 draft waiting to sync");
}

TEST(UsageFigures, ShowTheNumbersAsTheyAreAndHoldTheBarToItsTotal) {
  // This test has no fixture, so it sets and resets the language itself; the literal texts and the
  // comma in "1,234" depend on it.
  L10n::use("en");
  struct Case {
    int64_t used, limit;
    std::string text;
    double value, total;
  };
  // The text keeps the raw numbers, while the bar's value is held between 0 and the limit: 120 of
  // 100 gives a value of 100, and -5 of 10 gives 0.
  const Case cases[] = {
      {30, 100, "30 of 100 used", 30, 100},
      {0, 100, "0 of 100 used", 0, 100},
      {120, 100, "120 of 100 used", 100, 100},  // over the limit: a full bar
      {1, 1, "1 of 1 used", 1, 1},
      {0, 1, "0 of 1 used", 0, 1},
      {1234, 5000, "1,234 of 5,000 used", 1234, 5000},
      {-5, 10, "-5 of 10 used", 0, 10},  // more left than the limit
  };
  for (const auto& c : cases) {
    const auto figures = AccountMenu::usageFigures(c.used, c.limit);
    EXPECT_EQ(figures.usedText, c.text);
    EXPECT_EQ(figures.value, c.value) << c.text;
    EXPECT_EQ(figures.total, c.total) << c.text;
  }
  L10n::reset();
}

}  // namespace
}  // namespace tvn
