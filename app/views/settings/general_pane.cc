/*
 * Builds three groups of settings rows and ties each control to the owner of its value: the
 * model's preferences, or a service such as LoginItem, DesktopSearch or Updater. Drop-downs made
 * by addPicker are recorded in pickers_, which follow() walks to show the stored values. The
 * user's changes go out through setPref or a control's own handler, and the model's change signals
 * lead back to follow(). Handlers for values that are also set from code check following_, so that
 * showing a value does not store it again.
 */
#include "views/settings/general_pane.h"

#include <cstdlib>
#include <filesystem>

#include "account/safari_bridge.h"
#include "model/app_language.h"
#include "model/app_model.h"
#include "model/desktop_search.h"
#include "model/l10n.h"
#include "platform/login_item.h"
#include "platform/updater.h"
#include "views/window/display_options.h"

namespace tvn {
namespace {

// The member pointer itself identifies the table's entry. Null means that no entry edits this
// field, and addPicker then adds no row.
const DisplayPicker* pickerFor(std::string Prefs::*field) {
  for (const auto& each : displayPickers())
    if (each.field == field) return &each;
  return nullptr;
}

}  // namespace

GeneralPane::GeneralPane(AppModel& model) : model_(model) {
  // Language and theme.
  auto* first = Gtk::make_managed<SettingsGroup>();
  // The names and languageCodes_ grow in step, so a menu position is also an index into the codes.
  // Position 0 is the desktop's language; position 2 is the second entry of AppLanguage::all().
  std::vector<std::string> languages = {
      t("mac.lang.system", {{"language", AppLanguage::name(AppLanguage::system())}})};
  languageCodes_ = {""};
  for (const auto& each : AppLanguage::all()) {
    languages.emplace_back(each.name);
    languageCodes_.emplace_back(each.code);
  }
  language_ = settingsDropDown(languages, 0);
  first->addRow(t("app.account.language"), {}, language_);
  showLanguageChoice();
  language_->property_selected().signal_changed().connect([this] {
    if (following_) return;
    const guint chosen = language_->get_selected();
    // A menu with nothing selected reports GTK_INVALID_LIST_POSITION, the largest guint, which
    // this check turns away as well.
    if (chosen >= languageCodes_.size()) return;
    // The empty code becomes no value at all, which stands for following the desktop.
    std::optional<std::string> code;
    if (!languageCodes_[chosen].empty()) code = languageCodes_[chosen];
    // The model asks first and relaunches; the stored choice shows until it changes.
    model_.preferences.chooseLanguage(code);
    showLanguageChoice();
  });
  addPicker(*first, t("app.account.theme"), &Prefs::theme);
  append(*first);

  // The writing preferences, in the display options' order.
  auto* writing = Gtk::make_managed<SettingsGroup>(t("mac.settings.writing"));
  for (const auto& each : displayPickers())
    if (each.rowLabel) addPicker(*writing, t(each.rowLabel), each.field);
  // The handlers keep the member pointer by value and refer to a switch that is a member of the
  // pane, so they stay valid after this local helper is gone.
  auto toggle = [this](Gtk::Switch& control, bool Prefs::*field) {
    control.property_active().signal_changed().connect([this, &control, field] {
      const bool on = control.get_active();
      setPref([field, on](Prefs& prefs) { prefs.*field = on; });
    });
  };
  writing->addRow(t("editor.display.focus_paragraph"), {}, &focusParagraph_);
  writing->addRow(t("editor.display.show_ai"), {}, &showAuthorship_);
  toggle(focusParagraph_, &Prefs::focusParagraph);
  toggle(showAuthorship_, &Prefs::showAuthorship);
  append(*writing);

  // The application.
  auto* app = Gtk::make_managed<SettingsGroup>();
  app->addRow(t("mac.settings.keep_running"), t("mac.settings.keep_running_hint"), &keepRunning_);
  keepRunning_.property_active().signal_changed().connect([this] {
    if (!following_) model_.preferences.keepRunning = keepRunning_.get_active();
  });
  app->addRow(t("mac.settings.login"), t("mac.settings.login_hint"), &login_);
  // Set before the handler is connected, so that showing the current state does not try to change
  // the login item.
  login_.set_active(LoginItem::enabled());
  login_.property_active().signal_changed().connect([this] { loginChanged(); });
  if (DesktopSearch::allowed()) {
    spotlight_ = Gtk::make_managed<Gtk::Switch>();
    spotlight_->set_active(DesktopSearch::shared().enabled());
    app->addRow(t("mac.settings.spotlight"), t("mac.settings.spotlight_hint"), spotlight_);
    spotlight_->property_active().signal_changed().connect(
        [this] { DesktopSearch::shared().setEnabled(spotlight_->get_active()); });
  }
  if (SafariBridge::allowed()) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    box->set_valign(Gtk::Align::CENTER);
    extensionState_ = Gtk::make_managed<Gtk::Label>();
    extensionState_->add_css_class("tvn-secondary");
    extensionOpen_ = Gtk::make_managed<Gtk::Button>(t("mac.settings.safari_open"));
    extensionOpen_->signal_clicked().connect([] { SafariBridge::openSettings(); });
    box->append(*extensionState_);
    box->append(*extensionOpen_);
    app->addRow(t("mac.settings.safari"), t("mac.settings.safari_hint"), box);
    // The host may be installed or removed while Tavrin runs: the state is read again each
    // time the pane comes on screen, never kept from an earlier showing.
    extensionState_->signal_map().connect([this] { showExtensionState(); });
    showExtensionState();
  }
  // Like the search switch above, this one is set once before its handler is connected and
  // follow() leaves it alone, so its handler needs no following_ check. Without a controller the
  // pointer stays null.
  if (Updater::shared().hasController()) {
    autoUpdate_ = Gtk::make_managed<Gtk::Switch>();
    autoUpdate_->set_active(Updater::shared().automaticChecks());
    app->addRow(t("mac.settings.auto_update"), {}, autoUpdate_);
    autoUpdate_->property_active().signal_changed().connect(
        [this] { Updater::shared().setAutomaticChecks(autoUpdate_->get_active()); });
  }
  append(*app);

