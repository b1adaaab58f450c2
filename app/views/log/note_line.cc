#include "views/log/note_line.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/tooltip.h>
#include <pangomm/attrlist.h>

#include <algorithm>

#include "log/log_font_files.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "views/accessible.h"
#include "views/log/log_fonts.h"
#include "views/menu_items.h"

namespace tvn {
namespace {

// The marks that take the Chinese face in a note with an ideograph.
bool takesChineseFace(gunichar c) {
  return c == 0x201C || c == 0x201D || c == 0x2026 || c == 0x2014;
}

// The paragraph as Pango markup: the text escaped, each tag a link.
std::string markupOf(const std::string& paragraph) {
  std::string out;
  size_t at = 0;
  for (const auto& link : tagLinks(paragraph)) {
    out += Glib::Markup::escape_text(paragraph.substr(at, link.begin - at)).raw();
    out += "<a href=\"" + Glib::Markup::escape_text(link.url).raw() + "\">" +
           Glib::Markup::escape_text(paragraph.substr(link.begin, link.end - link.begin)).raw() +
           "</a>";
    at = link.end;
  }
  out += Glib::Markup::escape_text(paragraph.substr(at)).raw();
  return out;
}

// The faces of a paragraph (byte ranges of its plain text) and its line height.
Pango::AttrList attributesOf(const std::string& paragraph, bool chinesePunctuation,
                             int lineHeight) {
  Pango::AttrList attributes;
  auto face = Pango::Attribute::create_attr_font_desc(LogFonts::shared().face());
  attributes.insert(face);
  if (chinesePunctuation && LogFonts::shared().cjk()) {
    const char* text = paragraph.c_str();
    for (const char* p = text; *p; p = g_utf8_next_char(p)) {
      if (!takesChineseFace(g_utf8_get_char(p))) continue;
      auto cjk = Pango::Attribute::create_attr_font_desc(*LogFonts::shared().cjk());
      cjk.set_start_index(static_cast<unsigned>(p - text));
      cjk.set_end_index(static_cast<unsigned>(g_utf8_next_char(p) - text));
      attributes.insert(cjk);
    }
  }
  PangoAttribute* height = pango_attr_line_height_new_absolute(lineHeight * PANGO_SCALE);
  pango_attr_list_insert(attributes.gobj(), height);
  return attributes;
}

// A tooltip whose text is looked up when it is about to show: the rows of a long list are
// many, and a tooltip is seldom shown.
void tipOnDemand(Gtk::Widget& widget, const char* key) {
  widget.set_has_tooltip(true);
  widget.signal_query_tooltip().connect(
      [key](int, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tip) {
        tip->set_text(t(key));
        return true;
      },
      false);
}

}  // namespace

NoteLine::NoteLine(AppModel& model, const NoteLineHandlers& handlers)
    : model_(model), handlers_(handlers) {
  add_css_class("tvn-note-line");
  set_overflow(Gtk::Overflow::VISIBLE);

  row_.set_parent(*this);

  row_.setMargin(margin_);
  block_.add_css_class("tvn-note-block");
  content_.append(block_);
  row_.setContent(content_);

  more_.set_icon_name("view-more-symbolic");
  more_.add_css_class("flat");
  more_.add_css_class("tvn-note-more");
  more_.set_size_request(28, 28);
  tipOnDemand(more_, "log.more");
  accessible::label(more_, t("log.more"));
  more_.set_opacity(0);
  more_.signal_clicked().connect([this] { popMenu(&more_); });
  row_.setTrailing(more_);

  auto motion = Gtk::EventControllerMotion::create();
  motion->signal_enter().connect([this](double, double) { setHovering(true); });
  motion->signal_leave().connect([this] { setHovering(false); });
  add_controller(motion);

  // Pick mode: the whole row is one target and nothing inside it takes the click. Out of
  // it, Ctrl+click on the text adds the note to the choice, alongside the text's own clicks.
  auto press = Gtk::GestureClick::create();
  press->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  press->signal_pressed().connect([this, press = press.get()](int, double x, double y) {
    if (args_.pick == NotePick::pickable) {
      press->set_state(Gtk::EventSequenceState::CLAIMED);
      pickClick();
      return;
    }
    if ((press->get_current_event_state() & Gdk::ModifierType::CONTROL_MASK) !=
        Gdk::ModifierType::CONTROL_MASK)
      return;
    for (auto* at = pick(x, y); at && at != this; at = at->get_parent())
      if (at == &block_) {
        controlClick();
        return;
      }
  });
  add_controller(press);

  auto context = Gtk::GestureClick::create();
  context->set_button(GDK_BUTTON_SECONDARY);
  context->signal_pressed().connect([this, context = context.get()](int, double, double) {
    context->set_state(Gtk::EventSequenceState::CLAIMED);
    popMenu(nullptr);
  });
  add_controller(context);

  fontsChanged_ = LogFonts::shared().changed().connect([this] {
    LogFonts::shared().use(*this);
    contextSerial_ = pango_context_get_serial(get_pango_context()->gobj());
    lineHeight_ = LogFonts::shared().lineHeight(get_pango_context());
    spacing_ = NoteSpacing::of(lineHeight_);
    if (filled_) fillText();
    queue_resize();
  });
  LogFonts::shared().use(*this);
}

NoteLine::~NoteLine() {
  *alive_ = false;
  fontsChanged_.disconnect();
  if (day_) day_->unparent();
  row_.unparent();
}

void NoteLine::set(const NoteLineArgs& args, const std::map<std::string, Matter>& matters) {
  // A row is bound again on every change of the list; what it already shows stays as it is,
  // so that only rows whose note changed are laid out again.
  // The face's line height follows the row's Pango context, which changes as the row
  // comes into a window and when the log's fonts arrive.
  const guint serial = pango_context_get_serial(get_pango_context()->gobj());
  const bool sameFace = lineHeight_ >= 0 && serial == contextSerial_;
  if (!sameFace) {
    contextSerial_ = serial;
    lineHeight_ = LogFonts::shared().lineHeight(get_pango_context());
    spacing_ = NoteSpacing::of(lineHeight_);
  }
  const bool fresh = !filled_ || !sameFace;
  const bool same = !fresh && args == args_;
  const bool sameBody =
      !fresh && args.note.body == args_.note.body && args.note.reversed == args_.note.reversed;
  const bool sameSpace = !fresh && args.newDay == args_.newDay && args.first == args_.first;
  args_ = args;
  filled_ = true;
  fillHint(matters);
  menuKeys_ = noteMenu(args.note, args.off, args.inMatter, matters, model_.log.notes().size());
  if (same) return;

  if (day_) day_->set_visible(false);
  if (args.newDay) {
    if (auto calendar = model_.log.logCalendar()) {
      dayLabel().set_visible(true);
      day_->set_text(dayHeading(args.note.at, *calendar, NotesLog::nowMilliseconds()));
    }
  }
  // The time in whole seconds, as the note's moment is shown.
  margin_.set(model_.log.shortTime(args.note.at / 1000 * 1000), args.note.decision,
              args.note.reversed, args.showDone);
  if (!sameBody) fillText();
  if (args.chosen)
    block_.add_css_class("tvn-note-chosen");
  else
    block_.remove_css_class("tvn-note-chosen");

  set_opacity(args.pick == NotePick::dim ? 0.28 : 1);
  set_can_target(args.pick != NotePick::dim);
  if (args.pick == NotePick::pickable)
    add_css_class("tvn-pickable");
  else
    remove_css_class("tvn-pickable");
  if (args.pick == NotePick::dim) setHovering(false);
  if (!sameBody) accessible::label(*this, NotesLog::matterName(args.note.body));
  if (!sameSpace) queue_resize();
}

void NoteLine::fillText() {
  block_.setSpacing(spacing_.paragraph);
  const bool chinese = LogFontFiles::hasHan(args_.note.body);
  const int lineHeight = lineHeight_ + spacing_.line;
  const auto paragraphs = NotesLog::noteParagraphs(args_.note.body);
  // The labels of the last note are kept and given the new text; only a note with more
  // paragraphs makes new ones.
  while (texts_.size() > paragraphs.size()) {
    block_.remove(*texts_.back());
    texts_.pop_back();
  }
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    const auto& paragraph = paragraphs[i];
    if (i == texts_.size()) {
      auto* label = Gtk::make_managed<Gtk::Label>();
      label->add_css_class("tvn-note-text");
      label->set_wrap(true);
      label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
      label->set_xalign(0);
      label->set_halign(Gtk::Align::FILL);
      label->signal_activate_link().connect(
          [this](const Glib::ustring& uri) { return openLink(uri.raw()); }, false);
      block_.append(*label);
      texts_.push_back(label);
    }
    Gtk::Label* label = texts_[i];
    if (args_.note.reversed)
      label->add_css_class("tvn-note-reversed");
    else
      label->remove_css_class("tvn-note-reversed");
    label->set_markup(markupOf(paragraph));
    auto attributes = attributesOf(paragraph, chinese, lineHeight);
    label->set_attributes(attributes);
  }
}

