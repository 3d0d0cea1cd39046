#pragma once
// What the Chase Replay shows and how it plays: the track it stands on (the
// drive opened, else the chase being logged), the track's length, a point's
// time, and the playback's advance as a plain function of the track and the
// clock.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/share/gpx.hpp"
#include "app/ui/chase_replay/chase_replay_state.hpp"

namespace gustline {

struct AppMapState;

inline constexpr double kReplaySpeeds[] = {10.0, 60.0, 300.0};
inline constexpr double kReplayFrameStepLimit = 0.25;  // seconds of real time per frame at most

inline constexpr std::string_view kReplaySessionLabel = "This session";

struct ChaseReplayView {
  const ChaseTrack* track = nullptr;
  std::string label{};
  std::size_t cursor = 0;
  bool playing = false;
  double speed = 60;
  std::size_t chase_log_points = 0;
};

// The sum of the great-circle distances between consecutive points, in miles.
double track_length_miles(std::span<const TrackPoint> points);
// "%Y-%m-%d %H:%M:%SZ", or "no time recorded" past the calendar's range.
std::string replay_point_time_text(std::int64_t unix_seconds);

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

// No drive of two points is open while the chase log holds one: the replay
// takes the session.
bool replay_takes_session(const ChaseReplayState& replay, const AppMapState& map);
ChaseReplayView chase_replay_view(const ChaseReplayState& replay, const AppMapState& map);

}  // namespace gustline
