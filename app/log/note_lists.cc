// Lists derived from the loaded notes: the tag index, the finished (off) notes, the threads
// with their names, and the calendar the log groups days in. The lists are recomputed on
// every call from at most the loaded notes; the calendar and the time format are made once
// per zone and language.
#include <unicode/datefmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "log/notes_log.h"
#include "model/app_model.h"
#include "model/l10n.h"

namespace tvn {

// Going from the oldest note on, the first spelling met becomes the label, and a tag counts once
// per note. An older "#Work" and a newer note with "#work" twice give the key "work", the label
// "Work" and a count of 2.
std::vector<TagCount> NotesLog::noteTagIndex(const std::vector<NoteRow>& list) {
  std::vector<const NoteRow*> oldestFirst;
  oldestFirst.reserve(list.size());
  for (const auto& note : list) oldestFirst.push_back(&note);
  std::stable_sort(oldestFirst.begin(), oldestFirst.end(),
                   [](const NoteRow* a, const NoteRow* b) { return a->at < b->at; });

  std::vector<TagCount> entries;
  std::unordered_map<std::string, size_t> entryOf;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(tagRe().matcher(icu::UnicodeString(), status));
  if (U_FAILURE(status)) return entries;
  for (const NoteRow* note : oldestFirst) {
    // Quick refusal: most notes carry no tag at all.
    if (note->body.find('#') == std::string::npos) continue;
    // The matcher refers to this string without copying it, so it must live until the last find on
    // this note.
    const icu::UnicodeString body = icu::UnicodeString::fromUTF8(note->body);
    m->reset(body);
    std::unordered_set<size_t> counted;
    while (m->find(status) && U_SUCCESS(status)) {
      icu::UnicodeString group = m->group(1, status);
      if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        continue;
      }
      std::string label;
      group.toUTF8String(label);
      std::string key;
      group.toLower(icu::Locale::getRoot()).toUTF8String(key);
      // The map holds positions in `entries`, not pointers, because push_back may move the
      // elements. The final sort makes these positions stale, so nothing may look them up after
      // it.
      auto [found, fresh] = entryOf.try_emplace(key, entries.size());
      if (fresh) entries.push_back({key, label, 0});
      if (counted.insert(found->second).second) ++entries[found->second].n;
    }
  }
  // Most used first, then by key; keys are unique, so the order is fully settled.
  std::stable_sort(entries.begin(), entries.end(), [](const TagCount& a, const TagCount& b) {
    return a.n != b.n ? a.n > b.n : a.key < b.key;
  });
  return entries;
}

std::set<std::string> NotesLog::offNotes(const std::vector<NoteRow>& list) {
  std::set<std::string> off;
  for (const auto& note : list)
    if (note.done) off.insert(note.uid);
  // Collected apart so that `off` does not grow while it is being tested. Otherwise a note could
  // go off through one that is itself off only through its thread, depending on the order of the
  // list.
  std::vector<std::string> throughFirst;
  for (const auto& note : list)
    if (!note.line.empty() && off.contains(note.line)) throughFirst.push_back(note.uid);
  off.insert(throughFirst.begin(), throughFirst.end());
  return off;
}

std::map<std::string, Matter> NotesLog::matters(const std::vector<NoteRow>& list) {
  // The keys are views into the strings threadKey gives, so those must outlive the loop below;
  // each Matter takes its own copies.
  std::unordered_map<std::string_view, std::vector<const NoteRow*>> groups;
  for (const auto& note : list) groups[threadKey(note)].push_back(&note);
  std::map<std::string, Matter> out;
  for (auto& [key, members] : groups) {
    // A note alone under its key is not a thread, so callers must expect such a key to be missing
    // from the result.
    if (members.size() < 2) continue;
    std::stable_sort(members.begin(), members.end(), [](const NoteRow* a, const NoteRow* b) {
      // Notes of the same time are ordered by uid, so the result does not depend on the order of
      // `list`.
      return a->at != b->at ? a->at < b->at : a->uid < b->uid;
    });
    // The thread is named after the note whose uid is the key, even if another is older. If that
    // note is not in the list, the oldest one present gives the name.
    const NoteRow* first = members.front();
    for (const NoteRow* note : members)
      if (note->uid == key) first = note;
    Matter matter{std::string(key), matterName(first->body), {}};
    matter.notes.reserve(members.size());
    for (const NoteRow* note : members) matter.notes.push_back(*note);
    out.emplace(matter.key, std::move(matter));
  }
  return out;
}

