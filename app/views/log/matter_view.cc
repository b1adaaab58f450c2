/*
 * Shows one thread as a page: a header with the way back and the note count, the thread's notes in
 * a scroller, and a composer below. The constructor wires the controls, and fill() rebuilds the
 * count, the tag labels and the note lines from the held matter and the model. save() writes to
 * the model alone; a new note appears once setMatter() brings a matter that holds it. The
 * composer's margin and send button follow the text, the decision flag and a clock through
 * updateComposer().
 */
#include "views/log/matter_view.h"

#include <glibmm/main.h>
#include <gtkmm/image.h>
#include <gtkmm/shortcutcontroller.h>

#include "log/log_page.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "views/shared/accessible.h"
#include "views/log/log_fonts.h"
#include "views/log/note_line.h"

namespace tvn {

MatterView::MatterView(AppModel& model, Matter matter, std::function<void()> onBack)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      model_(model),
      matter_(std::move(matter)),
      onBack_(std::move(onBack)),
      send_([this] { save(); }) {
  add_css_class("tvn-paper");
  add_css_class("tvn-matter");

  // The header: back to the log, and how many notes the thread holds.
  auto* backBox = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 2);
  auto* chevron = Gtk::make_managed<Gtk::Image>();
  // The button carries its own accessible label, so the icon need not be announced.
  accessible::decorative(*chevron);
  chevron->set_from_icon_name("go-previous-symbolic");
  chevron->set_pixel_size(11);
  backBox->append(*chevron);
  backBox->append(*Gtk::make_managed<Gtk::Label>(t("log.title")));
  back_.set_child(*backBox);
  accessible::label(back_, t("log.title"));
  back_.add_css_class("flat");
  back_.add_css_class("tvn-matter-back");
  back_.signal_clicked().connect([this] { back(); });
  header_.append(back_);
  // An empty box that takes the spare width and so pushes the count to the far end.
  auto* space = Gtk::make_managed<Gtk::Box>();
  space->set_hexpand(true);
  header_.append(*space);
  count_.add_css_class("tvn-matter-count");
  count_.add_css_class("tvn-tnum");
  header_.append(count_);
  headerRow_.setContent(header_);
  headerRow_.set_margin_bottom(18);
  column_.append(headerRow_);
  column_.append(notes_);
  column_.set_margin_top(30);
  column_.set_margin_bottom(24);

  scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller_.set_vexpand(true);
  scroller_.set_child(columnCap_);
  append(scroller_);
  // Opens at the end, and stays there while notes are added, unless the user scrolled up.
  auto adjustment = scroller_.get_vadjustment();
  // Runs when the content or the visible height changes. With an upper bound of 1000 and a page of
  // 400 the end is at 600.
  adjustment->signal_changed().connect([this] {
    auto a = scroller_.get_vadjustment();
    if (stickToEnd_) a->set_value(a->get_upper() - a->get_page_size());
  });
  adjustment->signal_value_changed().connect([this] {
    auto a = scroller_.get_vadjustment();
    // One pixel of slack absorbs rounding: with the end at 600, 599 still sticks and 598 does not.
    stickToEnd_ = a->get_value() >= a->get_upper() - a->get_page_size() - 1;
  });

  // The composer, kept at the bottom.
  composerRow_.setMargin(composerMargin_);
  field_.setPlaceholder(t("log.ph_add"));
  // At least one line high before the text view has laid out its first line.
  field_.set_size_request(-1, LogFonts::shared().lineHeight(field_.get_pango_context()));
  field_.focusOnAppear();
  field_.onSave = [this] { save(); };
  field_.onToggleDecision = [this] {
    decision_ = !decision_;
    updateComposer();
  };
  field_.textChanged().connect([this] { updateComposer(); });
  composerRow_.setContent(field_);
  composerRow_.setTrailing(send_);
  composerCap_.set_margin_top(16);
  composerCap_.set_margin_bottom(26);
  append(composerCap_);

