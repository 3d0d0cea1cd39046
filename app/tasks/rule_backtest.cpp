/*
 * Replays a day's archived radar volumes through one alert rule and keeps the progress in a locked
 * record. run_rule_backtest checks the trigger, lists and trims the volumes, then gives the
 * downloader a callback that judges each scan and updates BacktestProgress. Each return from the
 * run leaves a message behind, while a volume that cannot be read is only logged and counted.
 */
#include "app/tasks/rule_backtest.hpp"

#include <fmt/chrono.h>
#include <fmt/core.h>

#include "app/alerts/scan_detections.hpp"
#include "app/platform/folders.hpp"
#include "app/tasks/archive_tasks.hpp"
#include "base/log.hpp"
#include "dezova/radar/archive_fetch.hpp"

namespace gustline {

BacktestView BacktestProgress::view() const {
  std::lock_guard lock(mutex_);
  return state_;
}
void BacktestProgress::set_message(std::string_view text) {
  // Copied before the lock is taken, so a reader does not wait on this allocation.
  std::string copy(text);
  std::lock_guard lock(mutex_);
  state_.message = std::move(copy);
}
void BacktestProgress::set_total(std::uint64_t total) {
  std::lock_guard lock(mutex_);
  state_.total = total;
}
void BacktestProgress::add_fire_time(base::SysTime at) {
  std::lock_guard lock(mutex_);
  state_.fire_times.push_back(at);
}
void BacktestProgress::finish_volume(bool skipped) {
  std::lock_guard lock(mutex_);
  ++state_.done;
  // The bool adds 0 or 1. Both counts change under one lock, so no view shows more skipped than
  // done.
  state_.skipped += skipped;
}
std::size_t BacktestProgress::fire_count() const {
  std::lock_guard lock(mutex_);
  return state_.fire_times.size();
}

void set_backtest_message(BacktestProgress& progress, std::string_view text) {
  progress.set_message(text);
}

std::optional<base::SysTime> backtest_volume_time(std::string_view name) {
  return parse_compact_timestamp(name);
}

void run_rule_backtest(base::Runtime& runtime, BacktestJob job, const base::Clock& clock) {
  // job is held by value, so its shared pointer keeps the record alive for the whole run; it must
  // not be null.
  BacktestProgress& progress = *job.progress;
  if (!is_scan_trigger(job.rule.trigger))
    return set_backtest_message(progress, "only scan triggers can be replayed from the archive");
  auto listed = dezova::level2::list_level2_volumes(job.site, job.day, clock);
  if (!listed)
    return set_backtest_message(
        progress, fmt::format("listing {} for {:%F} failed: {}", job.site, job.day, listed.error()));
  std::vector<std::string> names = std::move(*listed);
  // Trims from the front: of 30 names the first 6 go. That keeps the newest ones only if the
  // listing runs from oldest to newest.
  if (names.size() > kBacktestVolumes)
    names.erase(names.begin(), names.end() - static_cast<std::ptrdiff_t>(kBacktestVolumes));
  progress.set_total(names.size());
  if (names.empty()) return set_backtest_message(progress, "no volumes archived for that site and day");

  const auto cache_dir = app_dir("cache");
  // The day's volumes download and decode side by side; each is judged in
  // scan-time order as soon as it and those before it are in.
  dezova::level2::download_level2_volumes(runtime, names, cache_dir, [&](std::size_t i, auto scan) {
    // The callback borrows names, job and progress by reference, so the download has to make its
    // last call before it returns. names must keep its order too, since i indexes it.
    const auto time = backtest_volume_time(names[i]);
    if (!scan) {
      base::log_warn("gustline::backtest", "backtest: skipping a volume: {}", scan.error());
      progress.finish_volume(true);
      return;
    }
    const auto detections = scan_trigger_detections(*scan, job.rule.trigger, job.settings.detectors);
    // A volume whose name gives no time cannot be recorded as a firing, but it still counts as
    // done.
    if (job.rule.enabled && time && first_firing_detection(job.rule, detections, job.settings))
      progress.add_fire_time(*time);
    progress.finish_volume(false);
  });
  // One copy serves the whole text, so its numbers belong together.
  const auto view = progress.view();
  // A replay in which volumes could not be read says so: "0 times" alone
  // would read as a quiet day.
  std::string text = fmt::format("done — would have fired {} times", view.fire_times.size());
  if (view.skipped != 0) text += fmt::format(" ({} of {} volumes could not be read)", view.skipped, view.total);
  set_backtest_message(progress, text);
}

}  // namespace gustline
