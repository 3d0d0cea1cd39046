/*
 * Builds the app menu in two halves: one gathers what the menu shows from the app into a view, the
 * other draws from that view alone and returns what the user did. Drawing changes nothing in the
 * app. A switch leaves its outcome empty unless it was flipped in this frame, so the caller can
 * tell "untouched" from "turned off".
 */
#include "app/ui/chrome/app_menu.hpp"
#include "app/ui/ui_glyphs.hpp"

#include <cmath>

#include <fmt/core.h>
#include <imgui.h>

#include "app/alerts/home_status.hpp"
#include "app/state/app.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/ui_text.hpp"
#include "dezova/features/earth_distance.hpp"

namespace gustline {
namespace {

void app_menu_caption(const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

// The checkbox edits a local copy, so the view keeps its value. Flipping a switch off returns
// false, while leaving it alone returns nothing; the two must not be mixed up.
std::optional<bool> app_menu_switch(const char* label, bool value, const char* hover = nullptr) {
  bool v = value;
  const bool changed = ui_checkbox(label, &v);
  if (hover) hover_text(hover);
  if (changed) return v;
  return std::nullopt;
}

// A chase position that has been set wins over the GPS fix. The pair holds longitude first, then
// latitude.
std::optional<LonLat> app_menu_chase_location(const App& app) {
  if (app.chase_position) return app.chase_position;
  if (app.gps_fix) return LonLat{app.gps_fix->longitude, app.gps_fix->latitude};
  return std::nullopt;
}

}  // namespace

std::string chase_radar_line(const std::optional<LonLat>& chase_location) {
  if (!chase_location) return "pick a location with Tool: Set chase location";
  // The site lookup takes latitude first, so the pair's elements are passed in reverse.
  return fmt::format("nearest radar: {}", nearest_nexrad_site((*chase_location)[1], (*chase_location)[0]));
}

// Sums the legs between neighbouring points; an empty track or a single point gives 0. The sum is
// kept in kilometres and converted once at the end, so 10 km gives about 6.2 miles.
double chase_track_miles(const ChaseTrack& track) {
  double km = 0;
  for (std::size_t i = 1; i < track.points.size(); ++i) {
    const auto& a = track.points[i - 1];
    const auto& b = track.points[i];
    km += dezova::great_circle_km(a.lon, a.lat, b.lon, b.lat, 12742.0);
  }
  return km * 1000.0 / 1609.344;
}

std::string chase_track_line(const ChaseTrack& track) {
  return fmt::format("{} points · {:.0f} mi", track.points.size(), chase_track_miles(track));
}

// Optional lines are filled only when they apply, and the draw step leaves out the ones that are
// empty.
AppMenuView app_menu_view(const App& app) {
  AppMenuView v;
  // at() throws when no pane has this index, so the app needs a valid active pane before the menu
  // is built.
  const Pane& pane = app.panes.at(app.active_pane);
  v.basemap_on = pane.basemap != BasemapKind::none;
  v.radar_on = pane.radar_on;
  v.legend_on = pane.legend_on;
  v.streamer = app.ui->streamer_mode;
  v.tour = app.ui->streamer_tour;
  v.chase_mode = app.chase_mode;
  // With chase mode on but no location known, this line tells the user how to pick one.
  if (app.chase_mode) v.chase_line = chase_radar_line(app_menu_chase_location(app));
  v.chase_log = app.settings.chase_log;
  // The track line needs logging switched on and at least one point; the track's actions are drawn
  // only beneath it, so they go when it goes.
  if (v.chase_log && !app.chase_track.points.empty()) v.track_line = chase_track_line(app.chase_track);
  v.track_row = chase_track_row_view(app.settings.chase_log, app.chase_track);
  // This says that a source of fixes exists, not that a fix has come in.
  v.gps_connected = app.gps_fixes.has_value();
  // The location passed here may be one set by hand, not only a GPS fix. Without a source, Fixed
  // merely fills the argument: the status line is drawn only when a source is connected.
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
    // A station marked as playing while there is no radio object reads as stopped.
    const NwrStatus status = app.weather_radio ? app.weather_radio->status() : NwrStatus{nwr_status::Stopped{}};
    // The last branch takes every status not named above it and reads its `text`, so a new status
    // type needs either that member or a branch of its own to compile.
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

// The sections appear in the order they are drawn here. Conditions test the view and not the
// outcome being filled, so a switch flipped now changes the rows around it only once a later view
// carries the new value.
AppMenuOutcome draw_app_menu(const AppMenuView& v) {
  AppMenuOutcome out;
  app_menu_caption("View");
  out.basemap_on = app_menu_switch("Basemap", v.basemap_on);
  out.radar_on = app_menu_switch("Radar", v.radar_on);
  out.legend_on = app_menu_switch("Legend", v.legend_on);
  out.streamer = app_menu_switch("Streamer / OBS mode (F8)", v.streamer,
                                 "Hide all panels, leaving only the map — clean capture for streaming");
  out.tour = app_menu_switch("Auto-tour active warnings (F9)", v.tour,
                             "Cycle the camera through active warning polygons every ~12 s");

  ImGui::Separator();
  app_menu_caption("Chase");
  out.chase_mode = app_menu_switch("Chase mode (follow me)", v.chase_mode);
  if (v.chase_line) ImGui::TextUnformatted(v.chase_line->c_str());
  out.chase_log = app_menu_switch("Log the chase", v.chase_log,
                                  "Record a breadcrumb track of your GPS fixes, to draw on the map and save as GPX. "
                                  "In memory until you save it; nothing is uploaded.");
  if (v.track_line) {
    ImGui::TextUnformatted(v.track_line->c_str());
    out.track = draw_chase_track_actions(v.track_row);
  }
  if (!v.gps_connected) {
    if (ui_button("Connect GPS (gpsd)")) out.connect_gps = true;
    hover_text("Stream your live position from a local gpsd on :2947");
  } else {
    // The push and the pop test the same flag of a constant view, which keeps ImGui's style stack
    // balanced; a change to one condition must be made to the other.
    if (v.gps_stale) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(235, 170, 60, 255));
    ImGui::TextUnformatted(drawable_text(v.gps_line).c_str());
    if (v.gps_stale) ImGui::PopStyleColor();
    if (ui_button("Disconnect GPS")) out.disconnect_gps = true;
  }
  out.share_position = app_menu_switch("Share my position", v.share_position,
                                       "Broadcast your GPS fix to other Gustline instances, and show theirs");
  // The name, relay and video fields and the peers line appear only while sharing is on; otherwise
  // `share_fields` keeps its default.
  if (v.share_position) {
    out.share_fields = draw_share_fields(v.share_fields);
    ImGui::TextUnformatted(drawable_text(v.peers_line).c_str());
  }

  ImGui::Separator();
  app_menu_caption("Weather radio");
  // With no streams configured, two lines of help take the place of the radio row, and the radio
  // outcome keeps its default.
  if (v.has_streams) {
    out.radio = draw_weather_radio_row(v.radio);
    if (v.radio_status) {
      if (v.radio_status_error) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(230, 149, 90, 255));
      ImGui::TextUnformatted(drawable_text(*v.radio_status).c_str());
      if (v.radio_status_error) ImGui::PopStyleColor();
    }
  } else {
    ImGui::TextUnformatted("No relays yet — add one in Settings → Alerts.");
    ImGui::TextUnformatted("NOAA broadcasts on VHF only; these are listener-run relays.");
  }

