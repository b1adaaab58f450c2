/*
 * Builds the account menu as plain data: a list of entries, some with a submenu, a badge or usage
 * figures, each taken from the model's state at the moment of the call. The entries are a
 * snapshot, so a change of account, sync state or preferences shows only in a list built
 * afterwards. Choosing an entry runs a callback that reaches back into the model's sync,
 * navigation or preferences. The theme and language lists and the sync line are functions of their
 * own, which the main list calls for its parts.
 */
#include "model/account_menu_entries.h"

#include <algorithm>

#include "model/app_language.h"
#include "model/app_model.h"
#include "model/l10n.h"

namespace tvn {
namespace {

// Appended to entries that open a page of the web site.
const std::string kOutward = " \u2197";

// A disabled item without an action, for text that is only read, such as the account's email or
// the sync state.
ActionItem line(std::string title) {
  ActionItem item;
  item.title = std::move(title);
  item.enabled = false;
  return item;
}

AccountMenuEntry plain(ActionItem item) {
  return AccountMenuEntry{std::move(item), {}, {}, {}};
}

AccountMenuEntry divider() {
  return plain(ActionItem::divider());
}

std::vector<ActionItem> helpItems(AppModel& model) {
  auto items = model.commands.menuItems({"view.keys", "help.whats_new"});
  items.push_back(ActionItem::entry(
      t("mac.account.faq") + kOutward, "help-faq-symbolic",
      model.whileAlive([&model] { model.navigation.openSite(AccountMenu::kFaqPage); })));
  return items;
}

}  // namespace

namespace AccountMenu {

std::vector<AccountMenuEntry> entries(AppModel& model) {
  auto& sync = model.sync;
  auto& nav = model.navigation;
  // Read once, so that the three signed-in sections below agree with each other; it also guards
  // the dereference of the account for its email.
  const bool signedIn = sync.account().has_value();
  std::vector<AccountMenuEntry> out;
  if (signedIn) {
    out.push_back(plain(line(sync.account()->email)));
    // The usage card appears only when there is a quota to show. Its action item stays empty: the
    // figures and the plan's badge are its whole content.
    if (auto quota = sync.quotaLimited()) {
      AccountMenuEntry card = plain({});
      card.usage = *quota;
      card.badge = sync.planLabel();
      out.push_back(std::move(card));
    }
  } else {
    auto signIn = ActionItem::entry(t("mac.account.signin"), "avatar-default-symbolic",
                                    model.whileAlive([&sync] { sync.signIn().detach(); }));
    // While a sign-in is under way the entry stays visible but cannot start a second one.
    signIn.enabled = !sync.signingIn();
    out.push_back(plain(std::move(signIn)));
  }
  out.push_back(divider());

  auto settings = ActionItem::entry(t("mac.account.settings"), "preferences-system-symbolic",
                                    model.whileAlive([&nav] { nav.openSettings(); }));
  settings.accel = "<Control>comma";
  out.push_back(plain(std::move(settings)));
  if (signedIn) {
    out.push_back(
        plain(ActionItem::entry(t("mac.account.record"), "x-office-calendar-symbolic",
                                model.whileAlive([&nav] { nav.route = Route::record; }))));
    auto plan = plain(ActionItem::entry(t("mac.account.plan") + kOutward, "starred-symbolic",
                                        model.whileAlive([&nav] { nav.openSite(kPlanPage); })));
    // One name of the plan everywhere: the footer's, the usage card's and this one.
    plan.badge = sync.planLabel();
    out.push_back(std::move(plan));
  }
  // This entry only opens its submenu, hence the empty callback; language and help below are built
  // the same way.
  auto theme = plain(
      ActionItem::entry(t("app.account.theme"), "preferences-desktop-appearance-symbolic", {}));
  theme.submenu = themeItems(model);
  out.push_back(std::move(theme));
  auto language = plain(
      ActionItem::entry(t("app.account.language"), "preferences-desktop-locale-symbolic", {}));
  language.submenu = languageItems(model);
  out.push_back(std::move(language));
  out.push_back(divider());

  for (auto& item : model.commands.menuItems({"help.feedback"}))
    out.push_back(plain(std::move(item)));
  auto help = plain(ActionItem::entry(t("mac.account.help"), "help-browser-symbolic", {}));
  help.submenu = helpItems(model);
  out.push_back(std::move(help));

  if (signedIn) {
    out.push_back(divider());
    // The service refused the token: the line is the way to sign in again.
    if (!sync.syncingNow() && sync.syncStatus() == SyncStatus::signedOut) {
      auto again = ActionItem::entry(syncLine(model), "avatar-default-symbolic",
                                     model.whileAlive([&sync] { sync.signInAgain().detach(); }));
      again.enabled = !sync.signingIn();
      out.push_back(plain(std::move(again)));
    } else {
      out.push_back(plain(line(syncLine(model))));
    }
    out.push_back(
        plain(ActionItem::entry(t("mac.sync.now"), "view-refresh-symbolic",
                                model.whileAlive([&sync] { sync.syncNowAsked().detach(); }))));
    out.push_back(divider());
    out.push_back(plain(ActionItem::entry(t("mac.account.signout_ask"), "system-log-out-symbolic",
                                          model.whileAlive([&sync] { sync.confirmSignOut(); }))));
  }
  return out;
}

std::vector<ActionItem> themeItems(AppModel& model) {
  auto& prefs = model.preferences.prefs;
  std::vector<ActionItem> items;
  // Each name is both the end of the label's text key and the value stored: "warm" is labelled by
  // "app.theme.warm" and saved as "warm". The callback may keep the bare pointer because string
  // literals live as long as the program.
  for (const char* theme : {"white", "warm", "ink", "system"}) {
    auto item = ActionItem::entry(t(std::string("app.theme.") + theme), std::nullopt,
                                  model.whileAlive([&prefs, theme] {
                                    // The preferences are copied when the entry is chosen, not
                                    // when the menu is built, so other settings changed in between
                                    // survive. The changed copy is then assigned as a whole.
                                    Prefs changed = prefs();
                                    changed.theme = theme;
                                    prefs = changed;
                                  }));
    item.checked = prefs().theme == theme;
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<ActionItem> languageItems(AppModel& model) {
  auto& preferences = model.preferences;
  // Empty when the language follows the system. The comparison with each code below is then false,
  // so the system entry alone is checked.
  const auto chosen = AppLanguage::choice();
  std::vector<ActionItem> items;
  auto system = ActionItem::entry(
      t("mac.lang.system", {{"language", AppLanguage::name(AppLanguage::system())}}), std::nullopt,
      model.whileAlive([&preferences] { preferences.chooseLanguage(std::nullopt); }));
  system.checked = !chosen;
  items.push_back(std::move(system));
  items.push_back(ActionItem::divider());
  for (const auto& language : AppLanguage::all()) {
    // An owned copy, since the callback outlives this loop.
    const std::string code(language.code);
    auto item = ActionItem::entry(
        std::string(language.name), std::nullopt,
        model.whileAlive([&preferences, code] { preferences.chooseLanguage(code); }));
    item.checked = chosen == code;
    items.push_back(std::move(item));
  }
  return items;
}

// The first state that applies wins: a running sync, a refused sign-in, waiting drafts, then the
// time of the last sync. With 3 drafts waiting the line gives that count, even if a sync has
// finished before.
std::string syncLine(const AppModel& model) {
  const auto& sync = model.sync;
  if (sync.syncingNow()) return t("mac.sync.syncing");
  if (sync.syncStatus() == SyncStatus::signedOut) return t("mac.status.signin_again");
  if (sync.pendingDrafts() < 1) {
    if (!sync.lastSync()) return t("mac.sync.never");
    return t("mac.sync.last", {{"when", L10n::when(*sync.lastSync())}});
  }
  return t("mac.sync.pending", {}, sync.pendingDrafts());
}

// The text gives the figures as they are, while the bar's value is held between 0 and the total.
// With 120 used of 100 the text still says 120, but value and total are both 100.
UsageFigures usageFigures(int64_t used, int64_t limit) {
  UsageFigures out;
  out.usedText =
      t("app.usage.used", {{"used", L10n::number(used)}, {"limit", L10n::number(limit)}});
  // The total is never below 1, which keeps the clamp's bounds in order and leaves a bar to draw.
  // With 5 used and a limit of 0, the total is 1 and the value min(5, 0) = 0.
  out.total = limit < 2 ? 1 : static_cast<double>(limit);
  out.value = std::clamp(static_cast<double>(std::min(used, limit)), 0.0, out.total);
  return out;
}

}  // namespace AccountMenu
}  // namespace tvn
