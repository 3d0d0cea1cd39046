/*
 * Gathers the weather picture around each of the user's places and turns it into plain reports.
 * Settings or typed text first become spots. A collection then asks for the active alerts of all
 * spots in one request and walks the spots in order, filtering those alerts by distance, choosing
 * a radar, finding the closest cell in that radar's table and adding a station's observation. The
 * fetches come in as functions, and nothing is kept between calls. Without the alerts there is no
 * report, while the other sources may come back with nothing.
 */
#include "app/alerts/home_status.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <map>
#include <set>

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "base/log.hpp"
#include "base/number_text.hpp"
#include "base/numeric.hpp"
#include "dezova/features/earth_distance.hpp"
#include "dezova/features/polygon_distance.hpp"
#include "dezova/features/radar_sites.hpp"
#include "dezova/feeds/alerts/active_alerts.hpp"
#include "dezova/feeds/alerts/alert_properties.hpp"
#include "dezova/products/level3/storm_cell_table.hpp"
#include "dezova/text/tokens.hpp"

namespace gustline {
namespace {

constexpr std::string_view kStatusTarget = "gustline::status";
using dezova::kKmPerMile;

// Splits at the first comma and gives none when either half is not a number. The range is not
// checked here; named_spots does that for itself.
std::optional<Spot> point_spot(std::string_view text) {
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto lat = base::parse_f64(dezova::trim_whitespace(text.substr(0, comma)));
  const auto lon = base::parse_f64(dezova::trim_whitespace(text.substr(comma + 1)));
  if (!lat || !lon) return std::nullopt;
  return Spot{fmt::format("{:.3f},{:.3f}", *lat, *lon), *lat, *lon, 20.0, true};
}

// The expiry on the machine's own clock face, by the system's zone rules now.
std::string local_clock(const base::UtcTime& t) {
  const std::time_t secs =
      std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::seconds>(t));
  // localtime_r fills this local tm, where localtime would use one static buffer shared by the
  // whole process.
  std::tm tm{};
  localtime_r(&secs, &tm);
  return fmt::format("{:02}:{:02}", tm.tm_hour, tm.tm_min);
}

float to_fahrenheit(float c) {
  return c * 9.0f / 5.0f + 32.0f;
}

}  // namespace

std::vector<Spot> configured_spots(const Settings& settings, std::optional<std::string_view> lat_lon) {
  // Text that cannot be read as a point is no error here; it falls through to the markers.
  if (lat_lon)
    if (auto spot = point_spot(*lat_lon)) return {*spot};
  std::vector<Spot> spots;
  if (!settings.markers.empty()) {
    for (const auto& m : settings.markers) spots.push_back({m.name, m.lat, m.lon, m.alert_radius_mi, m.home});
    // Stable, so the order in the settings survives among the home spots and among the rest.
    std::stable_sort(spots.begin(), spots.end(),
                     [](const Spot& a, const Spot& b) { return a.home && !b.home; });
    return spots;
  }
  const dezova::RadarSite* site = dezova::find_radar_site(settings.default_site);
  if (!site) site = dezova::find_radar_site("KTLX");
  // The list stays empty if neither lookup finds a site.
  if (site) spots.push_back({std::string(site->id), site->lat, site->lon, 20.0, true});
  return spots;
}

