// app/log: the notes log's model area, tags, threads and the log's fonts; no display needed.
//
// The notes log as the model holds it: the newest notes, the matter the log page is narrowed
// to, and every change of a note. Each change is written field by field with its own clock,
// queued for the service, and followed by a reload of the notes and a request for a sync
// run. Tags, threads, thread names and the finished (off) notes are never stored: the static
// functions derive them from the notes whenever they are needed. The implementation is
// note_ops.cc (changes), note_copy.cc (copy and gather), note_text.cc (tags, paragraphs,
// names) and note_lists.cc (tag index, off notes, threads, the log's calendar).
// Main thread only; nothing here needs a display.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/calendar.h>
#include <unicode/regex.h>

#include "model/observed.h"
#include "store/rows.h"

namespace tvn {

class AppModel;
struct NoteChange;

// One thread: the uid of its first note (the thread key), its name and its notes, oldest
// first.
struct Matter {
  std::string key;
  std::string name;
  std::vector<NoteRow> notes;
  bool operator==(const Matter&) const = default;
};

// One tag of the tag index: its key (lower-cased), the first spelling met, and how many
// notes carry it.
struct TagCount {
  std::string key;
  std::string label;
  std::int64_t n = 0;
  bool operator==(const TagCount&) const = default;
};

class NotesLog {
 public:
  // How many notes the model keeps loaded, newest first.
  static constexpr std::int64_t kLoaded = 2000;
  // The longest note, in user-perceived characters.
  static constexpr std::int32_t kMaxNoteLength = 10000;

  explicit NotesLog(AppModel& app) : app_(app) {}
  NotesLog(const NotesLog&) = delete;
  NotesLog& operator=(const NotesLog&) = delete;

  // ---- State ----
  Observed<std::vector<NoteRow>> notes;
  Observed<std::optional<std::string>> logMatter;

  // Reads the newest notes from the store again.
  void reload();

  // ---- Changes of notes ----
  // Adds a note (to the thread of `line` when given). Returns the new note's uid only when
  // the note was stored: nothing for a blank text, and nothing (with a notice) when the
  // write failed, so that the field keeps what was typed.
  std::optional<std::string> addNote(std::string_view text, bool decision,
                                     std::optional<std::string> line);
  // Reopens a finished thread by its key; true when it was finished. Neither reloads nor
  // asks for a sync: the callers do.
  bool reviveMatter(const std::string& key);
  void markNotesDone(const std::vector<std::string>& uids);
  void markNoteBack(const std::string& uid);
  // Moves a note into the thread of `into`, or with none takes it out of its thread.
  void setNoteLine(const std::string& uid, const std::optional<std::string>& into);
  void setNoteDecision(const std::string& uid, bool on);
  void setNoteReversed(const std::string& uid, bool on);
  void deleteNote(const std::string& uid);
  // Quitting: writes the notes the store refused (the last of each field) to a file kept for
  // the next start, so that quitting never loses them. False when none could be written.
  bool keepForNextLaunch(const std::filesystem::path& storeFile);
  // Starting: stores the notes kept over the last quit, each at the time it was written, and
  // says so; those the store refuses again are kept for the next quit. False when there were
  // none.
  bool restore(const std::filesystem::path& storeFile);
  // Where the refused notes of `storeFile` are kept over a quit.
  static std::vector<std::filesystem::path> keptFiles(const std::filesystem::path& storeFile);
  // The note as plain text (tags as bare words) on the clipboard.
  void copyNote(const std::string& uid);
  // The notes, oldest first, as the paragraphs of a new draft, which is opened.
  void gatherNotes(const std::vector<std::string>& uids);

  // ---- Derived from notes; pure ----
  // The tag pattern: a "#", then the tag's text (group 1), then an optional closing "#".
  static const icu::RegexPattern& tagRe();
  // The tag keys of a text, each once, in order of first appearance.
  static std::vector<std::string> noteTags(std::string_view text);
  // The paragraphs of a text, untrimmed; never empty.
  static std::vector<std::string> noteParagraphs(std::string_view text);
  // The tags of the notes with counts, most used first, then by key.
  static std::vector<TagCount> noteTagIndex(const std::vector<NoteRow>& list);
  // The done notes and the notes whose first note is done.
  static std::set<std::string> offNotes(const std::vector<NoteRow>& list);
  // A thread's name: the first line, trimmed of spaces and tabs.
  static std::string matterName(std::string_view body);
  // The threads among the notes (two or more notes with the same thread key), by key.
  static std::map<std::string, Matter> matters(const std::vector<NoteRow>& list);
  static const std::string& threadKey(const NoteRow& note) {
    return note.line.empty() ? note.uid : note.line;
  }
  // A note's text as typed, made ready to store: line breaks as LF, at most one empty line
  // in a row, trimmed, at most kMaxNoteLength characters. Empty for a blank text.
  static std::string normalised(std::string_view text);
  // A body as plain text: tags as bare words, runs of spaces as one, trimmed.
  static std::string plainText(std::string_view body);
  // The text without white space and line breaks at either end.
  static std::string trimmedText(std::string_view text);
  // The number of maximal runs of characters that are not white space.
  static std::int64_t wordCount(std::string_view text);

  // The calendar in which the log groups notes by day: the account's time zone when it is
  // set and known, else the system's.
  std::unique_ptr<icu::Calendar> logCalendar() const;
  // The day of a note's time (milliseconds since 1970) in the log's calendar, as
  // year * 10000 + month * 100 + day.
  std::int32_t logDay(std::int64_t at) const;
  // The time now in milliseconds since 1970, as notes are stamped.
  static std::int64_t nowMilliseconds();
  // A moment (milliseconds since 1970) as a short time of day in the log's time zone and
  // the interface language ("9:41 AM").
  std::string shortTime(std::int64_t at) const;

 private:
  // A note as addNote stores it: normalised, its thread resolved, stamped.
  struct NewNote {
    std::string body;
    bool decision = false;
    std::optional<std::string> line;
    std::int64_t at = 0;
  };
  // Stores a new note in one write; its uid, or nothing when the store refused it.
  std::optional<std::string> store(const NewNote& note);

  const NoteRow* loaded(std::string_view uid) const;
  // Writes the fields of one note with the clock; the store raises it per field.
  bool write(const std::string& uid, const NoteChange& change, std::int64_t clock,
             std::optional<std::int64_t> at = std::nullopt);
  // Reloads the notes and asks for a sync run.
  void settle();

  AppModel& app_;
  // The last refused note of each field, by the thread it was for ("" for none): the field
  // still holds its text, and a note of that field that is stored makes it needless.
  std::map<std::string, NewNote> refused_;
  // Notes of an earlier run that the store refused again at the start.
  std::vector<NewNote> carried_;
};

}  // namespace tvn
