#include "app/ui/chase_replay/chase_replay_apply.hpp"

#include <algorithm>
#include <chrono>

#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/deep_links.hpp"
#include "app/state/file_pick.hpp"

namespace gustline {

bool apply_chase_replay_outcome(AppMapState& app, AppServices& services, const ChaseReplayOutcome& o,
                                double ui_time) {
  bool seek = false;
  auto& points = app.replay_track.points;
  if (o.load_session || replay_takes_session(app)) {
    app.replay_track = app.chase_track;
    app.replay_label = kReplaySessionLabel;
    app.replay_cursor = 0;
    app.replay_playing = false;
    app.replay_carry = 0;
    seek = true;
  }
  if (o.toggle_play) {
    app.replay_playing = !app.replay_playing;
    if (app.replay_playing && app.replay_cursor + 1 >= points.size()) app.replay_cursor = 0;
    app.replay_clock = ui_time;
    app.replay_carry = 0;
    seek = true;
  }
  if (o.position && *o.position != app.replay_cursor) {
    app.replay_cursor = *o.position;
    app.replay_playing = false;
    app.replay_carry = 0;
    seek = true;
  }
  if (o.speed) app.replay_speed = *o.speed;
  if (app.replay_playing && points.size() >= 2) {
    const double dt = ui_time - app.replay_clock;
    app.replay_clock = ui_time;
    const ReplayAdvance a = advance_chase_replay(points, app.replay_cursor, app.replay_speed, dt, app.replay_carry);
    app.replay_carry = a.carry;
    if (a.moved) {
      app.replay_cursor = a.cursor;
      seek = true;
      if (a.stop) app.replay_playing = false;
    }
  }
  if (o.open_gpx) request_file_pick(services, PickKind::GpxTrack, "");
  if (seek && app.replay_cursor < points.size() && !app.panes.empty()) {
    const TrackPoint& pt = points[app.replay_cursor];
    if (pt.time >= 1 && pt.time < 1'000'000'000'000LL) {
      const Pane& p = app.panes[std::min(app.active_pane, app.panes.size() - 1)];
      point_active_pane_at_site(app, "", pt.lon, pt.lat, p.zoom > 8 ? p.zoom : 8,
                                base::SysTime{std::chrono::seconds{pt.time}});
    }
  }
  return app.replay_playing;
}

}  // namespace gustline