void NoteLine::fillHint(const std::map<std::string, Matter>& matters) {
  hintKey_.clear();
  const Matter* thread = nullptr;
  if (!args_.inMatter) {
    const std::string& key = args_.note.line.empty() ? args_.note.uid : args_.note.line;
    if (auto it = matters.find(key); it != matters.end()) thread = &it->second;
  }
  if (!thread) {
    if (hint_) hint_->set_visible(false);
    return;
  }
  hint().set_visible(true);
  hintKey_ = thread->key;
  if (!args_.note.line.empty()) {
    hintText_->set_text(thread->name);
    hintText_->add_css_class("tvn-secondary");
  } else {
    const auto n = static_cast<std::int64_t>(thread->notes.size()) - 1;
    hintText_->set_text(t("log.more", {}, n));
    hintText_->add_css_class("tvn-secondary");
  }
}

Gtk::Button& NoteLine::hint() {
  if (hint_) return *hint_;
  hint_ = Gtk::make_managed<Gtk::Button>();
  hint_->add_css_class("flat");
  hint_->add_css_class("tvn-note-hint");
  hint_->set_halign(Gtk::Align::START);
  hint_->set_margin_top(6);
  tipOnDemand(*hint_, "log.open_thread");
  hint_->set_visible(false);
  auto* hintBox = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("go-jump-symbolic");
  icon->set_pixel_size(10);
  icon->add_css_class("tvn-tertiary");
  hintBox->append(*icon);
  hintText_ = Gtk::make_managed<Gtk::Label>();
  hintText_->set_ellipsize(Pango::EllipsizeMode::END);
  hintText_->set_single_line_mode(true);
  hintBox->append(*hintText_);
  hint_->set_child(*hintBox);
  hint_->signal_clicked().connect([this] {
    const std::string key = hintKey_;
    if (handlers_.onOpen) later([this, key] { handlers_.onOpen(key); });
  });
  content_.append(*hint_);
  return *hint_;
}

