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
#include <gtkmm/button.h>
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

// A menu entry with a note at its end, where other entries show their keys: the plan entry
// with the plan's name. GTK's menus have no such badge, so the entry is a row of its own,
// drawn as the menu's entries are. A click runs `run` once the menu has closed.
class BadgeEntry : public Gtk::Button {
 public:
  BadgeEntry(const std::string& title, const std::string& badge, std::function<void()> run);

  const Gtk::Label& titleLabel() const { return title_; }
  const Gtk::Label& badgeLabel() const { return badge_; }

 private:
  Gtk::Box row_{Gtk::Orientation::HORIZONTAL, 0};
  Gtk::Label title_;
  Gtk::Label badge_;
};

namespace AccountMenuView {

// The custom items of the menu: the usage card and the plan entry.
inline constexpr const char* kUsageSlot = "usage";
inline constexpr const char* kPlanSlot = "plan";

// Builds the menu and pops it up over the row registered under the "account" anchor, or at
// the pointer over the main window without one. Returns the popover (it deletes itself once
// closed), or null when there is nowhere to show it.
Gtk::PopoverMenu* show(AppModel& model);

}  // namespace AccountMenuView
}  // namespace tvn