  ImGui::Separator();
  app_menu_caption("Capture");
  out.capture = draw_screenshot_rows();
  out.share_card = app_menu_switch("Caption shared images", v.share_card,
                                   "Stamp the site, product, valid time and source onto saved and copied images, so "
                                   "a screenshot still says what it is once it leaves here");
  // The screenshot and loop rows share one outcome field. The loop's answer replaces the
  // screenshot's only when it is an action; assigning it unconditionally would wipe out a
  // screenshot click with None.
  if (const auto loop = draw_loop_export_rows(v.capture); loop != CaptureRowsAction::None) out.capture = loop;
  if (ui_button("Clear measurement")) out.clear_measurement = true;

  ImGui::Separator();
  app_menu_caption("Settings");
  if (ui_button("Export settings…")) out.export_settings = true;
  hover_text("Save settings + color tables to a portable bundle");
  if (ui_button("Import settings…")) out.import_settings = true;
  hover_text("Load a settings bundle from another machine");

  ImGui::Separator();
  ImGui::TextUnformatted("Gustline — NEXRAD radar viewer");
  ImGui::TextUnformatted("gustline.app/source");
  if (ui_button("Set up again…")) out.setup_again = true;
  if (ui_button("Take the tour…")) out.take_tour = true;
  if (ui_button("Exit")) out.exit = true;
  return out;
}

}  // namespace gustline