Gtk::Label& NoteLine::dayLabel() {
  if (day_) return *day_;
  day_ = Gtk::make_managed<Gtk::Label>();
  day_->add_css_class("tvn-log-day");
  day_->set_visible(false);
  day_->insert_before(*this, row_);
  return *day_;
}

std::vector<Gtk::Label*> NoteLine::paragraphs() {
  std::vector<Gtk::Label*> out;
  for (auto* child = block_.get_first_child(); child; child = child->get_next_sibling())
    if (auto* label = dynamic_cast<Gtk::Label*>(child)) out.push_back(label);
  return out;
}

void NoteLine::setHovering(bool on) {
  hovering_ = on;
  more_.set_opacity(on ? 1 : 0);
  if (on)
    add_css_class("tvn-hover");
  else
    remove_css_class("tvn-hover");
}

bool NoteLine::openLink(const std::string& uri) {
  auto tag = tagOfLink(uri);
  if (!tag) return false;  // not a tag: the system's to open
  if (handlers_.onTag) {
    const std::string value = *tag;
    later([this, value] { handlers_.onTag(value); });
  }
  return true;
}

void NoteLine::pickClick() {
  if (args_.pick != NotePick::pickable || !handlers_.onPicked) return;
  const std::string uid = args_.note.uid;
  later([this, uid] { handlers_.onPicked(uid); });
}

