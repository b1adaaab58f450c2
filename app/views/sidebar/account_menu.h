// The account menu: the pop-up menu of the account row at the sidebar's foot, built afresh
// from the model's entries (model/account_menu_entries.h) each time it opens, with the usage
// card at its top while the account's quota has a limit. Opening it asks the service for
// fresh usage without waiting: the numbers shown are those the model holds now.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/progressbar.h>

namespace tvn {

class AppModel;

// The pencil's quota as a small card: the plan, how much is used of the allowance, a bar,
// and a link to change plan. A click anywhere on it calls `open`.
class UsageCard : public Gtk::Box {
 public:
  UsageCard(int64_t used, int64_t limit, const std::optional<std::string>& plan,
            std::function<void()> open);

  const Gtk::Label& planLabel() const { return plan_; }
  const Gtk::Label& usedLabel() const { return used_; }
  const Gtk::ProgressBar& bar() const { return bar_; }

 private:
  Gtk::Label plan_;
  Gtk::Label used_;
  Gtk::ProgressBar bar_;
};

namespace AccountMenuView {

// The custom item of the usage card in the menu.
inline constexpr const char* kUsageSlot = "usage";

// Builds the menu and pops it up over the row registered under the "account" anchor, or at
// the pointer over the main window without one. Returns the popover (it deletes itself once
// closed), or null when there is nowhere to show it.
Gtk::PopoverMenu* show(AppModel& model);

}  // namespace AccountMenuView
}  // namespace tvn
