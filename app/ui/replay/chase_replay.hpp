#pragma once
// The Chase Replay window: where the track comes from ("Open GPX…", "This
// session"), its summary, the play button and position slider, the speed row
// and the time and notes of the point the replay stands on. The body answers
// with what the user did; the frame loads, plays and moves the map. The
// playback's advance is a plain function of the track and the clock.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/share/gpx.hpp"

namespace gustline {

inline constexpr double kReplaySpeeds[] = {10.0, 60.0, 300.0};
inline constexpr double kReplayFrameStepLimit = 0.25;  // seconds of real time per frame at most

struct ChaseReplayView {
  const ChaseTrack* track = nullptr;
  std::string label{};
  std::size_t cursor = 0;
  bool playing = false;
  double speed = 60;
  std::size_t chase_log_points = 0;
};

struct ChaseReplayOutcome {
  bool open_gpx = false;
  bool load_session = false;
  bool toggle_play = false;
  std::optional<std::size_t> position{};  // the slider moved
  std::optional<double> speed{};
  friend bool operator==(const ChaseReplayOutcome&, const ChaseReplayOutcome&) = default;
};

// The sum of the great-circle distances between consecutive points, in miles.
double track_length_miles(std::span<const TrackPoint> points);
// "%Y-%m-%d %H:%M:%SZ", or "no time recorded" past the calendar's range.
std::string replay_point_time_text(std::int64_t unix_seconds);

ChaseReplayOutcome show_chase_replay_body(const ChaseReplayView& view);

// One playing frame: `carry` is the track time gone by since the current
// point (its fraction included, so slow speeds at high frame rates still move
// on); dt is held to 0..0.25 s. The new cursor is the first point at or after
// the current point's time plus the whole seconds gone by (the last without
// one); reaching the last point stops the replay.
struct ReplayAdvance {
  std::size_t cursor = 0;
  double carry = 0;
  bool moved = false;
  bool stop = false;
};
ReplayAdvance advance_chase_replay(std::span<const TrackPoint> points, std::size_t cursor, double speed, double dt,
                                   double carry);

}  // namespace gustline
