/*
 * Pairs queued rows with their drafts inside one transaction, so both come from the same snapshot.
 */
#include "store/spot_read.h"

namespace tvn {

SpotRead::SpotRead(std::filesystem::path file)
    : file_(std::move(file)), db_(Connection::reading(file_)) {}

std::optional<std::vector<SpotRead::Queued>> SpotRead::batch(std::int64_t limit) {
  if (!db_ || !db_->exec("BEGIN")) return std::nullopt;
  // spotItemOn gives none for a failed read as for a missing draft; comparing this count keeps a
  // failure from passing as a draft gone.
  const auto failures = db_->failures();
  std::vector<Queued> out;
  for (auto& row : Store::spotQueueOn(*db_, limit)) {
    auto doc = Store::spotItemOn(*db_, row.uid);
    out.push_back({std::move(row), std::move(doc)});
  }
  const bool read = db_->failures() == failures;
  // Ended after failed reads too, or the next batch's BEGIN would fail.
  db_->exec("COMMIT");
  if (!read) return std::nullopt;
  return out;
}

}  // namespace tvn
