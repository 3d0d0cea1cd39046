#pragma once
// The menu's rows of chase mode and position sharing: the chase track's
// actions under "Log the chase", the GPS connection, the weather-radio relay
// player, and "Share my position" with its three fields and the peer count.
// Each is a view model, a body that returns what the user did, and
// (app/frame/menu_rows) the step that applies it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/gps.hpp"
#include "app/settings/records.hpp"
#include "app/settings/settings.hpp"
#include "app/share/gpx.hpp"

namespace gustline {

// --- chase track: "📍 Mark", "Save GPX…", "Clear" ---
struct ChaseTrackRowView {
  bool shown = false;  // the chase log is on and the track has a point
};
ChaseTrackRowView chase_track_row_view(bool chase_log, const ChaseTrack& track);
enum class ChaseTrackAction { None, Mark, SaveGpx, Clear };
ChaseTrackAction draw_chase_track_actions(const ChaseTrackRowView& view);

// --- GPS: "Connect GPS (gpsd)" / "Disconnect GPS" ---
struct GpsRowView {
  bool connected = false;  // a gpsd reader runs
  // While connected: "📡 GPS connected", "📡 waiting for GPS fix…", or
  // what went wrong with a fix held ("📡 GPS fix lost — position stale",
  // "📡 gpsd lost — reconnecting…").
  std::string status;
  bool stale = false;  // the status is a warning
};
GpsRowView gps_row_view(bool reader_running, bool has_fix, GpsLink link = GpsLink::Fixed, bool stale = false);
enum class GpsRowAction { None, Connect, Disconnect };
GpsRowAction draw_gps_row(const GpsRowView& view);

// --- weather radio: the relay picker and "▶ Play" / "⏹ Stop" ---
struct RadioRowView {
  std::string preview;  // the pick, or "Pick a relay"
  std::vector<std::string> names;
  std::vector<bool> selected;             // names equal to the pick, byte for byte
  bool playing = false;                   // "⏹ Stop" instead of "▶ Play"
  std::optional<std::size_t> play_index;  // the first relay named as picked
};
RadioRowView radio_row_view(const std::vector<NwrStream>& streams, std::string_view pick, bool playing);
struct RadioRowOutcome {
  std::optional<std::string> pick;  // a different name chosen
  bool play = false;
  bool stop = false;
  friend bool operator==(const RadioRowOutcome&, const RadioRowOutcome&) = default;
};
RadioRowOutcome draw_weather_radio_row(const RadioRowView& view);

// --- position sharing: "Name", "Relay", "Stream" ---
struct ShareFieldsView {
  std::string name, relay, video_url;
};
// New texts, as typed (not trimmed); the name held to the peer reader's 64 bytes.
struct ShareFieldsEdit {
  std::optional<std::string> name, relay, video_url;
  friend bool operator==(const ShareFieldsEdit&, const ShareFieldsEdit&) = default;
};
// At most `max_bytes`, cut before a UTF-8 character that would not fit.
std::string cap_utf8_bytes(std::string_view text, std::size_t max_bytes);
ShareFieldsEdit draw_share_fields(const ShareFieldsView& view);

// The "Share my position" switch, its fields while on, and the peer count.
struct ShareSectionView {
  bool on = false;
  ShareFieldsView fields;
  std::string peers_line;  // "👥 N sharing" or "no one else sharing yet"
};
ShareSectionView share_section_view(const Settings& settings, std::size_t peer_count);
struct ShareSectionOutcome {
  std::optional<bool> share_position;  // the switch clicked
  ShareFieldsEdit fields;
  friend bool operator==(const ShareSectionOutcome&, const ShareSectionOutcome&) = default;
};
ShareSectionOutcome draw_share_section(const ShareSectionView& view);

}  // namespace gustline
