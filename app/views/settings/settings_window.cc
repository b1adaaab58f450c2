#include "views/settings/settings_window.h"

#include "model/app_model.h"
#include "model/l10n.h"
#include "views/shared/window_buttons.h"

namespace tvn {
namespace {

constexpr int kWidth = 520;

}  // namespace

SettingsWindow::SettingsWindow(AppModel& model)
    : model_(model), general_(model), account_(model), sync_(model) {
  set_title(t("mac.settings.title"));
  set_hide_on_close(true);
  set_resizable(false);
  add_css_class("tvn-settings");
  switcher_.set_stack(stack_);
  // The theme gives each tab a wide minimum; four of them beside the window buttons would
  // widen the window past its own width.
  switcher_.add_css_class("tvn-settings-tabs");
  bar_.set_title_widget(switcher_);
  // A settings window only closes, like the desktop's own dialogs.
  bar_.set_decoration_layout(":close");
  set_titlebar(bar_);
  keepWindowButtons(*this, bar_);

  // The General pane is the tallest; it scrolls on a short screen rather than overflow it.
  generalScroll_.set_child(general_);
  generalScroll_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  generalScroll_.set_propagate_natural_height(true);
  generalScroll_.set_max_content_height(664);
  account_.set_size_request(-1, 220);
  about_.set_size_request(-1, 280);
  stack_.set_hhomogeneous(true);
  // One height for every tab, as the desktop's own settings windows keep: a window that
  // grows and shrinks under the pointer as the tabs change moves the tabs themselves.
  stack_.set_vhomogeneous(true);
  stack_.set_size_request(kWidth, -1);
  stack_.set_transition_type(Gtk::StackTransitionType::CROSSFADE);
  // The tabs carry their names: a switcher shows icons instead when pages have them.
  stack_.add(generalScroll_, "general", t("mac.settings.general"));
  stack_.add(account_, "account", t("mac.settings.account"));
  stack_.add(sync_, "sync", t("mac.settings.sync"));
  stack_.add(about_, "about", t("mac.settings.about"));
  set_child(stack_);
}

void SettingsWindow::showPane(const char* name) {
  stack_.set_visible_child(name);
}

}  // namespace tvn
