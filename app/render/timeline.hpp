#pragma once
// The animation state of one radar pane: its frames (volume names, oldest
// first), the shown frame, live following, playback, loop range and a pending
// jump to a chosen time; and what the control row shows of it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/render/colormap.hpp"

namespace date {
class time_zone;
}

namespace gustline {

using TimelineTime = std::chrono::sys_time<std::chrono::nanoseconds>;

struct Timeline {
  std::optional<std::pair<std::size_t, std::size_t>> loop_range;  // first < last
  // Keys: 4 site letters, YYYYMMDD at 4..11, one separator, HHMMSS at 13..18.
  std::vector<std::string> frames;
  std::optional<std::string> station;
  std::size_t current = 0;      // from frames.size() on: extrapolated frames
  std::size_t live_window = 0;  // newest frames cycled while live; 0 acts as 1
  std::chrono::year_month_day archive_day{};
  std::optional<TimelineTime> pending_jump;
  std::uint16_t pending_span_min = 0;  // 0: no loop around the jump
  bool live = false;
  bool playing = false;
  bool listing = false;
  std::uint8_t future_frames = 0;
  // Set with `playing` when a jump opens a loop range; the chrome's playback reads it.
  bool loop_from_jump = false;
};

// The live loop's length and the playback speed as every reader takes them:
// the settings' drag field and slider accept typed values past their limits,
// so 0 frames acts as 1 and more than 30 as 30, and a speed outside 1..15
// frames per second is held to it (not a number: 5).
inline constexpr std::uint64_t kLiveLoopFramesMax = 30;
std::uint64_t live_loop_window(std::uint64_t live_loop_frames);
float clamp_loop_speed(float frames_per_second);

// The time a frame key carries, when it is readable.
std::optional<std::chrono::sys_seconds> frame_key_time(std::string_view key);

// Index of the frame nearest to `t` (earlier on ties); nothing when no key is readable.
std::optional<std::size_t> nearest_frame_index(std::span<const std::string> keys, TimelineTime t);

// Takes a new frame list and re-positions the current frame; returns it.
std::size_t refresh_timeline_window(Timeline& timeline, std::vector<std::string> frames,
                                    std::optional<std::string> station);

// The control row's buttons.
void timeline_step_previous(Timeline& timeline);
void timeline_step_next(Timeline& timeline);
void timeline_toggle_play(Timeline& timeline);

struct TimelineBadge {
  std::string text;
  Rgb color;
  std::string hover;
};
TimelineBadge timeline_status_badge(const Timeline& timeline, bool feed_fresh);

struct TimelineFrameLabel {
  std::string text;
  bool note = false;  // drawn dimmed: there are no frames
};
// `room` is the width left in the row, in points; `zone` the display zone, if any.
TimelineFrameLabel timeline_frame_label(const Timeline& timeline, const date::time_zone* zone, float room);

}  // namespace gustline