  auto keys = Gtk::ShortcutController::create();
  keys->add_shortcut(Gtk::Shortcut::create(
      Gtk::KeyvalTrigger::create(GDK_KEY_bracketleft, Gdk::ModifierType::CONTROL_MASK),
      Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
        back();
        return true;
      })));
  add_controller(keys);

  // Keeps the composer's time current, at most about 15 seconds behind; returning true keeps the
  // timer running.
  clock_ = Glib::signal_timeout().connect_seconds(
      [this] {
        tick();
        return true;
      },
      15);
  // Lines are made anew when the fonts change.
  fontsChanged_ = LogFonts::shared().changed().connect([this] { fill(); });
  fill();
  updateComposer();
}

// Both callbacks capture this view, so they are cut off first. The lines belong to `lines_`, not
// to the box, and leave it before they are destroyed.
MatterView::~MatterView() {
  clock_.disconnect();
  fontsChanged_.disconnect();
  for (auto& line : lines_) notes_.remove(*line);
}

void MatterView::setMatter(Matter matter) {
  if (matter == matter_) return;
  // A grown thread scrolls to its end even if the user had scrolled up; going from 5 notes to 5
  // edited ones keeps the current setting. Set before fill(), whose new lines change the
  // adjustment.
  if (matter.notes.size() > matter_.notes.size()) stickToEnd_ = true;
  matter_ = std::move(matter);
  fill();
}

void MatterView::back() {
  if (onBack_) onBack_();
}

void MatterView::fill() {
  const auto& notes = model_.log.notes();
  // Worked out from all notes of the model, not just this thread's.
  const auto off = NotesLog::offNotes(notes);
  // The thread counts as done when the note whose uid is the thread's key is done; if the model
  // has no such note, it stays open.
  bool threadDone = false;
  for (const auto& note : notes)
    if (note.uid == matter_.key) threadDone = note.done;
  const auto n = static_cast<std::int64_t>(matter_.notes.size());
  std::string count = t("log.thread_count", {}, n);
  if (threadDone) count += " \u00b7 " + t("log.done");
  count_.set_text(count);
  // The thread's name is not visible in the header, so assistive technologies get it here.
  accessible::label(header_, matter_.name);

  std::vector<std::string> labels;
  for (const auto& tag : NotesLog::noteTagIndex(notes)) labels.push_back(tag.label);
  field_.setTagLabels(std::move(labels));

  // The box must let go of the lines before clear() destroys them.
  for (auto& line : lines_) notes_.remove(*line);
  lines_.clear();
  const std::map<std::string, Matter> one = {{matter_.key, matter_}};
  auto calendar = model_.log.logCalendar();
  // Without a calendar no note starts a day, but the vector still has one entry per note for the
  // loop below.
  const auto days =
      calendar ? newDays(matter_.notes, *calendar) : std::vector<bool>(matter_.notes.size(), false);
  for (size_t i = 0; i < matter_.notes.size(); ++i) {
    const NoteRow& note = matter_.notes[i];
    NoteLineArgs args;
    args.note = note;
    args.newDay = days[i];
    args.first = i == 0;
    args.off = off.contains(note.uid);
    // A done thread says so once, in the header, and its lines leave the label out. In an open
    // thread each done note other than the key note shows its own.
    args.showDone = note.done && !threadDone && note.uid != matter_.key;
    args.inMatter = true;
    lines_.push_back(std::make_unique<NoteLine>(model_, NoteLineHandlers{}));
    lines_.back()->set(args, one);
    notes_.append(*lines_.back());
  }
}

// The pointers hold until the next fill(), which destroys these lines and makes others.
std::vector<NoteLine*> MatterView::lines() {
  std::vector<NoteLine*> out;
  for (auto& line : lines_) out.push_back(line.get());
  return out;
}

void MatterView::tick() {
  updateComposer();
}

void MatterView::updateComposer() {
  composerMargin_.set(model_.log.shortTime(NotesLog::nowMilliseconds()), decision_, false, false);
  // Text of nothing but spaces trims to empty and keeps the button hidden.
  send_.set_visible(!NotesLog::trimmedText(field_.text()).empty());
}

void MatterView::save() {
  // When the model takes no note, the text and the decision flag stay as they were.
  if (!model_.log.addNote(field_.text(), decision_, matter_.key)) return;
  // Reset before the text is cleared, so that an update set off by the text change already sees a
  // plain note.
  decision_ = false;
  field_.setText("");
  updateComposer();
}

}  // namespace tvn
