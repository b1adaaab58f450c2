/*
 * Runs the statistics loads as detached coroutines: a call sets the selection, takes the next
 * generation and starts load(), which awaits the reply and stores it only if that generation is
 * still the latest. The page also emits before its request, so a cleared error shows at once.
 */
#include "model/record_loader.h"

#include "account/account.h"
#include "model/app_model.h"
#include "model/l10n.h"

namespace tvn {

const RecordStats* RecordPageState::current() const {
  // After step() the former period's figures stay in stats_ until the reply comes, so the reply's
  // own period and offset are compared.
  if (!stats_ || !stats_->ready || stats_->period != to_string(period_) ||
      stats_->offset != offset_)
    return nullptr;
  return &*stats_;
}

RecordPageState::Content RecordPageState::content() const {
  if (!model_.sync.account()) return Content::signedOut;
  if (failed_) return Content::failed;
  // Having no figures yet counts as stats; notReady needs a reply that says so.
  if (!stats_ || stats_->ready) return Content::stats;
  return Content::notReady;
}

void RecordPageState::choose(RecordPeriod period) {
  if (period == period_ && offset_ == 0) return reload();
  period_ = period;
  offset_ = 0;
  stats_.reset();
  start();
}

void RecordPageState::step(int delta) {
  const int64_t next = offset_ + delta;
  if (next > 0 || next == offset_) return;
  offset_ = next;
  start();
}

void RecordPageState::reload() {
  start();
}

void RecordPageState::start() {
  load(++generation_).detach();
}

Task<void> RecordPageState::load(int64_t generation) {
  // This copy keeps the flag readable after the wait even if the object is gone.
  auto alive = alive_;
  if (!model_.sync.account()) {
    changed.emit();
    co_return;
  }
  failed_.reset();
  changed.emit();
  std::optional<nlohmann::json> reply;
  bool failed = false;
  try {
    reply = co_await model_.statistics.record(std::string(to_string(period_)), offset_);
  } catch (const APIError&) {
    failed = true;
  }
  // A load the user has left behind keeps nothing.
  if (!*alive || generation != generation_) co_return;
  if (failed)
    failed_ = t("record.offline");
  else
    stats_ = RecordStats(*reply);
  changed.emit();
}

void RecordStripState::reload() {
  load(++generation_).detach();
}

Task<void> RecordStripState::load(int64_t generation) {
  auto alive = alive_;
  if (!model_.sync.account()) {
    stats_.reset();
    changed.emit();
    co_return;
  }
  // Stays empty after an APIError, so a failure clears the strip, whereas the page keeps its old
  // figures beside failed_.
  std::optional<RecordStats> got;
  try {
    got = RecordStats(co_await model_.statistics.record("week", 0));
  } catch (const APIError&) {
  }
  // The flag is tested first because generation_ must not be read once the object is destroyed.
  if (!*alive || generation != generation_) co_return;
  stats_ = std::move(got);
  changed.emit();
}

}  // namespace tvn