void NoteLine::controlClick() {
  if (!handlers_.onChoose) return;
  const std::string uid = args_.note.uid;
  later([this, uid] { handlers_.onChoose(uid); });
}

void NoteLine::runMenu(const std::string& key) {
  const NoteRow note = args_.note;
  const std::string& uid = note.uid;
  auto& log = model_.log;
  if (key == "log.back_to_log") {
    later([&log, uid] { log.markNoteBack(uid); });
  } else if (key == "log.done_thread" || key == "log.done_mark") {
    later([&log, uid] { log.markNotesDone({uid}); });
  } else if (key == "log.add_to") {
    if (handlers_.onAdd) later([this, uid] { handlers_.onAdd(uid); });
  } else if (key == "log.take_out") {
    later([&log, uid] { log.setNoteLine(uid, std::nullopt); });
  } else if (key == "log.put_in") {
    if (handlers_.onPut) later([this, uid] { handlers_.onPut(uid); });
  } else if (key == "log.mark_decision" || key == "log.unmark_decision") {
    const bool on = !note.decision;
    later([&log, uid, on] { log.setNoteDecision(uid, on); });
  } else if (key == "log.reverse" || key == "log.restore") {
    const bool on = !note.reversed;
    later([&log, uid, on] { log.setNoteReversed(uid, on); });
  } else if (key == "log.select") {
    if (handlers_.onChoose) later([this, uid] { handlers_.onChoose(uid); });
  } else if (key == "log.copy") {
    later([&log, uid] { log.copyNote(uid); });
  } else if (key == "log.delete") {
    later([&log, uid] { log.deleteNote(uid); });
  }
}

void NoteLine::popMenu(Gtk::Widget* anchor) {
  std::vector<ActionItem> items;
  for (const auto& key : menuKeys_) {
    if (key.empty()) {
      items.push_back(ActionItem::divider());
      continue;
    }
    ActionItem item;
    item.title = t(key);
    item.handler = [this, key, alive = alive_] {
      if (*alive) runMenu(key);
    };
    items.push_back(std::move(item));
  }
  PopupMenu::pop(items, anchor, false, this);
}

void NoteLine::later(std::function<void()> work) {
  Glib::signal_idle().connect_once([alive = alive_, work = std::move(work)] {
    if (*alive) work();
  });
}

int NoteLine::topSpace() const {
  return spacing_.pad + (args_.newDay && !args_.first ? spacing_.newDay : 0);
}

Gtk::SizeRequestMode NoteLine::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void NoteLine::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                             int& minimumBaseline, int& naturalBaseline) const {
  row_.measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
  minimumBaseline = naturalBaseline = -1;
  if (orientation == Gtk::Orientation::VERTICAL) {
    const int extra = topSpace() + spacing_.pad;
    minimum += extra;
    natural += extra;
  }
}

void NoteLine::size_allocate_vfunc(int width, int height, int) {
  const int top = topSpace();
  row_.size_allocate(Gtk::Allocation(0, top, width, std::max(0, height - top - spacing_.pad)), -1);
  if (!day_ || !day_->get_visible()) return;
  int min = 0, dayWidth = 0, dayHeight = 0, b1 = -1, b2 = -1;
  day_->measure(Gtk::Orientation::HORIZONTAL, -1, min, dayWidth, b1, b2);
  day_->measure(Gtk::Orientation::VERTICAL, dayWidth, min, dayHeight, b1, b2);
  int timeHeight = 0;
  margin_.measure(Gtk::Orientation::VERTICAL, -1, min, timeHeight, b1, b2);
  // Above the time line, right-aligned with it, its foot 17 pixels above the line's foot.
  const int y = std::max(0, top + timeHeight - 17 - dayHeight);
  day_->size_allocate(Gtk::Allocation(LogRow::kMarginWidth - dayWidth, y, dayWidth, dayHeight), -1);
}

}  // namespace tvn
