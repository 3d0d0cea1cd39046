#pragma once
// The body of the "App" menu (the panel's App section): what the active pane shows, streamer mode and
// its tour, chase mode with GPS, the chase log and position sharing, the
// weather-radio relays, capture switches, the settings bundle, the about
// lines and the guided starts. A view model from the record, a body that
// returns what was clicked, and (app/frame/app_menu) the step that applies it.

#include <optional>
#include <string>
#include <vector>

#include "app/settings/records.hpp"
#include "app/share/gpx.hpp"
#include "app/ui/widgets/capture_rows.hpp"
#include "app/ui/widgets/chase_rows.hpp"

namespace gustline {

struct App;

struct AppMenuView {
  bool basemap_on = false, radar_on = true, legend_on = true;
  bool streamer = false, tour = false;
  bool chase_mode = false;
  std::optional<std::string> chase_line;  // while chase mode is on
  bool chase_log = false;
  std::optional<std::string> track_line;  // "3 points · 2 mi"
  ChaseTrackRowView track_row;
  bool gps_connected = false;
  std::string gps_line;    // with a reader: connected, waiting for a fix, fix lost or reconnecting
  bool gps_stale = false;  // gps_line is a warning
  bool share_position = false;
  ShareFieldsView share_fields;
  std::string peers_line;
  bool has_streams = false;
  RadioRowView radio;
  std::optional<std::string> radio_status;
  bool radio_status_error = false;
  CaptureRowsView capture;
  bool share_card = false;
  bool measurement = false;
};
AppMenuView app_menu_view(const App& app);

// "nearest radar: KXXX", or the request for a location.
std::string chase_radar_line(const std::optional<LonLat>& chase_location);
// The number of points, " points · ", the whole miles and " mi".
std::string chase_track_line(const ChaseTrack& track);
// The track's length: great-circle legs on a 12,742 km Earth.
double chase_track_miles(const ChaseTrack& track);

struct AppMenuOutcome {
  std::optional<bool> basemap_on, radar_on, legend_on, streamer, tour, chase_mode, chase_log, share_position, share_card;
  ChaseTrackAction track = ChaseTrackAction::None;
  bool connect_gps = false, disconnect_gps = false;
  ShareFieldsEdit share_fields;
  RadioRowOutcome radio;
  CaptureRowsAction capture = CaptureRowsAction::None;
  bool clear_measurement = false;
  bool export_settings = false, import_settings = false;
  bool setup_again = false, take_tour = false;
  bool exit = false;
  friend bool operator==(const AppMenuOutcome&, const AppMenuOutcome&) = default;
};
AppMenuOutcome draw_app_menu(const AppMenuView& view);

}  // namespace gustline
