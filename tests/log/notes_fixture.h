// A model on a real database with notes seeded through the store, for the tests of the note
// operations. Notes are named by one letter: note "a" has the uid "aaaaaaaaaaaa". The note
// outbox is read back as "a done=1" or "a body=text" rows.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "../model/library_fixture.h"
#include "model/commands_port.h"

namespace tvn::testing {

// Takes what the model puts on the clipboard.
class ClipboardPort : public CommandsPort {
 public:
  void chooseSaveFile(const std::string&, const std::string&, bool,
                      std::function<void(std::optional<std::filesystem::path>)>) override {}
  void setClipboard(const ClipboardContent& content) override { clipboard = content; }
  void print(const std::string&) override {}
  void popMenu(std::vector<ActionItem>, const std::string&, bool) override {}
  std::optional<ClipboardContent> clipboard;
};

struct SeedNote {
  char letter;
  int64_t at;
  std::string body;
  char line = 0;  // letter of the thread's first note
  bool done = false;
  bool decision = false;
  bool reversed = false;
};

class NotesFixture : public ::testing::Test {
 protected:
  NotesFixture() {
    sqlite3_open(m.store->url().c_str(), &db_);
    m.commands.commandsPort = &port;
  }
  ~NotesFixture() override {
    // `m` is the first model; a test may have restarted the library since.
    lib.model->commands.commandsPort = nullptr;
    sqlite3_close(db_);
  }

  // Seeds the notes, forgets their queued changes and loads them.
  void seed(const std::vector<SeedNote>& notes) {
    for (const auto& n : notes) {
      NoteChange change;
      change.body = n.body;
      if (n.line) change.line = uid(n.line);
      if (n.done) change.done = true;
      if (n.decision) change.decision = true;
      if (n.reversed) change.reversed = true;
      ASSERT_TRUE(m.store->writeNote(uid(n.letter), change, 1, n.at));
    }
    lib.exec("DELETE FROM note_outbox");
    m.log.reload();
    m.notice = std::nullopt;
  }

  // The note outbox as "a done=1", "b line=a", "c body=text" (a line or body of a letter's
  // uid is shown as the letter), sorted.
  std::vector<std::string> queued() {
    std::vector<std::string> out;
    each("SELECT uid, field, value, text FROM note_outbox", [&](sqlite3_stmt* s) {
      std::string field = column(s, 1);
      std::string row = column(s, 0).substr(0, 1) + " " + field + "=";
      if (field == "body" || field == "line") {
        std::string text = column(s, 3);
        row += field == "line" && text.size() == 12 ? text.substr(0, 1) : text;
      } else {
        row += std::to_string(sqlite3_column_int64(s, 2));
      }
      out.push_back(row);
    });
    std::sort(out.begin(), out.end());
    return out;
  }
  // The distinct clocks of the queued rows.
  std::set<int64_t> queuedClocks() {
    std::set<int64_t> clocks;
    each("SELECT clock FROM note_outbox",
         [&](sqlite3_stmt* s) { clocks.insert(sqlite3_column_int64(s, 0)); });
    return clocks;
  }
  // A stored column of a note, as text.
  std::string stored(char letter, const std::string& column) {
    std::string value = "-";
    each("SELECT " + column + " FROM notes WHERE uid = '" + uid(letter) + "'",
         [&](sqlite3_stmt* s) { value = this->column(s, 0); });
    return value;
  }
  void clearQueue() { lib.exec("DELETE FROM note_outbox"); }
  // The loaded notes as their letters, in order, with "*" for a done one.
  std::string loaded() {
    std::string out;
    for (const auto& n : m.log.notes()) out += n.uid.substr(0, 1) + (n.done ? "*" : "");
    return out;
  }
  const NoteRow* find(const std::string& id) {
    for (const auto& n : m.log.notes())
      if (n.uid == id) return &n;
    return nullptr;
  }
  void undo() {
    auto action = m.noticeUndo();
    ASSERT_TRUE(action) << "the notice has no undo";
    action();
  }

  Library lib;
  AppModel& m = *lib.model;
  ClipboardPort port;

 private:
  static std::string column(sqlite3_stmt* s, int i) {
    auto text = sqlite3_column_text(s, i);
    return text ? reinterpret_cast<const char*>(text) : "NULL";
  }
  void each(const std::string& sql, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) row(stmt);
    sqlite3_finalize(stmt);
  }
  sqlite3* db_ = nullptr;
};

}  // namespace tvn::testing
