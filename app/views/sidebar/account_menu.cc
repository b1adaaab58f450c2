/*
 * show() turns the model's entries into a popover menu: Builder walks them once, putting plain
 * entries and submenus straight into a Gio::Menu, with their actions in one group. For a usage
 * entry and for the first enabled entry with a badge it leaves only a named slot in the menu and
 * keeps their data aside. show() then makes a UsageCard or a BadgeEntry from that data and adds it
 * under the same slot name. A click on either closes the popover first and does its work from an
 * idle callback.
 */
#include "views/sidebar/account_menu.h"

#include <gdkmm/cursor.h>
#include <glibmm/main.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/gestureclick.h>

#include "model/account_menu_entries.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "views/shared/anchor.h"
#include "views/shared/menu_items.h"
#include "views/shared/pencil_mark.h"

namespace tvn {
namespace {

// The prefix of the menu's action names. The entries are made with it and show() inserts the
// action group under it; if the two differed, GTK would find no action and grey the entries out.
constexpr const char* kGroup = "account";

// Appends the entries to `menu`, dividers starting new sections; entry n runs "account.n",
// entry m of its submenu "account.n-m".
struct Builder {
  Glib::RefPtr<Gio::Menu> menu = Gio::Menu::create();
  Glib::RefPtr<Gio::SimpleActionGroup> actions = Gio::SimpleActionGroup::create();
  std::optional<QuotaLimit> usage;
  std::optional<std::string> usagePlan;
  struct Badged {
    std::string title;
    std::string badge;
    std::function<void()> run;
  };
  std::optional<Badged> badged;

  // Adds an item with no label or action, only GTK's "custom" attribute. The popover leaves a
  // place there for the widget that show() passes to add_child under the same slot name.
  void custom(const Glib::RefPtr<Gio::Menu>& section, const char* slot) {
    auto item = Gio::MenuItem::create("", "");
    item->set_attribute_value("custom", Glib::Variant<Glib::ustring>::create(slot));
    section->append_item(item);
  }

  // A section is appended only if it holds something, so leading, trailing or doubled separators
  // leave no empty group. The index m counts separators too: for n = 3 and the items A, separator,
  // B, the actions are "3-0" and "3-2".
  Glib::RefPtr<Gio::Menu> submenu(const std::vector<ActionItem>& items, size_t n) {
    auto made = Gio::Menu::create();
    auto section = Gio::Menu::create();
    for (size_t m = 0; m < items.size(); ++m) {
      if (items[m].separator) {
        if (section->get_n_items() > 0) made->append_section(section);
        section = Gio::Menu::create();
        continue;
      }
      section->append_item(PopupMenu::entry(items[m], std::to_string(n) + "-" + std::to_string(m),
                                            *actions, kGroup));
    }
    if (section->get_n_items() > 0) made->append_section(section);
    return made;
  }

