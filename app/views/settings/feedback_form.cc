/*
 * Builds a stack with two pages, the form and the thank-you, and shows the one that fits the state
 * of a FeedbackSend. Typed text is stored in the model's feedbackDraft, and a draft changed
 * elsewhere is copied back into the text view; following_ keeps either direction from echoing into
 * the other. Draft changes go through followDraft and send-state changes through follow, which
 * redraws the widgets from that state. Closing is only asked for here, by clearing a flag in the
 * model.
 */
#include "views/settings/feedback_form.h"

#include <glibmm/main.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/image.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include "model/app_model.h"
#include "model/l10n.h"
#include "views/shared/accessible.h"

namespace tvn {
namespace {

// Start-aligned by default; the thank-you page centres its labels afterwards. A null `css` adds no
// class.
Gtk::Label* label(const std::string& text, const char* css) {
  auto* made = Gtk::make_managed<Gtk::Label>(text);
  made->set_wrap(true);
  made->set_xalign(0);
  if (css) made->add_css_class(css);
  return made;
}

}  // namespace

FeedbackForm::FeedbackForm(AppModel& model)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      model_(model),
      send_(std::make_shared<FeedbackSend>(model)) {
  add_css_class("tvn-feedback");
  set_size_request(440, -1);

  // The form.
  auto* form = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
  form->append(*label(t("app.feedback.title"), "tvn-feedback-title"));
  auto* area = Gtk::make_managed<Gtk::Overlay>();
  area->add_css_class("tvn-feedback-text");
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller->set_size_request(-1, 150);
  text_.set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
  // Tab moves the focus on to the buttons instead of typing a tab character.
  text_.set_accepts_tab(false);
  accessible::label(text_, t("app.feedback.title"));
  scroller->set_child(text_);
  area->set_child(*scroller);
  placeholder_.set_text(t("app.feedback.placeholder"));
  placeholder_.add_css_class("tvn-tertiary");
  placeholder_.set_halign(Gtk::Align::START);
  placeholder_.set_valign(Gtk::Align::START);
  placeholder_.set_can_target(false);  // clicks reach the text
  placeholder_.set_margin_start(5);
  area->add_overlay(placeholder_);
  form->append(*area);
  error_.add_css_class("tvn-error");
  error_.set_wrap(true);
  error_.set_xalign(0);
  form->append(error_);
  auto* note = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  auto* info = Gtk::make_managed<Gtk::Image>();
  accessible::decorative(*info);
  info->set_from_icon_name("dialog-information-symbolic");
  info->add_css_class("tvn-secondary");
  note->append(*info);
  note->append(*label(t("app.feedback.note"), "tvn-secondary"));
  note->add_css_class("tvn-caption");
  form->append(*note);
  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  buttons->set_halign(Gtk::Align::END);
  cancel_.set_label(t("app.action.cancel"));
  cancel_.signal_clicked().connect([this] { closeSheet(); });
  sendButton_.add_css_class("suggested-action");
  sendButton_.signal_clicked().connect([this] { send_->send(); });
  buttons->append(cancel_);
  buttons->append(sendButton_);
  form->append(*buttons);
  faces_.add(*form, "form");

  // The thank-you.
  auto* sent = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
  auto* check = Gtk::make_managed<Gtk::Image>();
  accessible::decorative(*check);
  check->set_from_icon_name("emblem-ok-symbolic");
  check->set_pixel_size(30);
  check->add_css_class("tvn-success");
  check->set_margin_top(6);
  sent->append(*check);
  auto* thanks = label(t("app.feedback.sent_title"), "tvn-feedback-title");
  thanks->set_justify(Gtk::Justification::CENTER);
  thanks->set_xalign(0.5);
  sent->append(*thanks);
  auto* body = label(t("app.feedback.sent_body"), "tvn-secondary");
  body->set_justify(Gtk::Justification::CENTER);
  body->set_xalign(0.5);
  sent->append(*body);
  done_.set_label(t("app.action.done"));
  done_.add_css_class("suggested-action");
  done_.set_halign(Gtk::Align::END);
  done_.signal_clicked().connect([this] { closeSheet(); });
  sent->append(done_);
  faces_.add(*sent, "sent");
  append(faces_);

  // Escape cancels; Ctrl+Return sends, Return on the thank-you closes.
  auto keys = Gtk::EventControllerKey::create();
  // Capturing lets the form see these keys before the focused text view does, which would
  // otherwise take Return as a new line.
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [this](guint key, guint, Gdk::ModifierType state) {
        const bool enter = key == GDK_KEY_Return || key == GDK_KEY_KP_Enter;
        if (key == GDK_KEY_Escape) {
          closeSheet();
          return true;
        }
        // Tested before Ctrl+Return, so on the thank-you Return closes with or without Ctrl. On
        // the form, plain Return falls through to the text view.
        if (enter && send_->sent()) {
          closeSheet();
          return true;
        }
        // Only the Control bit is compared, so other modifiers may be held too. The key is
        // consumed even when sending is not possible, so it never reaches the text.
        if (enter && (state & Gdk::ModifierType::CONTROL_MASK) == Gdk::ModifierType::CONTROL_MASK) {
          if (send_->canSend()) send_->send();
          return true;
        }
        return false;
      },
      false);
  add_controller(keys);

