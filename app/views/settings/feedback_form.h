// The feedback form, shown in a sheet over the main window while signed in: a message to
// the service, then a thank-you. The text is the model's feedbackDraft, so it survives
// closing the sheet; everything else starts afresh with each showing.
#pragma once

#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>
#include <gtkmm/textview.h>
#include <sigc++/connection.h>

#include "model/feedback_send.h"

namespace tvn {

class AppModel;

class FeedbackForm : public Gtk::Box {
 public:
  explicit FeedbackForm(AppModel& model);
  ~FeedbackForm() override;

  // For the tests.
  FeedbackSend& state() { return *send_; }
  Gtk::TextView& text() { return text_; }
  Gtk::Button& sendButton() { return sendButton_; }
  Gtk::Button& cancelButton() { return cancel_; }
  Gtk::Button& doneButton() { return done_; }
  Gtk::Label& error() { return error_; }
  Gtk::Label& placeholder() { return placeholder_; }
  bool showsSent() const;

 private:
  void follow();
  void followDraft();
  void closeSheet();

  AppModel& model_;
  std::shared_ptr<FeedbackSend> send_;
  Gtk::Stack faces_;
  Gtk::TextView text_;
  Gtk::Label placeholder_;
  Gtk::Label error_;
  Gtk::Button cancel_;
  Gtk::Button sendButton_;
  Gtk::Button done_;
  bool following_ = false;
  std::vector<sigc::connection> observers_;
};

}  // namespace tvn
