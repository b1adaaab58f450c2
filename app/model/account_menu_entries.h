// The account menu as plain data: the entries that the account row at the sidebar's foot
// pops up, chosen by the sign-in and sync state of the moment (the account, its quota,
// settings, statistics, plan, theme, language, help, sync and signing in or out), and the
// figures of the usage card at its top. Each entry calls one model operation. The views turn
// the list into a GTK menu, built afresh each time it opens.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sync/account_sync.h"
#include "model/commands_port.h"

namespace tvn {

class AppModel;

struct AccountMenuEntry {
  ActionItem item;
  std::optional<std::string> badge;  // the plan's label: beside the title, or on the usage card
  std::optional<QuotaLimit> usage;   // the usage card, in place of an ordinary entry
  std::vector<ActionItem> submenu;   // theme, language and help
};

// What the usage card shows of a quota: the "used of limit" text and the bar's value and
// total (the bar is full whenever `used` reaches the limit).
struct UsageFigures {
  std::string usedText;
  double value = 0;
  double total = 1;
  bool operator==(const UsageFigures&) const = default;
};

namespace AccountMenu {

// The whole menu, in order.
std::vector<AccountMenuEntry> entries(AppModel& model);
// The theme submenu: white, warm, ink and system, the current theme checked.
std::vector<ActionItem> themeItems(AppModel& model);
// The language submenu: the desktop's language, a divider, then every interface language
// under its own name; the choice in force checked.
std::vector<ActionItem> languageItems(AppModel& model);
// The disabled line about syncing: under way, signed out by the service, never synced, the
// last sync, or the drafts still waiting.
std::string syncLine(const AppModel& model);
UsageFigures usageFigures(int64_t used, int64_t limit);

// Site pages the menu opens.
inline constexpr const char* kPlanPage = "/membership";
inline constexpr const char* kChangePlanPage = "/membership/changeplan";
inline constexpr const char* kFaqPage = "/faq";

}  // namespace AccountMenu
}  // namespace tvn
