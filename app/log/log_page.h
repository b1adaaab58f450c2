// The log page's rules, without a display: its view state (composer, search, filters,
// choice, pick mode, reply target), which notes it lists, the chips of its filter row, the
// pick state of a row, Escape, the day a row starts, the entries of a note's menu and the
// spacing of note rows. The views in views/log turn these into widgets; everything here is
// recomputed from the loaded notes on each call.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/calendar.h>

#include "log/notes_log.h"
#include "store/rows.h"

namespace tvn {

// The filters of the log: done notes, decisions, tags (keys, lower-cased, in the order they
// were added) and a text query.
struct LogFilter {
  bool onlyDone = false;
  bool onlyDecisions = false;
  std::vector<std::string> tags;
  std::string query;
  bool operator==(const LogFilter&) const = default;

  // Some filter is on; a query of spaces and tabs only is none.
  bool filtering() const;
  // The notes the log lists, in the given (newest first) order: without a filter the notes
  // that are not off; with one, the notes that pass every filter, off ones included.
  std::vector<NoteRow> shown(const std::vector<NoteRow>& notes) const;
};

// A row's state in pick mode.
enum class NotePick { none, pickable, dim };

// One chip of the log's filter row.
struct LogChip {
  enum class Kind { done, decision, tag };
  Kind kind = Kind::tag;
  std::string key;  // the tag key for a tag chip
  std::string label;
  std::optional<std::int64_t> n;
  bool on = false;
  bool removable = false;
  bool operator==(const LogChip&) const = default;
};

// What the page holds while it is shown; never stored.
struct LogPageState {
  std::string text;
  bool decision = false;
  bool composing = false;
  bool searching = false;
  LogFilter filter;
  std::set<std::string> chosen;
  std::optional<std::string> compose;  // the thread key a saved note joins
  std::optional<std::string> pickFor;  // the note being put into a thread

  // The composer has the keyboard and a text that is not blank.
  bool writing() const;
  // Escape: ends pick mode, else empties the choice, else leaves search mode. False when
  // there was nothing to end.
  bool escape();
  // Leaves search mode: the query goes, the other filters stay.
  void closeSearch();
  void toggle(const std::string& uid);
  // Filters by a tag as well, unless it does so already.
  void addTag(const std::string& tag);
  // Adds or removes a tag filter.
  void switchTag(const std::string& tag);

  // The chips of the filter row for the loaded notes and their tag index.
  std::vector<LogChip> chips(const std::vector<NoteRow>& notes,
                             const std::vector<TagCount>& index) const;
};

// The pick state of a row's note while `picked` is being put into a thread: its own thread
// and threads that began after it can't take it.
NotePick pickState(const NoteRow& row, const NoteRow* picked,
                   const std::map<std::string, Matter>& threads);

// For each note of a list, whether its row starts a day in the calendar: the first always,
// then each whose day differs from the previous note's.
std::vector<bool> newDays(const std::vector<NoteRow>& list, const icu::Calendar& calendar);

// The day heading of a note's time (milliseconds since 1970) in the calendar's zone and the
// interface language: abbreviated month and weekday with the day, and the year only when
// it is not the year of `now`.
std::string dayHeading(std::int64_t at, const icu::Calendar& calendar, std::int64_t now);

// The entries of a note's menu as translation keys, "" for a separator.
std::vector<std::string> noteMenu(const NoteRow& note, bool off, bool inMatter,
                                  const std::map<std::string, Matter>& matters,
                                  std::size_t loadedCount);

// A tag in a paragraph: its bytes [begin, end) (the "#", the tag and a closing "#") and the
// link it opens, "tvn-tag://" and the tag lower-cased and percent-encoded as a host.
struct TagLink {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string url;
  bool operator==(const TagLink&) const = default;
};
std::vector<TagLink> tagLinks(std::string_view paragraph);
// The tag a link opens: the host, percent-decoded, of a "tvn-tag" URL (empty without a
// host); none for any other URL, which is not the log's to handle.
std::optional<std::string> tagOfLink(std::string_view url);

// The vertical spaces of note rows for a face whose lines are `face` pixels high.
struct NoteSpacing {
  int pad = 0;        // above and below every row
  int newDay = 0;     // more above a row that starts a later day
  int paragraph = 0;  // between two paragraphs of a note
  int line = 8;       // between the lines of a paragraph
  bool operator==(const NoteSpacing&) const = default;

  static NoteSpacing of(int face);
};

}  // namespace tvn