// Tries the whole text as a point first, because the comma in "35.2,-97.4" would otherwise split
// it into two place names. After that each piece must resolve: the first that does not ends the
// call, and the spots found so far are discarded.
std::optional<std::vector<Spot>> named_spots(const Settings& settings, std::string_view places, std::string& bad) {
  if (const auto point = point_spot(places)) {
    // A readable point off the earth, such as "95,10", fails with the whole text in bad; its
    // halves are not tried as names.
    if (std::isfinite(point->lat) && std::isfinite(point->lon) && std::abs(point->lat) <= 90.0 &&
        std::abs(point->lon) <= 180.0)
      return std::vector<Spot>{*point};
    bad = std::string(dezova::trim_whitespace(places));
    return std::nullopt;
  }
  std::vector<Spot> spots;
  for (std::string_view rest = places;;) {
    const auto comma = rest.find(',');
    const std::string_view piece = dezova::trim_whitespace(rest.substr(0, comma));
    // Markers are searched before radar sites, so a marker named like a radar id wins. The empty
    // test keeps an empty piece from matching a marker without a name.
    const auto marker = std::ranges::find_if(
        settings.markers, [&](const auto& m) { return !piece.empty() && base::ascii_iequals(m.name, piece); });
    if (marker != settings.markers.end()) {
      spots.push_back({marker->name, marker->lat, marker->lon, marker->alert_radius_mi, marker->home});
    } else if (const dezova::RadarSite* site = dezova::find_radar_site(base::ascii_uppercase(piece));
               site && !piece.empty()) {
      spots.push_back({std::string(site->id), site->lat, site->lon, 20.0, true});
    } else {
      // Empty text and stray commas end here too: "KLOT," leaves an empty second piece, so the
      // call fails with an empty bad.
      bad = std::string(piece);
      return std::nullopt;
    }
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  return spots;
}

std::vector<StatusAlert> spot_alerts(const std::vector<dezova::GeoFeature>& features, const Spot& spot) {
  std::vector<StatusAlert> out;
  std::set<std::string, std::less<>> taken;
  const double radius_km = spot.radius_mi * kKmPerMile;
  for (const auto& f : features) {
    if (!f.alert) continue;
    const double d = dezova::distance_to_polygon(f.rings, spot.lon, spot.lat);
    // Negated so that a NaN distance is rejected as well. The test comes before the id is
    // recorded, so a polygon out of range does not use up its alert.
    if (!(d <= radius_km)) continue;
    // An alert drawn as several polygons counts once, at its first polygon in range.
    if (!taken.insert(f.alert->id).second) continue;
    StatusAlert a;
    a.event = f.alert->event;
    if (f.alert->expires) a.until = local_clock(*f.alert->expires);
    a.distance_km = d;
    // Clamped before the cast, since a negative level would wrap to a large value in eight bits.
    a.escalation = static_cast<std::uint8_t>(std::clamp(dezova::alert_escalation_level(*f.alert), 0, 3));
    out.push_back(std::move(a));
  }
  // Escalation outranks distance: level 2 at 10 km comes before level 1 at 0 km. strong_order
  // gives even NaN a fixed place, so the sort gets a consistent ordering.
  std::stable_sort(out.begin(), out.end(), [](const StatusAlert& a, const StatusAlert& b) {
    if (a.escalation != b.escalation) return a.escalation > b.escalation;
    return std::strong_order(a.distance_km, b.distance_km) < 0;
  });
  return out;
}

std::string_view nearest_nexrad_site(double lat, double lon) {
  // A flat-earth comparison in single precision is enough to pick a radar.
  const float la = static_cast<float>(lat), lo = static_cast<float>(lon);
  std::string_view best;
  float best_d2 = std::numeric_limits<float>::infinity();
  for (const auto& s : dezova::nexrad_sites()) {
    // The cosine of the mean latitude shrinks the longitude difference: near 60 degrees north, one
    // degree of longitude counts as half a degree of latitude.
    const float m = std::cos((la + s.lat) * 0.5f * static_cast<float>(base::kRadPerDeg));
    const float dy = s.lat - la, dx = m * (s.lon - lo);
    const float d2 = dy * dy + dx * dx;
    // The empty test admits the first site whatever its distance, so a NaN position still yields a
    // site.
    if (best.empty() || d2 < best_d2) best = s.id, best_d2 = d2;
  }
  return best;
}

std::optional<NearestCell> nearest_storm_cell(const std::vector<dezova::StormCell>& cells, double lat,
                                              double lon) {
  const double p1 = lat * base::kRadPerDeg, l1 = lon * base::kRadPerDeg;
  std::optional<NearestCell> best;
  for (const auto& c : cells) {
    if (c.id.empty()) continue;
    const double distance = dezova::great_circle_km(lon, lat, c.lon, c.lat);
    // On equal distances the earlier cell stays.
    if (best && !(std::strong_order(distance, best->distance_km) < 0)) continue;
    const double p2 = c.lat * base::kRadPerDeg, dl = c.lon * base::kRadPerDeg - l1;
    // atan2 gives -180 to 180 degrees; adding 360 and taking the remainder moves that to [0, 360),
    // so -90 becomes 270 and 90 stays 90.
    const double bearing =
        std::fmod(std::atan2(std::sin(dl) * std::cos(p2),
                             std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl)) *
                          base::kDegPerRad +
                      360.0,
                  360.0);
    best = NearestCell{c.id, distance, bearing, c.max_dbz, c.hail_in, c.tvs};
  }
  return best;
}

namespace {
// The point of `points` (16 or 8) a direction falls on; a direction that is
// not a number is north, never a cast of NaN.
unsigned compass_index(double direction_deg, unsigned points) {
  // fmod keeps the sign of its input, hence the correction below. With 16 points, -10 becomes 350,
  // 350 / 22.5 rounds to 16, and the final modulo folds 16 back to 0, north.
  double r = std::fmod(direction_deg, 360.0);
  if (r < 0) r += 360.0;
  const double q = std::round(r / (360.0 / points));
  const unsigned index = std::isfinite(q) && q >= 0 ? static_cast<unsigned>(q) : 0u;
  return index % points;
}
}  // namespace

