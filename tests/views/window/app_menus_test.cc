#include "views/window/app_menus.h"

#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>

#include "../../model/model_with_page.h"
#include "../../gui/gui_support.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "views/shared/menu_items.h"

namespace tvn {
namespace {

// The label of the first entry of a menu (searched through its sections and submenus) that
// names the action, or none.
std::string text(const Glib::VariantBase& value) {
  if (!value) return {};
  return Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
}

std::string attribute(const Glib::RefPtr<Gio::MenuModel>& menu, int i,
                      Gio::MenuModel::Attribute which) {
  return text(menu->get_item_attribute(i, which, Glib::VARIANT_TYPE_STRING));
}

// The label of the first entry of a menu (searched through its sections and submenus) that
// names the action, or none.
std::optional<std::string> labelOf(const Glib::RefPtr<Gio::MenuModel>& menu,
                                   const std::string& action) {
  using Link = Gio::MenuModel::Link;
  for (int i = 0; i < menu->get_n_items(); ++i) {
    if (attribute(menu, i, Gio::MenuModel::Attribute::ACTION) == action)
      return attribute(menu, i, Gio::MenuModel::Attribute::LABEL);
    for (Link link : {Link::SECTION, Link::SUBMENU}) {
      if (auto inner = menu->get_item_link(i, link)) {
        if (auto found = labelOf(inner, action)) return found;
      }
    }
  }
  return std::nullopt;
}

Glib::RefPtr<Gtk::Application> application() {
  return test::registeredApplication("com.tavrin.test.menus");
}

class AppMenusTest : public testing::ModelWithPage {
 protected:
  void SetUp() override {
    L10n::use("en");
    ModelWithPage::SetUp();
    app_ = application();
    menus_ =
        std::make_unique<AppMenus>(*app_, *model_, CommandTable::shared(), [this] { ++reopened_; });
  }

  void TearDown() override {
    menus_.reset();
    model_.reset();
    L10n::reset();
  }

  bool enabled(const std::string& id) {
    auto action = app_->lookup_action(AppMenus::actionName(id));
    EXPECT_TRUE(action) << id;
    return action && action->get_enabled();
  }

  // What the page's storage channel does with a save of the shown draft.
  void saveShownDraft(const std::string& title) {
    Json body{{"op", "save"},    {"uid", model_->navigation.currentUid()},
              {"state", "AQID"}, {"title", title},
              {"plain", title},  {"y_seq", 1},
              {"snap_seq", 1},   {"words", 1}};
    page_->store(body);
  }

