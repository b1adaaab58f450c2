/*
 * Turns loaded notes and the page's state into plain values that a view can draw, changing no
 * note. The filter in LogPageState drives both the list, through LogFilter::shown, and the chips,
 * which also show filters that are on outside search so that they can be removed. Threads reach
 * pickState and noteMenu as a map by thread key. tagLinks and tagOfLink are two halves of one
 * round trip: the first writes a tag into a link and the second reads it back. The only state kept
 * between calls is the date formats in dayHeading.
 */
#include "log/log_page.h"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <glib.h>

#include <algorithm>
#include <cmath>

#include "model/l10n.h"

namespace tvn {
namespace {

// Strips spaces and tabs only; a line break at either end stays and counts as text.
std::string trimSpacesAndTabs(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  const auto end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

// The root locale keeps the result independent of the user's language: under Turkish rules "I"
// would lower to a dotless i and a search for "i" would miss it.
std::string lowered(const std::string& text) {
  // ASCII text, most notes, lowers byte by byte as the root locale lowers it.
  if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  std::string out;
  icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

bool LogFilter::filtering() const {
  return onlyDone || onlyDecisions || !tags.empty() || !trimSpacesAndTabs(query).empty();
}

std::vector<NoteRow> LogFilter::shown(const std::vector<NoteRow>& notes) const {
  // Taken from the full list before any filter, because a note can be off through the first note
  // of its thread, which may itself fail the filters.
  const auto off = NotesLog::offNotes(notes);
  std::vector<NoteRow> out;
  if (!filtering()) {
    for (const auto& note : notes)
      if (!off.contains(note.uid)) out.push_back(note);
    return out;
  }
  const std::string q = lowered(trimSpacesAndTabs(query));
  for (const auto& note : notes) {
    // Each test can only drop a note, so filters narrow one another: done notes, decisions and a
    // query together list only notes that meet all three.
    if (onlyDone && !off.contains(note.uid)) continue;
    if (onlyDecisions && !note.decision) continue;
    if (!tags.empty()) {
      const auto carried = NotesLog::noteTags(note.body);
      // Every chosen tag must be on the note; with two tags chosen, a note carrying one of them is
      // dropped.
      if (!std::all_of(tags.begin(), tags.end(),
                       [&](const std::string& tag) { return contains(carried, tag); }))
        continue;
    }
    // Both sides are lowered, so case does not matter. The query is looked for as one run of text
    // in the stored body, not word by word.
    if (!q.empty() && lowered(note.body).find(q) == std::string::npos) continue;
    out.push_back(note);
  }
  return out;
}

bool LogPageState::writing() const {
  return composing && !NotesLog::trimmedText(text).empty();
}

// Each press ends one layer, the innermost first. With a note being put in a thread, a choice made
// and search open, three presses return true and the fourth returns false, leaving the key for the
// caller.
bool LogPageState::escape() {
  if (pickFor) {
    pickFor.reset();
    return true;
  }
  if (!chosen.empty()) {
    chosen.clear();
    return true;
  }
  if (searching) {
    closeSearch();
    return true;
  }
  return false;
}

void LogPageState::closeSearch() {
  searching = false;
  filter.query.clear();
}

void LogPageState::toggle(const std::string& uid) {
  // erase returns how many it removed, so zero means the note was not chosen and is now added.
  if (!chosen.erase(uid)) chosen.insert(uid);
}

void LogPageState::addTag(const std::string& tag) {
  if (!contains(filter.tags, tag)) filter.tags.push_back(tag);
}

void LogPageState::switchTag(const std::string& tag) {
  auto it = std::find(filter.tags.begin(), filter.tags.end(), tag);
  if (it != filter.tags.end())
    filter.tags.erase(it);
  else
    filter.tags.push_back(tag);
}

std::vector<LogChip> LogPageState::chips(const std::vector<NoteRow>& notes,
                                         const std::vector<TagCount>& index) const {
  std::vector<LogChip> out;
  const auto offCount = static_cast<std::int64_t>(NotesLog::offNotes(notes).size());
  // In search the chip appears only when some note is off, but a filter that is on keeps its chip
  // even at a count of zero, so it can still be switched off.
  if ((searching && offCount > 0) || filter.onlyDone) {
    out.push_back({LogChip::Kind::done, "", t("log.done"),
                   searching ? std::optional(offCount) : std::nullopt, filter.onlyDone,
                   !searching});
  }
  // Unlike the done chip, this one is offered in search even when no note is a decision. Counts
  // cover all the given notes, not just those that pass the filters.
  if (searching || filter.onlyDecisions) {
    std::optional<std::int64_t> n;
    if (searching)
      n = std::count_if(notes.begin(), notes.end(),
                        [](const NoteRow& note) { return note.decision; });
    out.push_back(
        {LogChip::Kind::decision, "", t("log.decision"), n, filter.onlyDecisions, !searching});
  }
  auto entryOf = [&](const std::string& key) -> const TagCount* {
    for (const auto& entry : index)
      if (entry.key == key) return &entry;
    return nullptr;
  };
  std::vector<std::string> keys;
  // Search offers every tag in the index, in its order; otherwise only the tags filtered by are
  // shown, in the order they were added.
  if (searching)
    for (const auto& entry : index) keys.push_back(entry.key);
  else
    keys = filter.tags;
  for (const auto& key : keys) {
    const TagCount* entry = entryOf(key);
    std::optional<std::int64_t> n;
    if (searching && entry) n = entry->n;
    // A tag filter can outlast the last note that carries the tag. With no index entry its chip
    // falls back to the key as label.
    out.push_back({LogChip::Kind::tag, key, "#" + (entry ? entry->label : key), n,
                   contains(filter.tags, key), !searching});
  }
  return out;
}

NotePick pickState(const NoteRow& row, const NoteRow* picked,
                   const std::map<std::string, Matter>& threads) {
  if (!picked) return NotePick::none;
  const std::string& key = NotesLog::threadKey(row);
  if (key == NotesLog::threadKey(*picked)) return NotePick::dim;
  // A note in no thread counts as a thread that began at its own time. Otherwise the start is that
  // of the thread's front note, which NotesLog::matters sorts to be the oldest. With `picked` at
  // 500, a row at 700 is pickable if its thread began at 300, but dim if it stands alone. Equal
  // times are pickable.
  std::int64_t began = row.at;
  if (auto it = threads.find(key); it != threads.end())
    began = it->second.notes.empty() ? 0 : it->second.notes.front().at;
  return picked->at >= began ? NotePick::pickable : NotePick::dim;
}

std::vector<bool> newDays(const std::vector<NoteRow>& list, const icu::Calendar& calendar) {
  // Setting the time changes a calendar, so the work is done on a copy and the caller's stays as
  // it was.
  std::unique_ptr<icu::Calendar> cal(calendar.clone());
  std::vector<bool> out;
  out.reserve(list.size());
  std::int32_t previous = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    UErrorCode status = U_ZERO_ERROR;
    // Whole seconds, as the rows show the time.
    const double seconds = std::floor(static_cast<double>(list[i].at) / 1000.0);
    cal->setTime(seconds * 1000.0, status);
    // One number per date, used only to compare neighbours. ICU months start at 0, so 5 March 2024
    // gives 20240205, which does not match the value NotesLog::logDay gives for that day.
    const std::int32_t day = cal->get(UCAL_YEAR, status) * 10000 +
                             cal->get(UCAL_MONTH, status) * 100 +
                             cal->get(UCAL_DAY_OF_MONTH, status);
    out.push_back(i == 0 || day != previous);
    previous = day;
  }
  return out;
}

std::string dayHeading(std::int64_t at, const icu::Calendar& calendar, std::int64_t now) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> cal(calendar.clone());
  cal->setTime(static_cast<UDate>(now), status);
  const std::int32_t thisYear = cal->get(UCAL_YEAR, status);
  cal->setTime(static_cast<UDate>(at), status);
  // Both years are read in the calendar's zone, so around New Year the answer follows that zone
  // and not UTC.
  const bool sameYear = cal->get(UCAL_YEAR, status) == thisYear;
  // Finding the pattern and making its format are costly and the language is fixed for the
  // process: once per language and form.
  static std::map<std::pair<std::string, bool>, std::unique_ptr<icu::SimpleDateFormat>> formats;
  // This puts an empty slot in the map before the format exists; it must be filled or erased
  // before returning, or the next call would find a null format.
  auto [known, fresh] = formats.try_emplace({L10n::locale(), sameYear});
  if (fresh) {
    const icu::Locale locale(L10n::locale().c_str());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    std::unique_ptr<icu::SimpleDateFormat> made;
    if (U_SUCCESS(status)) {
      // The skeleton only names the fields wanted; the generator gives their order and punctuation
      // in the language.
      const icu::UnicodeString pattern =
          generator->getBestPattern(sameYear ? u"MMMdEEE" : u"yMMMdEEE", status);
      made = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    }
    if (U_FAILURE(status) || !made) {
      formats.erase(known);
      return {};
    }
    known->second = std::move(made);
  }
  icu::SimpleDateFormat& format = *known->second;
  // The zone is not part of the key, so a cached format may still hold the zone of an earlier
  // call.
  if (format.getTimeZone() != calendar.getTimeZone()) format.setTimeZone(calendar.getTimeZone());
  icu::UnicodeString text;
  format.format(static_cast<UDate>(at), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::vector<std::string> noteMenu(const NoteRow& note, bool off, bool inMatter,
                                  const std::map<std::string, Matter>& matters,
                                  std::size_t loadedCount) {
  std::vector<std::string> keys;
  if (off)
    keys.push_back("log.back_to_log");
  else if (note.line.empty() && matters.contains(note.uid))
    keys.push_back("log.done_thread");
  else
    keys.push_back("log.done_mark");
  keys.push_back("");
  if (!inMatter) keys.push_back("log.add_to");
  if (!note.line.empty())
    keys.push_back("log.take_out");
  else if (!inMatter && loadedCount >= 2)
    keys.push_back("log.put_in");
  keys.push_back("");
  keys.push_back(note.decision ? "log.unmark_decision" : "log.mark_decision");
  if (note.decision) keys.push_back(note.reversed ? "log.restore" : "log.reverse");
  keys.push_back("");
  if (!inMatter) keys.push_back("log.select");
  keys.push_back("log.copy");
  keys.push_back("");
  keys.push_back("log.delete");
  return keys;
}

std::vector<TagLink> tagLinks(std::string_view paragraph) {
  std::vector<TagLink> links;
  if (paragraph.find('#') == std::string_view::npos) return links;
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(paragraph.data(), static_cast<int32_t>(paragraph.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(NotesLog::tagRe().matcher(text, status));
  if (U_FAILURE(status)) return links;
  // UTF-16 offsets to UTF-8 bytes: the length of the text before each.
  auto bytes = [&](int32_t at) {
    std::string before;
    icu::UnicodeString(text, 0, at).toUTF8String(before);
    return before.size();
  };
  while (m->find(status) && U_SUCCESS(status)) {
    const int32_t start = m->start(status), end = m->end(status);
    icu::UnicodeString tag = m->group(1, status);
    if (U_FAILURE(status)) break;
    std::string key;
    // Lowered the same way as the keys of NotesLog::noteTagIndex, so the tag read back from the
    // link can be used as a filter key.
    tag.toLower(icu::Locale::getRoot()).toUTF8String(key);
    // Characters a host may not hold are percent-encoded; UTF-8 bytes too.
    char* host = g_uri_escape_string(key.c_str(), "!$&'()*+,;=", FALSE);
    links.push_back({bytes(start), bytes(end), std::string("tvn-tag://") + host});
    g_free(host);
  }
  return links;
}

std::optional<std::string> tagOfLink(std::string_view url) {
  constexpr std::string_view scheme = "tvn-tag:";
  if (url.substr(0, scheme.size()) != scheme) return std::nullopt;
  std::string_view rest = url.substr(scheme.size());
  if (rest.substr(0, 2) != "//") return std::string();
  rest.remove_prefix(2);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // The view need not end in a null byte, so the end is passed as well. A malformed escape gives
  // null, which becomes the empty tag.
  char* decoded = g_uri_unescape_segment(rest.data(), rest.data() + rest.size(), nullptr);
  if (!decoded) return std::string();
  std::string host(decoded);
  g_free(decoded);
  return host;
}

// For a face of 20 the result is pad 18, newDay 28, paragraph 22. For 17 the halves show: pad is
// 16.5 and becomes 17, paragraph is 20.5 and becomes 21.
NoteSpacing NoteSpacing::of(int face) {
  const double f = face;
  // Halves round away from zero, as std::lround does.
  return {static_cast<int>(std::lround(((f + 8) * 2 - f) / 2)),
          static_cast<int>(std::lround(f + 8)), static_cast<int>(std::lround((f + 8) * 1.5 - f)),
          8};
}

}  // namespace tvn