  // The order of the tests matters: a usage entry becomes the card whatever else it carries, and a
  // badge wins over a submenu. As in submenu(), n counts each entry passed, so action numbers may
  // have gaps.
  void build(const std::vector<AccountMenuEntry>& entries) {
    auto section = Gio::Menu::create();
    for (size_t n = 0; n < entries.size(); ++n) {
      const auto& entry = entries[n];
      if (entry.item.separator) {
        if (section->get_n_items() > 0) menu->append_section(section);
        section = Gio::Menu::create();
        continue;
      }
      if (entry.usage) {
        usage = entry.usage;
        usagePlan = entry.badge;
        custom(section, AccountMenuView::kUsageSlot);
        continue;
      }
      // One slot name can hold one widget, so just the first enabled entry with a badge takes it.
      // A disabled or later one falls through to the ordinary kinds below.
      if (entry.badge && entry.item.enabled && !badged) {
        badged = Badged{entry.item.title, *entry.badge, entry.item.handler};
        custom(section, AccountMenuView::kPlanSlot);
        continue;
      }
      if (!entry.submenu.empty()) {
        // Without the icon, as PopupMenu's entries: the arrow stands at the right edge.
        section->append_item(Gio::MenuItem::create(entry.item.title, submenu(entry.submenu, n)));
        continue;
      }
      section->append_item(PopupMenu::entry(entry.item, std::to_string(n), *actions, kGroup));
    }
    if (section->get_n_items() > 0) menu->append_section(section);
  }
};

}  // namespace

BadgeEntry::BadgeEntry(const std::string& title, const std::string& badge,
                       std::function<void()> run) {
  add_css_class("tvn-badge-entry");
  set_has_frame(false);
  title_.set_text(title);
  title_.set_xalign(0);
  title_.set_hexpand(true);
  badge_.set_text(badge);
  badge_.add_css_class("tvn-menu-badge");
  row_.append(title_);
  row_.append(badge_);
  set_child(row_);
  // The popover is looked up at the click, since the entry is not told which one it sits in. The
  // idle callback carries its own copy of `run` because the entry may be destroyed with the closed
  // menu before it is called.
  signal_clicked().connect([this, run = std::move(run)] {
    if (auto* popover = dynamic_cast<Gtk::Popover*>(get_ancestor(GTK_TYPE_POPOVER)))
      popover->popdown();
    // The menu is gone before the entry's work begins, as with the menu's other entries.
    Glib::signal_idle().connect_once([run] {
      if (run) run();
    });
  });
}

UsageCard::UsageCard(int64_t used, int64_t limit, const std::optional<std::string>& plan,
                     std::function<void()> open)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 7) {
  add_css_class("tvn-usage-card");
  set_size_request(280 - 12, -1);  // 280 wide with the outer margins
  const auto figures = AccountMenu::usageFigures(used, limit);

  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  auto* name = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 3);
  // The plan as the footer and the plan entry name it; nothing while it is not known.
  plan_.set_text(plan.value_or(""));
  plan_.set_visible(plan.has_value());
  plan_.add_css_class("tvn-usage-plan");
  auto* mark = Gtk::make_managed<PencilMark>();
  mark->set_size_request(5, 11);
  mark->set_valign(Gtk::Align::CENTER);
  name->append(plan_);
  name->append(*mark);
  top->append(*name);
  used_.set_text(figures.usedText);
  used_.add_css_class("tvn-secondary");
  used_.add_css_class("tvn-tnum");
  used_.set_hexpand(true);
  used_.set_xalign(1);
  top->append(used_);
  append(*top);

  bar_.add_css_class("tvn-usage-bar");
  // A total of zero gives an empty bar instead of a division by zero.
  bar_.set_fraction(figures.total > 0 ? figures.value / figures.total : 0);
  append(bar_);

  auto* upgrade = Gtk::make_managed<Gtk::Label>(t("app.usage.upgrade") + " \u2197");
  upgrade->add_css_class("tvn-usage-upgrade");
  upgrade->set_xalign(0);
  append(*upgrade);

  auto hover = Gtk::EventControllerMotion::create();
  hover->signal_enter().connect([this](double, double) { add_css_class("tvn-hover"); });
  hover->signal_leave().connect([this] { remove_css_class("tvn-hover"); });
  add_controller(hover);
  auto click = Gtk::GestureClick::create();
  // The second release of a double click arrives with presses == 2, so a double click opens the
  // page once.
  click->signal_released().connect([open = std::move(open)](int presses, double, double) {
    if (presses == 1 && open) open();
  });
  add_controller(click);
  set_cursor(Gdk::Cursor::create("pointer"));
}

Gtk::PopoverMenu* AccountMenuView::show(AppModel& model) {
  model.sync.refreshUsage(true).detach();
  Builder built;
  built.build(AccountMenu::entries(model));
  auto* popover = new Gtk::PopoverMenu(built.menu);
  popover->add_css_class("tvn-account-menu");
  popover->insert_action_group(kGroup, built.actions);
  if (built.usage) {
    // The idle callback runs after this function has returned and holds the model only by
    // reference, so it looks at this pointer before using it.
    std::weak_ptr<bool> alive = model.alive();
    auto* card = Gtk::make_managed<UsageCard>(
        built.usage->used, built.usage->limit, built.usagePlan, [popover, alive, &model] {
          // The menu closes first; the page opens once it is gone.
          popover->popdown();
          Glib::signal_idle().connect_once([alive, &model] {
            if (alive.lock()) model.navigation.openSite(AccountMenu::kChangePlanPage);
          });
        });
    popover->add_child(*card, kUsageSlot);
  }
  if (built.badged) {
    auto* entry =
        Gtk::make_managed<BadgeEntry>(built.badged->title, built.badged->badge, built.badged->run);
    popover->add_child(*entry, kPlanSlot);
  }
  auto* window = dynamic_cast<Gtk::Widget*>(model.navigation.window);
  return PopupMenu::present(popover, Anchor::view("account"), true, window);
}

}  // namespace tvn
