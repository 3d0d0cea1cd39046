#pragma once
// The home status: for each of the user's spots, the newest observation of the
// nearest reporting station, the active alerts within the spot's radius (most
// severe first) and the nearest storm cell of the spot's nearest radar.
//
// The records are plain values; their one JSON form is in status_json.hpp, so
// the status command, the MQTT status message and the local server write the
// same keys in the same order.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/settings.hpp"
#include "base/http.hpp"
#include "base/result.hpp"
#include "dezova/features/geo_feature.hpp"
#include "dezova/feeds/observations/nearest_station.hpp"
#include "dezova/products/level3/storm_cell.hpp"

namespace gustline {

struct Spot {
  std::string name;
  double lat = 0;
  double lon = 0;
  double radius_mi = 20.0;
  bool home = false;
  bool operator==(const Spot&) const = default;
};

struct StatusAlert {
  std::string event;
  std::optional<std::string> until;  // local "%H:%M"
  double distance_km = 0;            // 0 inside the alert's area
  std::uint8_t escalation = 0;       // 0 to 3
  bool operator==(const StatusAlert&) const = default;
};

struct NearestCell {
  std::string id;
  double distance_km = 0;
  double bearing_deg = 0;  // from the spot, clockwise from north, [0, 360)
  std::optional<float> max_dbz;
  std::optional<float> hail_in;
  std::optional<std::string> tvs;
  bool operator==(const NearestCell&) const = default;
};

struct StatusReport {
  std::string name;
  double lat = 0;
  double lon = 0;
  bool home = false;
  std::optional<std::string> station;
  std::optional<float> temp_f;
  std::optional<float> dewpoint_f;
  std::optional<float> rh;
  std::optional<float> wind_kt;
  std::optional<float> gust_kt;
  std::optional<std::string> wind_dir;
  std::optional<float> pressure_in;
  std::vector<StatusAlert> alerts;
  std::optional<NearestCell> nearest_cell;
  bool operator==(const StatusReport&) const = default;
};

// The spots to report: the one point of a readable "LAT,LON" text (named
// "35.200,-97.440", radius 20 mi, home), else the markers with home spots
// first, else the default radar site (or KTLX when that is unknown).
std::vector<Spot> configured_spots(const Settings& settings, std::optional<std::string_view> lat_lon);
// The spots a PLACES text names: the one point of a "LAT,LON" on the earth,
// else each comma-separated piece a radar site ("KLOT", any case) or the
// name of a marker (any case). None when a piece is neither; `bad` then
// holds it, so the job can name it rather than report other places.
std::optional<std::vector<Spot>> named_spots(const Settings& settings, std::string_view places, std::string& bad);

// What a collection fetches, one function per service, so the pass itself can
// be driven by a test; `live_status_sources` wires the real feeds.
struct StatusSources {
  std::function<base::Result<std::vector<dezova::GeoFeature>>(const std::vector<std::pair<double, double>>&)>
      active_alerts;  // (lat, lon) of every spot
  std::function<std::vector<dezova::StormCell>(std::string_view site)> storm_cells;
  std::function<base::Result<dezova::NwsStationObservations>(double lat, double lon)> observation;
};
StatusSources live_status_sources(const base::HttpClient& client);

// One report per spot, in spot order. Fails only when the active alerts
// cannot be had; an observation that fails leaves that spot without one.
base::Result<std::vector<StatusReport>> collect_spot_status(const std::vector<Spot>& spots,
                                                            const StatusSources& sources);
base::Result<std::vector<StatusReport>> collect_spot_status(const std::vector<Spot>& spots,
                                                            const base::HttpClient& client);

// The steps of a collection, each on its own for tests.
std::vector<StatusAlert> spot_alerts(const std::vector<dezova::GeoFeature>& features, const Spot& spot);
std::string_view nearest_nexrad_site(double lat, double lon);
std::optional<NearestCell> nearest_storm_cell(const std::vector<dezova::StormCell>& cells, double lat,
                                              double lon);
// Fills the station and observation fields from the newest observation.
void apply_observation(StatusReport& report, const dezova::NwsStationObservations& station);
std::string_view compass_point(float direction_deg);
// The same 16 points as words ("north northeast"), for speech.
std::string_view compass_point_words(float direction_deg);
// The 8 points ("NE"): index round(degrees / 45) modulo 8.
std::string_view compass_octant(double direction_deg);

}  // namespace gustline