  Glib::RefPtr<Gtk::Application> app_;
  std::unique_ptr<AppMenus> menus_;
  int reopened_ = 0;
};

TEST_F(AppMenusTest, BuildsTheMenuBarFromTheTable) {
  const auto& bar = menus_->menubar();
  ASSERT_EQ(bar->get_n_items(), 6);
  EXPECT_EQ(attribute(bar, 0, Gio::MenuModel::Attribute::LABEL), t("mac.menu.file"));
  // The File menu's window commands reopen the main window; the same command elsewhere
  // does not, and a command's shortcut belongs to the entry that shows it first.
  EXPECT_EQ(labelOf(bar, "app." + AppMenus::reopenActionName("doc.new")), t("app.nav.new"));
  EXPECT_EQ(labelOf(bar, "app." + AppMenus::actionName("fmt.h1")), t("cmd.fmt.h1"));
  EXPECT_EQ(labelOf(bar, "app.quit"), t("mac.menu.quit"));
  EXPECT_EQ(app_->get_accels_for_action("app." + AppMenus::reopenActionName("doc.new")),
            std::vector<Glib::ustring>{"<Control>n"});
  EXPECT_EQ(app_->get_accels_for_action("app." + AppMenus::actionName("view.focus")),
            std::vector<Glib::ustring>{"<Control>period"});
  EXPECT_EQ(AppMenus::actionName("share.copy_md"), std::string("cmd.share.copy-md"));
}

TEST_F(AppMenusTest, ActionsAreGreyedOutUntilTheyCanRun) {
  // A fresh start: the editor holds a new draft that was never stored.
  ASSERT_TRUE(model_->library.docs().empty());
  EXPECT_FALSE(enabled("doc.pin"));
  EXPECT_FALSE(enabled("doc.trash"));
  EXPECT_TRUE(enabled("fmt.h1"));
  EXPECT_TRUE(enabled("doc.new"));

  saveShownDraft("Stored");
  ASSERT_EQ(model_->library.docs().size(), 1u);
  EXPECT_TRUE(enabled("doc.pin"));
  EXPECT_TRUE(enabled("doc.trash"));

  model_->navigation.route = Route::drafts;
  EXPECT_FALSE(enabled("doc.pin"));
  EXPECT_FALSE(enabled("fmt.h1"));
  EXPECT_TRUE(enabled("go.log"));
  auto reopening = app_->lookup_action(AppMenus::reopenActionName("doc.new"));
  ASSERT_TRUE(reopening);
  EXPECT_TRUE(reopening->get_enabled());

  model_->navigation.route = Route::doc;
  EXPECT_TRUE(enabled("doc.pin"));
  model_->navigation.currentUid = std::string("bbbbbbbbbbb2");
  EXPECT_FALSE(enabled("doc.pin"));
}

TEST_F(AppMenusTest, TitlesFollowTheCurrentDraft) {
  saveShownDraft("Stored");
  const std::string pinAction = "app." + AppMenus::actionName("doc.pin");
  EXPECT_EQ(labelOf(menus_->menubar(), pinAction), t("mac.menu.pin"));
  auto rows = model_->library.docs();
  rows[0].pinned = true;
  model_->library.docs = rows;
  EXPECT_EQ(labelOf(menus_->menubar(), pinAction), t("mac.menu.unpin"));
  model_->session.reading = true;
  EXPECT_EQ(labelOf(menus_->menubar(), "app." + AppMenus::actionName("read.aloud")),
            t("cmd.read.aloud_stop"));
}

TEST_F(AppMenusTest, FileMenuCommandsReopenTheWindowFirst) {
  app_->activate_action(AppMenus::reopenActionName("go.log"));
  EXPECT_EQ(reopened_, 1);
  EXPECT_EQ(model_->navigation.route(), Route::log);
  app_->activate_action(AppMenus::actionName("go.drafts"));
  EXPECT_EQ(reopened_, 1);
  EXPECT_EQ(model_->navigation.route(), Route::drafts);
  // A disabled action does not run.
  app_->activate_action(AppMenus::actionName("fmt.h1"));
  EXPECT_TRUE(page_->argsOf("format(h1)").empty());
}

TEST_F(AppMenusTest, PopsASurfaceUnderAWidget) {
  Gtk::Window window;
  Gtk::Button anchor("title");
  window.set_child(anchor);
  window.present();
  ASSERT_TRUE(test::runUntil([&] { return anchor.get_mapped(); }, 5000))
      << "the window was not mapped within 5 s";

  auto* popover = PopupMenu::pop(model_->commands.menuItems({"go.log", "-", "fmt.h1", "no.such"}),
                                 &anchor, false, &window);
  ASSERT_NE(popover, nullptr);
  // A popover that never maps closes and frees itself: nothing below may touch it then.
  ASSERT_TRUE(test::runUntil([&] { return popover->get_mapped(); }, 5000))
      << "the menu was not shown within 5 s; another window may hold the pointer or keyboard";
  EXPECT_EQ(popover->get_parent(), &anchor);
  // Two sections: the unknown id only divides, and an empty section is left out.
  auto menu = popover->get_menu_model();
  ASSERT_EQ(menu->get_n_items(), 2);
  popover->activate_action("pop.0");
  EXPECT_EQ(model_->navigation.route(), Route::log);
  popover->popdown();
  // A closed menu goes away by itself.
  EXPECT_TRUE(test::runUntil([&] { return anchor.get_last_child() != popover; }));

  // Without an anchor the menu opens over the window at the pointer.
  auto* loose = PopupMenu::pop(model_->commands.menuItems({"go.drafts"}), nullptr, false, &window);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->get_parent(), &window);
  loose->popdown();
  EXPECT_TRUE(test::runUntil([&] { return window.get_last_child() != loose; }));
  EXPECT_EQ(PopupMenu::pop({}, nullptr, false, nullptr), nullptr);
}

TEST_F(AppMenusTest, PopupEntriesKeepTheirStates) {
  ActionItem off{.title = "Off", .enabled = false};
  ActionItem on{.title = "On", .checked = true};
  int chosen = 0;
  on.handler = [&] { ++chosen; };
  auto built = PopupMenu::build({ActionItem::divider(), off, ActionItem::divider(),
                                 ActionItem::divider(), on, ActionItem::divider()});
  EXPECT_EQ(built.menu->get_n_items(), 2);  // no empty sections at either end or between
  EXPECT_FALSE(built.actions->lookup_action("1")->get_enabled());
  auto checked = built.actions->lookup_action("4");
  ASSERT_TRUE(checked);
  EXPECT_TRUE(checked->get_state_variant().get_type().equal(Glib::VARIANT_TYPE_BOOL));
  checked->activate();
  EXPECT_EQ(chosen, 1);
}

}  // namespace
}  // namespace tvn
