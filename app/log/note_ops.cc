// Changes of notes: adding, finishing and reopening, threads, decisions and deletion. Each
// writes only the fields it changes through the store's note write (which raises the clock
// per field and queues the change), then reloads the notes and asks for a sync run. The
// operations look notes up in the loaded list; a note that is not loaded is left alone.
#include <algorithm>
#include <chrono>

#include "log/notes_log.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "store/outbox.h"
#include "store/text.h"

namespace tvn {
std::int64_t NotesLog::nowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void NotesLog::reload() {
  auto read = app_.store->notes(kLoaded);
  // A note that came by sync may be of any length. What the log lays out (and searches, and
  // tags) is held to the length of the program's own notes, so that no note can stall the
  // window; the store keeps the service's whole text.
  for (auto& note : read) note.body.resize(text::prefixBytes(note.body, kMaxNoteLength));
  notes = std::move(read);
}

const NoteRow* NotesLog::loaded(std::string_view uid) const {
  for (const auto& note : notes())
    if (note.uid == uid) return &note;
  return nullptr;
}

bool NotesLog::write(const std::string& uid, const NoteChange& change, std::int64_t clock,
                     std::optional<std::int64_t> at) {
  return app_.store->writeNote(uid, change, clock, at);
}

void NotesLog::settle() {
  reload();
  app_.sync.syncSoon();
}

std::optional<std::string> NotesLog::addNote(std::string_view text, bool decision,
                                             std::optional<std::string> line) {
  std::string body = normalised(text);
  if (body.empty()) return std::nullopt;
  if (line) {
    // A reply named as the target stands for its thread's first note.
    if (const NoteRow* target = loaded(*line); target && !target->line.empty()) line = target->line;
  }
  const NewNote note{std::move(body), decision, line, nowMilliseconds()};
  const auto uid = store(note);
  if (!uid) {
    // The store undid the whole note; the caller keeps the text for another try, and a quit
    // before that try keeps the note for the next start.
    refused_.insert_or_assign(line.value_or(""), note);
    app_.say(t("log.not_saved"));
    return std::nullopt;
  }
  refused_.erase(line.value_or(""));
  const bool reopened = line && reviveMatter(*line);
  settle();
  if (reopened) app_.say(t("log.back_thread_toast"));
  return uid;
}

std::optional<std::string> NotesLog::store(const NewNote& note) {
  const std::string uid = Store::newUid();
  NoteChange change;
  change.body = note.body;
  if (note.decision) change.decision = true;
  if (note.line) change.line = *note.line;
  if (!write(uid, change, app_.clock(), note.at)) return std::nullopt;
  return uid;
}

bool NotesLog::reviveMatter(const std::string& key) {
  const NoteRow* first = loaded(key);
  if (!first || !first->done) return false;
  NoteChange change;
  change.done = false;
  write(key, change, app_.clock());
  return true;
}

void NotesLog::markNotesDone(const std::vector<std::string>& uids) {
  const auto off = offNotes(notes());
  std::vector<std::string> kept;
  for (const auto& uid : uids) {
    if (off.contains(uid) || !loaded(uid)) continue;
    if (std::find(kept.begin(), kept.end(), uid) == kept.end()) kept.push_back(uid);
  }
  if (kept.empty()) return;

  std::int64_t n = static_cast<std::int64_t>(kept.size());
  bool thread = false;
  if (kept.size() == 1 && loaded(kept.front())->line.empty() &&
      matters(notes()).contains(kept.front())) {
    thread = true;
    n = 0;
    for (const auto& note : notes())
      if (threadKey(note) == kept.front() && !off.contains(note.uid)) ++n;
  }

  NoteChange done;
  done.done = true;
  const std::int64_t clock = app_.clock();
  for (const auto& uid : kept) write(uid, done, clock);
  settle();

  auto undo = app_.whileAlive([this, kept] {
    NoteChange open;
    open.done = false;
    const std::int64_t again = app_.clock();
    for (const auto& uid : kept) write(uid, open, again);
    settle();
  });
  if (uids.size() >= 2)
    app_.say(t("log.done_some", {}, n), std::nullopt, std::move(undo));
  else if (thread)
    app_.say(t("log.done_thread_toast", {}, n), std::nullopt, std::move(undo));
  else
    app_.say(t("log.done_toast"), std::nullopt, std::move(undo));
}

void NotesLog::markNoteBack(const std::string& uid) {
  const NoteRow* note = loaded(uid);
  if (!note) return;
  const NoteRow copy = *note;
  const bool firstOfThread = copy.line.empty() && matters(notes()).contains(uid);

  std::vector<std::string> reopened;
  if (copy.done) {
    NoteChange open;
    open.done = false;
    write(uid, open, app_.clock());
    reopened.push_back(uid);
  }
  bool thread = firstOfThread;
  if (!copy.line.empty()) {
    thread = reviveMatter(copy.line);
    if (thread) reopened.push_back(copy.line);
  }
  settle();

  auto undo = app_.whileAlive([this, reopened] {
    NoteChange done;
    done.done = true;
    const std::int64_t clock = app_.clock();
    for (const auto& id : reopened) write(id, done, clock);
    settle();
  });
  app_.say(t(thread ? "log.back_thread_toast" : "log.back_toast"), std::nullopt, std::move(undo));
}

void NotesLog::setNoteLine(const std::string& uid, const std::optional<std::string>& into) {
  const NoteRow* note = loaded(uid);
  if (!note) return;
  const NoteRow moved = *note;
  const NoteRow* target = into ? loaded(*into) : nullptr;
  if (!target) {
    if (moved.line.empty()) return;
    NoteChange alone;
    alone.line = std::string();
    write(uid, alone, app_.clock());
    settle();
    return;
  }
  const std::string key = threadKey(*target);
  if (key == threadKey(moved)) return;
  std::optional<std::int64_t> oldest;
  for (const auto& n : notes())
    if (threadKey(n) == key && (!oldest || n.at < *oldest)) oldest = n.at;
  // A note never joins a thread that began after it.
  if (oldest && moved.at < *oldest) return;

  // The replies of a moved first note go with it, from the list as it is now.
  std::vector<std::string> replies;
  for (const auto& n : notes())
    if (n.line == uid) replies.push_back(n.uid);
  NoteChange join;
  join.line = key;
  const std::int64_t clock = app_.clock();
  write(uid, join, clock);
  for (const auto& reply : replies) write(reply, join, clock);
  reviveMatter(key);
  settle();
}

void NotesLog::setNoteDecision(const std::string& uid, bool on) {
  const NoteRow* note = loaded(uid);
  if (!note) return;
  NoteChange change;
  change.decision = on;
  // Clearing a decision also clears its reversal.
  if (!on && note->reversed) change.reversed = false;
  write(uid, change, app_.clock());
  settle();
}

void NotesLog::setNoteReversed(const std::string& uid, bool on) {
  // Written without a look at the loaded list; the store writes only an existing note.
  NoteChange change;
  change.reversed = on;
  write(uid, change, app_.clock());
  settle();
}

void NotesLog::deleteNote(const std::string& uid) {
  const NoteRow* note = loaded(uid);
  if (!note) return;
  NoteRow copy = *note;
  // The undo brings back the whole stored body, not the part the log shows.
  if (auto whole = app_.store->noteBody(uid)) copy.body = std::move(*whole);
  NoteChange gone;
  gone.deleted = true;
  write(uid, gone, app_.clock());
  settle();
  app_.say(t("log.deleted"), std::nullopt, app_.whileAlive([this, copy] {
    NoteChange back;
    back.body = copy.body;
    back.deleted = false;
    write(copy.uid, back, app_.clock());
    settle();
  }));
}

}  // namespace tvn
