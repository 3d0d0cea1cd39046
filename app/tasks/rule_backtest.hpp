#pragma once
// The rule backtest: how often a scan rule would have fired on one UTC day of
// one radar site. The newest 24 archived volumes of the day are replayed, one
// after another, through the detector of the rule's trigger and tested
// against the rule's place and threshold as the live engine tests them.
// Nothing is notified or recorded in the live rule state; the replay only
// fills a shared progress record that the rule window reads.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/settings.hpp"
#include "base/clock.hpp"
#include "base/runtime.hpp"

namespace gustline {

inline constexpr std::size_t kBacktestVolumes = 24;

// What the window shows of a replay, copied out under the lock.
struct BacktestView {
  std::vector<base::SysTime> fire_times;  // one per volume at most, in replay order
  std::optional<std::string> message;     // the latest status or result
  std::uint64_t done = 0;                 // volumes evaluated or skipped
  std::uint64_t total = 0;                // volumes to replay, set after the listing
  std::uint64_t skipped = 0;              // of `done`, volumes that could not be read
};

// Shared between the replay task, which writes, and the window, which reads.
// Every change takes the lock, changes one thing and lets go.
class BacktestProgress {
 public:
  BacktestView view() const;
  void set_message(std::string_view text);
  void set_total(std::uint64_t total);
  void add_fire_time(base::SysTime at);
  void finish_volume(bool skipped);
  std::size_t fire_count() const;

 private:
  mutable std::mutex mutex_;
  BacktestView state_;
};

void set_backtest_message(BacktestProgress& progress, std::string_view text);

// The volume's scan time from its archive name (SITE, YYYYMMDD, a separator,
// HHMMSS, a suffix); none when the name is shorter or does not read.
std::optional<base::SysTime> backtest_volume_time(std::string_view name);

// Runs the whole replay (blocking: start it on the runtime's blocking pool).
// `runtime` decodes the volumes; the volume cache of the cache folder serves
// volumes read before and keeps the new ones.
struct BacktestJob {
  AlertRule rule;
  std::string site;
  std::chrono::sys_days day;
  Settings settings;
  std::shared_ptr<BacktestProgress> progress;
};
void run_rule_backtest(base::Runtime& runtime, BacktestJob job, const base::Clock& clock = base::clock());

}  // namespace gustline