  // The pickers and preference switches are already connected here, so following_ is what keeps
  // this first fill from being written back.
  follow();
  observers_.push_back(model_.preferences.prefs.changed().connect([this] { follow(); }));
  observers_.push_back(model_.preferences.keepRunning.changed().connect([this] { follow(); }));
}

// Does nothing where the extension's row was not built.
void GeneralPane::showExtensionState() {
  if (!extensionState_) return;
  extensionState_->set_text(
      t(SafariBridge::hostInstalled() ? "mac.settings.safari_on" : "mac.settings.safari_off"));
}

GeneralPane::~GeneralPane() {
  for (auto& each : observers_) each.disconnect();
}

// Adds a drop-down for one string preference and records it for follow(). It is made with no
// chosen entry, so follow() must run afterwards to show the stored value. The handler takes its
// own copy of the values, because the local vector ends with this call.
Gtk::DropDown* GeneralPane::addPicker(SettingsGroup& group, const std::string& title,
                                      std::string Prefs::*field) {
  const DisplayPicker* table = pickerFor(field);
  if (!table) return nullptr;
  std::vector<std::string> labels, values;
  for (const auto& choice : table->choices) {
    labels.push_back(t(choice.label));
    values.emplace_back(choice.value);
  }
  auto* menu = settingsDropDown(labels, -1);
  group.addRow(title, {}, menu);
  pickers_.push_back({field, values, menu});
  menu->property_selected().signal_changed().connect([this, menu, field, values] {
    const guint chosen = menu->get_selected();
    if (chosen >= values.size()) return;
    const std::string value = values[chosen];
    setPref([field, value](Prefs& prefs) { prefs.*field = value; });
  });
  return menu;
}

Gtk::DropDown* GeneralPane::picker(std::string Prefs::*field) {
  for (auto& each : pickers_)
    if (each.field == field) return each.menu;
  return nullptr;
}

// Edits made while follow() is setting the controls are dropped here, which spares each handler
// its own check.
void GeneralPane::setPref(const std::function<void(Prefs&)>& edit) {
  if (!following_) editPrefs(model_, edit);
}

// Brings the controls in step with the model. If the stored value equals values[2], entry 2 is
// selected; if it matches none, the menu shows no selection and the stored value stays as it is.
void GeneralPane::follow() {
  following_ = true;
  const Prefs& prefs = model_.preferences.prefs();
  for (auto& each : pickers_) {
    guint shown = GTK_INVALID_LIST_POSITION;  // a stored value outside the choices
    for (size_t i = 0; i < each.values.size(); ++i)
      if (prefs.*each.field == each.values[i]) shown = guint(i);
    each.menu->set_selected(shown);
  }
  focusParagraph_.set_active(prefs.focusParagraph);
  showAuthorship_.set_active(prefs.showAuthorship);
  keepRunning_.set_active(model_.preferences.keepRunning());
  following_ = false;
}

// With no stored choice the empty string matches entry 0, the desktop's language. A code missing
// from the list matches nothing and leaves the selection unchanged.
void GeneralPane::showLanguageChoice() {
  following_ = true;
  const std::string chosen = AppLanguage::choice().value_or("");
  for (size_t i = 0; i < languageCodes_.size(); ++i)
    if (languageCodes_[i] == chosen) language_->set_selected(guint(i));
  following_ = false;
}

void GeneralPane::loginChanged() {
  if (following_) return;
  // A returned value is the reason for a failure. If switching on fails and the login item stays
  // disabled, the lines below turn the switch off again; following_ stops that from calling
  // LoginItem::set once more.
  if (auto failure = LoginItem::set(login_.get_active()))
    model_.say(t("mac.settings.login_failed", {{"reason", *failure}}));
  // The switch always ends on what the desktop will do.
  following_ = true;
  login_.set_active(LoginItem::enabled());
  following_ = false;
}

}  // namespace tvn
