// What the statistics page and the week strip show, and their loads, without a display.
// Each load carries a generation number and only the latest load's outcome is kept, so a
// reply for a period the user has left behind, or for a strip reloaded meanwhile, stores
// nothing. The widgets (views/statistics/record_view.h, views/statistics/record_strip.h) redraw on `changed`.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <sigc++/signal.h>

#include "base/task.h"
#include "model/record_stats.h"

namespace tvn {

class AppModel;

class RecordPageState {
 public:
  enum class Content { signedOut, failed, stats, notReady };

  explicit RecordPageState(AppModel& model) : model_(model) {}
  ~RecordPageState() { *alive_ = false; }
  RecordPageState(const RecordPageState&) = delete;
  RecordPageState& operator=(const RecordPageState&) = delete;

  RecordPeriod period() const { return period_; }
  int64_t offset() const { return offset_; }
  const std::optional<RecordStats>& stats() const { return stats_; }
  const std::optional<std::string>& failed() const { return failed_; }
  // The stats when they are ready and belong to the chosen period and offset.
  const RecordStats* current() const;
  Content content() const;
  bool canStepForward() const { return offset_ < 0; }

  // A tab: another period, or the same one away from the current period, starts it afresh
  // at offset 0 with the figures emptied; the tab already shown at offset 0 reloads.
  void choose(RecordPeriod period);
  // One period back (-1) or forward (+1); never past the current one.
  void step(int delta);
  // Loads the chosen period again, keeping what is shown until the reply comes.
  void reload();

  // Emitted after every change of what is shown.
  sigc::signal<void()> changed;
  // Loads so far, for tests.
  int64_t generation() const { return generation_; }

 private:
  Task<void> load(int64_t generation);
  void start();

  AppModel& model_;
  RecordPeriod period_ = RecordPeriod::week;
  int64_t offset_ = 0;
  std::optional<RecordStats> stats_;
  std::optional<std::string> failed_;
  int64_t generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class RecordStripState {
 public:
  explicit RecordStripState(AppModel& model) : model_(model) {}
  ~RecordStripState() { *alive_ = false; }
  RecordStripState(const RecordStripState&) = delete;
  RecordStripState& operator=(const RecordStripState&) = delete;

  // This week's figures; nothing while signed out, before the first reply or after a failure.
  const std::optional<RecordStats>& stats() const { return stats_; }
  // The strip takes space only for a ready week with a first day.
  bool shown() const { return stats_ && stats_->ready && !stats_->from.empty(); }
  // Loads this week again; the old figures stay until the reply.
  void reload();

  sigc::signal<void()> changed;
  int64_t generation() const { return generation_; }

 private:
  Task<void> load(int64_t generation);

  AppModel& model_;
  std::optional<RecordStats> stats_;
  int64_t generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tvn
