#pragma once
// The scrubber's loop settings: the archive-day row (a UTC day stepped back
// or forward, or picked in a calendar), "⏮" and "Loop", the speed and the
// live loop's length. The body draws from the values it is given and returns
// what changed; the frame applies that to the active pane and the settings.

#include <chrono>
#include <cstdint>
#include <optional>

#include "base/clock.hpp"

namespace gustline {

struct Pane;

// The earliest day the calendar accepts.
inline constexpr std::chrono::year_month_day kEarliestArchiveDay{std::chrono::year{1991}, std::chrono::June,
                                                                 std::chrono::day{5}};

struct ArchiveDayChoice {
  std::chrono::year_month_day day{};
  bool follow_live = false;
  friend bool operator==(const ArchiveDayChoice&, const ArchiveDayChoice&) = default;
};

// The left caret: the day before, not following live (at the calendar
// type's first day nothing changes).
ArchiveDayChoice archive_day_back(ArchiveDayChoice now);
// The right caret (only while the day is before today): the next day.
std::optional<ArchiveDayChoice> archive_day_forward(ArchiveDayChoice now, std::chrono::year_month_day today);
// A calendar pick held to the earliest day .. today; today follows live.
ArchiveDayChoice archive_day_pick(std::chrono::year_month_day picked, std::chrono::year_month_day today);
// Today's UTC date by the program's clock.
std::chrono::year_month_day utc_today(base::SysTime now);

// The archive-day row; a changed day or live flag, if any.
std::optional<ArchiveDayChoice> show_archive_day_row(ArchiveDayChoice now, std::chrono::year_month_day today);

struct LoopSettingsView {
  ArchiveDayChoice day{};
  std::chrono::year_month_day today{};
  bool looping = false;
  float speed = 5;                      // frames per second
  std::uint64_t live_loop_frames = 10;  // the setting
};
struct LoopSettingsOutcome {
  std::optional<ArchiveDayChoice> day{};
  bool first_frame = false;  // "⏮"
  std::optional<bool> looping{};
  std::optional<float> speed{};                   // held to 1..15
  std::optional<std::uint64_t> live_loop_frames{};  // held to 2..30
  friend bool operator==(const LoopSettingsOutcome&, const LoopSettingsOutcome&) = default;
};
LoopSettingsView loop_settings_view(const Pane& pane, std::uint64_t live_loop_frames, base::SysTime now);
LoopSettingsOutcome show_loop_settings(const LoopSettingsView& view);
// The pane's part of the outcome; the live length goes to the settings.
void apply_loop_settings_to_pane(Pane& pane, const LoopSettingsOutcome& outcome);

}  // namespace gustline
