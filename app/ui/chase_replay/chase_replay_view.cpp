/*
 * Works out what the replay window shows and where playback goes next, without changing any state.
 * The view chooses the session's log by the same test the apply step uses before copying it, so
 * the window shows the track that will be played. The advance hands back a cursor, a carry and
 * flags, which the apply step stores for the next frame.
 */
#include "app/ui/chase_replay/chase_replay_view.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>

#include <fmt/core.h>

#include "app/state/app_map.hpp"

namespace gustline {
namespace {

double replay_radians(double deg) {
  return deg * std::numbers::pi / 180.0;
}

}  // namespace

// Adds up haversine distances on a sphere; no points or a single one give 0.
double track_length_miles(std::span<const TrackPoint> points) {
  double metres = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double lat1 = replay_radians(points[i - 1].lat), lat2 = replay_radians(points[i].lat);
    const double dlat = lat2 - lat1, dlon = replay_radians(points[i].lon - points[i - 1].lon);
    const double h = std::sin(dlat / 2) * std::sin(dlat / 2) +
                     std::cos(lat1) * std::cos(lat2) * std::sin(dlon / 2) * std::sin(dlon / 2);
    // Rounding can push the root slightly above 1, where asin would give NaN, hence the cap.
    metres += 12'742'000.0 * std::asin(std::min(1.0, std::sqrt(h)));
  }
  return metres / 1609.344;
}

std::string replay_point_time_text(std::int64_t t) {
  using namespace std::chrono;
  constexpr std::int64_t kLimit = 1'000'000'000'000LL;
  if (t <= -kLimit || t >= kLimit) return "no time recorded";
  const sys_seconds at{seconds{t}};
  // Flooring keeps the time of day positive before 1970: -1 gives 1969-12-31 23:59:59Z.
  const auto day = floor<days>(at);
  const year_month_day ymd{day};
  const hh_mm_ss hms{at - day};
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}Z", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), hms.hours().count(),
                     hms.minutes().count(), hms.seconds().count());
}

ReplayAdvance advance_chase_replay(std::span<const TrackPoint> points, std::size_t cursor, double speed, double dt,
                                   double carry) {
  ReplayAdvance out{cursor, carry, false, false};
  if (points.size() < 2 || cursor >= points.size()) return out;
  if (!std::isfinite(dt)) dt = 0;
  double gone = std::clamp(dt, 0.0, kReplayFrameStepLimit) * speed + (std::isfinite(carry) ? carry : 0.0);
  if (!std::isfinite(gone) || gone < 0) gone = 0;
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  // Converting a double beyond the integer's range is undefined, so it is capped first; the sum
  // below is guarded against overflow in the same way.
  const std::int64_t whole = gone >= static_cast<double>(kMax) ? kMax : static_cast<std::int64_t>(gone);
  const std::int64_t from = points[cursor].time;
  const std::int64_t target = from > kMax - whole ? kMax : from + whole;
  std::size_t next = points.size() - 1;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (points[i].time >= target) {
      next = i;
      break;
    }
  out.carry = gone;
  if (next != cursor) {
    const std::int64_t moved_by = points[next].time - from;
    out.carry = moved_by > 0 ? std::max(0.0, gone - static_cast<double>(moved_by)) : 0.0;
    out.cursor = next;
    out.moved = true;
    out.stop = next + 1 == points.size();
  }
  return out;
}

bool replay_takes_session(const ChaseReplayState& replay, const AppMapState& app) {
  return replay.track.points.size() < 2 && app.chase_track.points.size() > 1;
}

// The view points into the replay or the app, so it must be used before either track changes or
// goes away.
ChaseReplayView chase_replay_view(const ChaseReplayState& replay, const AppMapState& app) {
  // With no drive opened, the chase being logged is what there is to replay.
  const bool session = replay_takes_session(replay, app);
  return {session ? &app.chase_track : &replay.track,
          session ? std::string(kReplaySessionLabel) : replay.label,
          replay.cursor,
          replay.playing,
          replay.speed,
          app.chase_track.points.size()};
}

}  // namespace gustline