  // The stored draft goes in before the buffer's handler is connected, so restoring it does not
  // count as an edit.
  following_ = true;
  text_.get_buffer()->set_text(model_.navigation.feedbackDraft());
  following_ = false;
  text_.get_buffer()->signal_changed().connect([this] {
    // Replacing the buffer's text deletes and then inserts, which can signal a change while the
    // buffer is empty; without this check that empty text would overwrite the draft.
    if (following_) return;
    following_ = true;
    model_.navigation.feedbackDraft = text_.get_buffer()->get_text().raw();
    following_ = false;
    followDraft();
  });
  observers_.push_back(model_.navigation.feedbackDraft.changed().connect([this] {
    // While typing is being stored, following_ is set and the buffer is left alone: setting its
    // text again would lose the cursor's place.
    if (!following_) {
      following_ = true;
      text_.get_buffer()->set_text(model_.navigation.feedbackDraft());
      following_ = false;
    }
    followDraft();
  }));
  auto refresh = [this] { follow(); };
  observers_.push_back(send_->sending.changed().connect(refresh));
  observers_.push_back(send_->sent.changed().connect(refresh));
  observers_.push_back(send_->error.changed().connect(refresh));
  follow();
  signal_map().connect([this] { text_.grab_focus(); });
}

// The handlers capture this form, while the model and the shared FeedbackSend can outlive it.
FeedbackForm::~FeedbackForm() {
  for (auto& each : observers_) each.disconnect();
}

bool FeedbackForm::showsSent() const {
  return send_->sent();
}

// The send state hears of the edit first, so that follow() draws what results from it.
void FeedbackForm::followDraft() {
  send_->draftEdited();
  follow();
}

void FeedbackForm::follow() {
  faces_.set_visible_child(send_->sent() ? "sent" : "form");
  // This reads the model's draft, not the buffer, so new text must be stored before follow() runs.
  placeholder_.set_visible(model_.navigation.feedbackDraft().empty());
  error_.set_visible(send_->error().has_value());
  error_.set_text(send_->error().value_or(""));
  sendButton_.set_label(t(send_->sending() ? "app.feedback.sending" : "app.feedback.send"));
  sendButton_.set_sensitive(send_->canSend());
}

// The sheet goes with this form: it closes once the click that asked for it is handled.
void FeedbackForm::closeSheet() {
  // The form may be gone when the idle callback runs, so it captures the model instead of this. If
  // the model is gone too, the lock fails and the raw pointer is not used.
  std::weak_ptr<bool> alive = model_.alive();
  AppModel* model = &model_;
  Glib::signal_idle().connect_once([alive, model] {
    if (alive.lock()) model->navigation.feedbackSheet = false;
  });
}

}  // namespace tvn
