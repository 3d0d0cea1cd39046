/*
 * Builds the App menu's view model from the application record, so the drawing code needs no
 * access to that record. app_menu_view reads the active pane, the settings, and the GPS, peer,
 * radio and capture state, and turns them into switch values and finished text. The chase helpers
 * feed it: one location choice serves both the radar line and the GPS row, and the track line is
 * built on the measured track length.
 */
#include "app/ui/panel/app_menu.hpp"

#include <fmt/core.h>

#include "app/alerts/home_status.hpp"
#include "app/state/app.hpp"
#include "app/ui/ui_state.hpp"
#include "dezova/features/earth_distance.hpp"

namespace gustline {
namespace {

// A chase position that has been set wins over the GPS fix. The result holds longitude first.
std::optional<LonLat> app_menu_chase_location(const App& app) {
  if (app.chase_position) return app.chase_position;
  if (app.gps_fix) return LonLat{app.gps_fix->longitude, app.gps_fix->latitude};
  return std::nullopt;
}

}  // namespace

std::string chase_radar_line(const std::optional<LonLat>& chase_location) {
  if (!chase_location) return "pick a location with Tool: Set chase location";
  // The indexes are swapped on purpose: the pair stores longitude at 0 and latitude at 1, while
  // this call passes latitude first.
  return fmt::format("nearest radar: {}", nearest_nexrad_site((*chase_location)[1], (*chase_location)[0]));
}

double chase_track_miles(const ChaseTrack& track) {
  double km = 0;
  // Starts at the second point, so an empty track or a single point measures 0 miles.
  for (std::size_t i = 1; i < track.points.size(); ++i) {
    const auto& a = track.points[i - 1];
    const auto& b = track.points[i];
    km += dezova::great_circle_km(a.lon, a.lat, b.lon, b.lat, 12742.0);
  }
  // Kilometres to metres to statute miles: 10 km gives about 6.21, which the track line prints as
  // "6 mi".
  return km * 1000.0 / 1609.344;
}

std::string chase_track_line(const ChaseTrack& track) {
  return fmt::format("{} points · {:.0f} mi", track.points.size(), chase_track_miles(track));
}

AppMenuView app_menu_view(const App& app) {
  AppMenuView v;
  // at() throws if the active index has no pane.
  const Pane& pane = app.panes.at(app.active_pane);
  v.basemap_on = pane.basemap != BasemapKind::none;
  v.radar_on = pane.radar_on;
  v.legend_on = pane.legend_on;
  v.streamer = app.ui->streamer_mode;
  v.tour = app.ui->streamer_tour;
  v.chase_mode = app.chase_mode;
  if (app.chase_mode) v.chase_line = chase_radar_line(app_menu_chase_location(app));
  v.chase_log = app.settings.chase_log;
  if (v.chase_log && !app.chase_track.points.empty()) v.track_line = chase_track_line(app.chase_track);
  v.track_row = chase_track_row_view(app.settings.chase_log, app.chase_track);
  v.gps_connected = app.gps_fixes.has_value();
  // The link is a placeholder when there is no reader; the first argument already says that none
  // exists.
  const GpsRowView gps =
      gps_row_view(app.gps_fixes.has_value(), app_menu_chase_location(app).has_value(),
                   app.gps_fixes ? app.gps_fixes->link() : GpsLink::Fixed, app.gps_position_stale);
  v.gps_line = gps.status;
  v.gps_stale = gps.stale;
  v.share_position = app.settings.share_position;
  v.share_fields = {app.settings.share_name, app.settings.share_relay, app.settings.share_video_url};
  v.peers_line = app.peers.empty() ? "no one else sharing yet" : fmt::format("👥 {} sharing", app.peers.size());
  v.has_streams = !app.settings.nwr_streams.empty();
  const bool playing = app.radio_playing.has_value();
  v.radio = radio_row_view(app.settings.nwr_streams, app.radio_pick, playing);
  if (app.radio_playing) {
    // A relay can be marked as playing while no radio object exists; that case is treated as
    // stopped.
    const NwrStatus status = app.weather_radio ? app.weather_radio->status() : NwrStatus{nwr_status::Stopped{}};
    std::visit(
        [&](const auto& s) {
          using S = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<S, nwr_status::Stopped>) {
            v.radio_status = "stopped";
          } else if constexpr (std::is_same_v<S, nwr_status::Connecting>) {
            v.radio_status = "connecting…";
          } else if constexpr (std::is_same_v<S, nwr_status::Playing>) {
            v.radio_status = fmt::format("🔊 {}", *app.radio_playing);
          } else {
            // The remaining alternative of the variant lands here, and it must have a text member
            // for this to compile.
            v.radio_status = fmt::format("stream offline ({}) — retrying", s.text);
            v.radio_status_error = true;
          }
        },
        status);
  }
  v.capture.export_available = loop_export_available(app.captures);
  v.share_card = app.settings.share_card;
  v.measurement = !app.measure_points.empty();
  return v;
}

}  // namespace gustline
