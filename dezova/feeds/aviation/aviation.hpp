#pragma once
// The aviation weather data service: METAR station reports, terminal
// forecasts, pilot reports and the hazard areas (AIRMETs, SIGMETs and the
// graphical AIRMETs). Fetchers block; run them on the runtime. Boxes are
// south, west, north, east in degrees.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/http.hpp"
#include "base/result.hpp"
#include "base/rfc3339.hpp"
#include "dezova/features/geo_feature.hpp"
#include "dezova/feeds/observations.hpp"

namespace dezova {

struct LatLonBox {
  double south = 0;
  double west = 0;
  double north = 0;
  double east = 0;
};

// "S,W,N,E", each in its shortest exact form.
std::string aviation_bbox_text(const LatLonBox& box);

// One GET of a data API path with the weather-data User-Agent; a status from
// 400 to 599 and an HTML page at 200 are errors.
base::Result<std::string> fetch_aviation_data(const base::HttpClient& client, std::string_view path,
                                              base::HttpHeaders query);

// METAR reports.
inline constexpr std::size_t kMaxMetarReports = 200;

// The reports of the box in reply order, at most 200. A reply that is not a
// JSON array is an empty list, but an HTML page at status 200 (the service's
// error page) is an error: it says nothing about the stations.
base::Result<std::vector<MetarObs>> fetch_metar_reports(const base::HttpClient& client, const LatLonBox& box);
std::vector<MetarObs> read_metar_reports(std::string_view text);
std::vector<MetarObs> clone_metar_obs(const std::vector<MetarObs>& reports);
void append_metar_obs(std::vector<MetarObs>& target, std::vector<MetarObs>&& source);

// Terminal forecasts: station identifier -> raw forecast text.
using TafMap = std::unordered_map<std::string, std::string>;
base::Result<TafMap> fetch_taf_reports(const base::HttpClient& client, const LatLonBox& box);
TafMap read_taf_reports(std::string_view text);

// Pilot reports.
struct PirepReport {
  std::optional<std::int64_t> altitude_ft;
  std::string aircraft;
  std::string summary;  // "Moderate turbulence, Light icing"; empty when neither
  std::string raw_text;
  double lat = 0;
  double lon = 0;
  base::UtcTime time{};
  bool urgent = false;
  bool operator==(const PirepReport&) const = default;
};

inline constexpr std::size_t kMaxPirepReports = 300;

// "Light", "Moderate", "Severe", "Extreme", "Reported", or nothing.
std::optional<std::string_view> parse_pirep_intensity(std::string_view word);
base::Result<std::vector<PirepReport>> fetch_pirep_reports(const base::HttpClient& client,
                                                           const LatLonBox& box, base::UtcTime now);
// Errors: the JSON reader's, "not an array".
base::Result<std::vector<PirepReport>> read_pirep_reports(std::string_view text, base::UtcTime now);

// Hazard areas.
struct HazardColour {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const HazardColour&) const = default;
};
HazardColour aviation_hazard_color(std::string_view hazard);

// Every current AIRMET and SIGMET, one feature per polygon, in feed order.
base::Result<std::vector<GeoFeature>> fetch_airsigmet_features(const base::HttpClient& client);
base::Result<std::vector<GeoFeature>> read_airsigmet_features(std::string_view text);
// Errors: the JSON reader's, "G-AIRMET payload is not an array".
base::Result<std::vector<GeoFeature>> fetch_gairmet_features(const base::HttpClient& client);
base::Result<std::vector<GeoFeature>> parse_gairmet_features(std::string_view text);
std::optional<std::int64_t> gairmet_forecast_hour(std::string_view title);
void keep_earliest_gairmet_hour(std::vector<GeoFeature>& features);
void append_overlay_features(std::vector<GeoFeature>& target, std::vector<GeoFeature>&& source);

// The aviation layer: AIRMETs and SIGMETs (their failure is the layer's), then
// the earliest hour of the G-AIRMETs, whose failure is only logged.
base::Result<std::vector<GeoFeature>> fetch_aviation_layer(const base::HttpClient& client);

}  // namespace dezova