namespace {

// The zone and the language the log's calendar and time format are made for; making them
// is costly (the zone's rules, the language's patterns), so they are made once for each.
struct LogClock {
  std::string zone;      // the account's zone id, or "" for the machine's
  std::string hostZone;  // the TZ variable the machine's zone was found through
  std::string calendarLocale;
  std::string language;
  std::unique_ptr<icu::Calendar> calendar;
  std::unique_ptr<icu::DateFormat> shortTime;
};

// The reference is to one shared clock that is rebuilt in place when the zone or a language
// changes, so use it before the next call and do not keep it.
const LogClock& logClock(const std::optional<std::string>& accountZone) {
  static LogClock clock;
  const std::string zone = accountZone ? *accountZone : std::string();
  const char* tz = std::getenv("TZ");
  // The "=" tells a TZ that is set but empty ("=") from one that is not set ("").
  const std::string hostZone = tz ? std::string("=") + tz : std::string();
  const std::string calendarLocale = icu::Locale::getDefault().getName();
  const std::string& language = L10n::locale();
  // The calendar is tested too, so a build that failed is tried again on the next call instead of
  // being taken as current.
  if (clock.zone == zone && clock.hostZone == hostZone && clock.calendarLocale == calendarLocale &&
      clock.language == language && clock.calendar)
    return clock;
  // Replaced before the build, so a failure leaves null members and not a calendar or format of
  // the former zone.
  clock = LogClock{zone, hostZone, calendarLocale, language, nullptr, nullptr};
  std::unique_ptr<icu::TimeZone> found;
  if (!zone.empty()) {
    found.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    // ICU answers an id it does not know with its "unknown" zone, not with null; that case falls
    // back to the machine's zone.
    if (*found == icu::TimeZone::getUnknown()) found.reset();
  }
  if (!found) found.reset(icu::TimeZone::detectHostTimeZone());
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(
      icu::Calendar::createInstance(found.release(), icu::Locale::getDefault(), status));
  if (U_FAILURE(status)) return clock;
  clock.shortTime.reset(
      icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icu::Locale(language.c_str())));
  if (clock.shortTime) clock.shortTime->setTimeZone(calendar->getTimeZone());
  clock.calendar = std::move(calendar);
  return clock;
}

}  // namespace

std::unique_ptr<icu::Calendar> NotesLog::logCalendar() const {
  const auto& clock = logClock(app_.sync.accountZone());
  if (!clock.calendar) return nullptr;
  // Each caller gets its own copy, since setting a time on the shared calendar would change it for
  // the others.
  return std::unique_ptr<icu::Calendar>(clock.calendar->clone());
}

// The local date as one number, with months counted from 1: 5 March 2024 gives 20240305. 0 means
// the day could not be worked out.
std::int32_t NotesLog::logDay(std::int64_t at) const {
  auto calendar = logCalendar();
  if (!calendar) return 0;
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(static_cast<UDate>(at), status);
  const int32_t year = calendar->get(UCAL_YEAR, status);
  const int32_t month = calendar->get(UCAL_MONTH, status) + 1;
  const int32_t day = calendar->get(UCAL_DAY_OF_MONTH, status);
  return U_FAILURE(status) ? 0 : year * 10000 + month * 100 + day;
}

std::string NotesLog::shortTime(std::int64_t at) const {
  const auto& clock = logClock(app_.sync.accountZone());
  // Either part can be missing after a failed build; the time is then shown as empty text.
  if (!clock.shortTime || !clock.calendar) return {};
  icu::UnicodeString text;
  clock.shortTime->format(static_cast<UDate>(at), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace tvn
