// A model on a real database in a private home, with a small library of drafts and folders
// seeded through the store, for the tests of the library operations. Drafts and folders are
// named by one letter: draft "c" has the uid "cccccccccccc". Raw SQL reads and writes what
// the operations under test do not: exact keys, times and the outbox tables.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../common/fake_page.h"
#include "../common/temp_home.h"
#include "account/account.h"
#include "model/app_model.h"
#include "platform/keyring_fake.h"

namespace tvn::testing {

// Keys and clocks in their units.
constexpr int64_t kSecond = WriteClock::kSecond;
constexpr int64_t kMinute = WriteClock::kMinute;

inline std::string uid(char letter) {
  return std::string(12, letter);
}

class Library {
 public:
  // Signed out unless the keyring given holds an account: then signed in from the start, as
  // a signed-in run leaves it (the profile beside the keyring item).
  explicit Library(std::shared_ptr<Keyring> keyring = std::make_shared<FakeKeyring>()) {
    if (auto record = keyring->read()) {
      if (auto info = AccountInfo::fromJson(*record)) {
        info->token.clear();
        Defaults::setJson("account.profile", info->toJson());
      }
    }
    Account::useKeyring(std::move(keyring));
    start();
  }

  // A new model on the same home and database, as after a restart.
  void restart() {
    model.reset();
    start();
  }

  // A draft changed at `updatedAt` (seconds since 1970); on the service unless told.
  void add(char letter, double updatedAt, bool onServer = true) {
    const std::string id = uid(letter);
    model->store->createDoc(id, std::string("Draft ") + letter, "{}",
                            std::string("Text of ") + letter, 3, std::nullopt);
    if (onServer) model->store->markOnServer(id);
    exec("UPDATE docs SET updated_at = " + std::to_string(updatedAt) + " WHERE uid = '" + id + "'");
  }
  void folder(char letter, const std::string& name, int64_t sortKey, bool manual = false) {
    model->store->writeFolder(uid(letter), name, sortKey, false, manual, 1);
  }

  // Forgets the queued changes of the seeding and reads the library again.
  void settle() {
    exec("DELETE FROM meta_outbox; DELETE FROM folder_outbox;");
    model->library.reloadList();
  }

  void exec(const std::string& sql) {
    char* error = nullptr;
    sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    ASSERT_EQ(error, nullptr) << error << " in " << sql;
  }
  int64_t integer(const std::string& sql) {
    int64_t value = 0;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
    if (stmt && sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
  }

  // The draft-metadata outbox, each row as "c pinned=1" ("e folder=f", "e folder=-" for
  // none), sorted.
  std::vector<std::string> writes() {
    return rows("SELECT uid, field, value, text FROM meta_outbox");
  }
  // The folder outbox as "f name=Work", "f sort_key=12", sorted.
  std::vector<std::string> folderWrites() {
    return rows("SELECT uid, field, value, text FROM folder_outbox");
  }

  // Every queued change carries a clock newer than `before`, and the field's stored clock is
  // the queued one.
  void expectClocksAfter(int64_t before) {
    static const std::vector<std::pair<std::string, std::string>> columns = {
        {"pinned", "pinned_clock"},   {"archived", "archived_clock"},
        {"deleted", "deleted_clock"}, {"pin_rank", "pin_rank_clock"},
        {"folder", "folder_clock"},   {"folder_rank", "folder_rank_clock"}};
    for (const auto& [field, column] : columns) {
      const std::string where = " FROM meta_outbox WHERE field = '" + field + "'";
      EXPECT_EQ(integer("SELECT COUNT(*)" + where + " AND clock <= " + std::to_string(before)), 0)
          << field << " queued with an old clock";
      EXPECT_EQ(integer("SELECT COUNT(*) FROM meta_outbox o JOIN docs d ON d.uid = o.uid WHERE "
                        "o.field = '" +
                        field + "' AND d." + column + " != o.clock"),
                0)
          << field << " stored with another clock than queued";
    }
  }

  // The drafts of `docs` by uid: "a:p" pinned, "b:a" archived, "d:t" in the trash, "e:f"
  // filed in folder f, joined by spaces.
  std::string state() const {
    std::vector<std::string> parts;
    for (const auto& d : model->library.docs()) {
      std::string part = d.uid.substr(0, 1) + ":";
      if (d.pinned) part += "p";
      if (d.archived) part += "a";
      if (d.deletedAt) part += "t";
      if (d.folder) part += d.folder->substr(0, 1);
      parts.push_back(part);
    }
    std::sort(parts.begin(), parts.end());
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : " ") + p;
    return out;
  }

  // Uids of a list of rows as their letters, in order: "cab".
  static std::string letters(const std::vector<DocRow>& rows) {
    std::string out;
    for (const auto& r : rows) out += r.uid.front();
    return out;
  }
  static std::string letters(const std::vector<const DocRow*>& rows) {
    std::string out;
    for (const DocRow* r : rows) out += r->uid.front();
    return out;
  }
  static std::string letters(const std::vector<FolderRow>& rows) {
    std::string out;
    for (const auto& r : rows) out += r.uid.front();
    return out;
  }

  ~Library() {
    model.reset();
    sqlite3_close(db_);
    Account::useKeyring(std::make_shared<FakeKeyring>());  // no account for later tests
  }

  TempHome home;
  FakePage* page = nullptr;
  std::unique_ptr<AppModel> model;

 private:
  void start() {
    ModelServices services;
    services.makeEditor = [this](const BootInputs&, auto, PageLinks links) {
      auto made = std::make_unique<FakePage>(std::move(links));
      page = made.get();
      return made;
    };
    model = std::make_unique<AppModel>(std::move(services));
    if (!db_) sqlite3_open(model->store->url().c_str(), &db_);
  }

  std::vector<std::string> rows(const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
      const std::string id = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      const std::string field = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
      std::string row = id.substr(0, 1) + " " + field + "=";
      const bool textual = field == "folder" || field == "name";
      if (textual) {
        auto text = sqlite3_column_text(stmt, 3);
        std::string value = text ? reinterpret_cast<const char*>(text) : "-";
        row += field == "folder" && text ? value.substr(0, 1) : value;
      } else if (field == "pin_rank" || field == "folder_rank" || field == "sort_key") {
        row += "#";  // a key: its value is checked where it matters
      } else {
        row += std::to_string(sqlite3_column_int64(stmt, 2));
      }
      out.push_back(row);
    }
    sqlite3_finalize(stmt);
    std::sort(out.begin(), out.end());
    return out;
  }

  sqlite3* db_ = nullptr;
};

}  // namespace tvn::testing