// Each point covers 22.5 degrees centred on its own direction, and a boundary goes to the next
// point clockwise: 11.25 gives NNE.
std::string_view compass_point(float direction_deg) {
  static constexpr std::string_view kPoints[16] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                                   "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
  return kPoints[compass_index(direction_deg, 16)];
}

std::string_view compass_point_words(float direction_deg) {
  static constexpr std::string_view kWords[16] = {
      "north", "north northeast", "northeast", "east northeast", "east", "east southeast", "southeast",
      "south southeast", "south", "south southwest", "southwest", "west southwest", "west", "west northwest",
      "northwest", "north northwest"};
  return kWords[compass_index(direction_deg, 16)];
}

std::string_view compass_octant(double direction_deg) {
  static constexpr std::string_view kOctants[8] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
  return kOctants[compass_index(direction_deg, 8)];
}

// Takes the first observation in the list as the newest. Values it lacks leave their report fields
// unset, and an empty list leaves the station unset too.
void apply_observation(StatusReport& report, const dezova::NwsStationObservations& station) {
  if (station.observations.empty()) return;
  const auto& o = station.observations.front();
  report.station = station.station_id;
  if (o.temperature) report.temp_f = to_fahrenheit(*o.temperature);
  if (o.dewpoint) report.dewpoint_f = to_fahrenheit(*o.dewpoint);
  report.rh = o.relative_humidity;
  // The divisor turns km/h into knots: 37.04 / 1.852 = 20.
  if (o.wind_speed) report.wind_kt = *o.wind_speed / static_cast<float>(base::kKmPerNauticalMile);
  if (o.wind_gust) report.gust_kt = *o.wind_gust / static_cast<float>(base::kKmPerNauticalMile);
  if (o.wind_direction) report.wind_dir = std::string(compass_point(*o.wind_direction));
  // Pascals to inches of mercury: 101325 / 3386.389 is about 29.92. Station pressure is used only
  // when no sea-level value is present.
  if (o.sea_level_pressure)
    report.pressure_in = *o.sea_level_pressure / 3386.389f;
  else if (o.barometric_pressure)
    report.pressure_in = *o.barometric_pressure / 3386.389f;
}

// The functions hold the client by reference, so it must outlive the returned sources.
StatusSources live_status_sources(const base::HttpClient& client) {
  StatusSources s;
  s.active_alerts = [&client](const std::vector<std::pair<double, double>>& points) {
    return dezova::fetch_nws_active_alerts(client, points);
  };
  s.storm_cells = [&client](std::string_view site) {
    return dezova::level3::fetch_storm_cell_table(client, site);
  };
  s.observation = [&client](double lat, double lon) {
    return dezova::fetch_nearest_station_observation(client, lat, lon);
  };
  return s;
}

base::Result<std::vector<StatusReport>> collect_spot_status(const std::vector<Spot>& spots,
                                                            const StatusSources& sources) {
  std::vector<std::pair<double, double>> points;
  points.reserve(spots.size());
  for (const auto& s : spots) points.emplace_back(s.lat, s.lon);
  auto features = sources.active_alerts(points);
  if (!features) return base::fail(features.error());
  // Spots that share a radar share its one storm-cell fetch.
  std::map<std::string, std::vector<dezova::StormCell>, std::less<>> site_cells;
  std::vector<StatusReport> reports;
  reports.reserve(spots.size());
  for (const auto& spot : spots) {
    StatusReport r;
    r.name = spot.name;
    r.lat = spot.lat;
    r.lon = spot.lon;
    r.home = spot.home;
    r.alerts = spot_alerts(*features, spot);
    const std::string_view site = nearest_nexrad_site(spot.lat, spot.lon);
    // An empty table is cached like any other, so a radar without cells is not asked again in this
    // pass.
    auto cached = site_cells.find(site);
    if (cached == site_cells.end())
      cached = site_cells.emplace(std::string(site), sources.storm_cells(site)).first;
    r.nearest_cell = nearest_storm_cell(cached->second, spot.lat, spot.lon);
    if (auto obs = sources.observation(spot.lat, spot.lon))
      apply_observation(r, *obs);
    else
      base::log_debug(kStatusTarget, "no observations for {}: {}", spot.name, obs.error());
    reports.push_back(std::move(r));
  }
  return reports;
}

base::Result<std::vector<StatusReport>> collect_spot_status(const std::vector<Spot>& spots,
                                                            const base::HttpClient& client) {
  return collect_spot_status(spots, live_status_sources(client));
}

}  // namespace gustline
