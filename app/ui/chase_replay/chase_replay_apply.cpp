/*
 * Turns one frame's answer from the replay window into changes of the replay state, then seeks the
 * map if the point changed. The order matters: the session's track is taken first, then play,
 * slider and speed are handled, and the clock's advance comes last, so playback works on the
 * values the user just set.
 */
#include "app/ui/chase_replay/chase_replay_apply.hpp"

#include <algorithm>
#include <chrono>

#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/deep_links.hpp"
#include "app/state/file_pick.hpp"

namespace gustline {

bool apply_chase_replay_outcome(ChaseReplayState& replay, AppMapState& app, AppServices& services,
                                const ChaseReplayOutcome& o, double ui_time) {
  bool seek = false;
  // A reference to the member's own list, so it shows the new points once the track is assigned
  // below.
  auto& points = replay.track.points;
  if (o.load_session || replay_takes_session(replay, app)) {
    replay.track = app.chase_track;
    replay.label = kReplaySessionLabel;
    replay.cursor = 0;
    replay.playing = false;
    replay.carry = 0;
    seek = true;
  }
  if (o.toggle_play) {
    replay.playing = !replay.playing;
    // Play on the last point starts over: with 10 points and the cursor at 9, it returns to 0.
    if (replay.playing && replay.cursor + 1 >= points.size()) replay.cursor = 0;
    // Restarting the clock here keeps the paused time from being played.
    replay.clock = ui_time;
    replay.carry = 0;
    seek = true;
  }
  if (o.position && *o.position != replay.cursor) {
    replay.cursor = *o.position;
    replay.playing = false;
    replay.carry = 0;
    seek = true;
  }
  if (o.speed) replay.speed = *o.speed;
  if (replay.playing && points.size() >= 2) {
    const double dt = ui_time - replay.clock;
    replay.clock = ui_time;
    const ReplayAdvance a = advance_chase_replay(points, replay.cursor, replay.speed, dt, replay.carry);
    replay.carry = a.carry;
    if (a.moved) {
      replay.cursor = a.cursor;
      seek = true;
      if (a.stop) replay.playing = false;
    }
  }
  if (o.open_gpx) request_file_pick(services, PickKind::GpxTrack, "");
  if (seek && replay.cursor < points.size() && !app.panes.empty()) {
    const TrackPoint& pt = points[replay.cursor];
    if (pt.time >= 1 && pt.time < 1'000'000'000'000LL) {
      const Pane& p = app.panes[std::min(app.active_pane, app.panes.size() - 1)];
      point_active_pane_at_site(app, "", pt.lon, pt.lat, p.zoom > 8 ? p.zoom : 8,
                                base::SysTime{std::chrono::seconds{pt.time}});
    }
  }
  return replay.playing;
}

}  // namespace gustline
