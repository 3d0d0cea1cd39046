// The home status collection: spots, alerts in range, the nearest radar and
// storm cell, the observation's conversions, and its one JSON form.

#include "app/alerts/home_status.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "app/alerts/status_json.hpp"
#include "dezova/features/polygon_distance.hpp"
#include "dezova/features/radar_sites.hpp"
#include "test-support/log_capture.hpp"

namespace {

using gustline::Spot;
using gustline::StatusReport;

gustline::Marker home_status_marker(std::string name, double lat, double lon, bool home, double radius = 20) {
  gustline::Marker m;
  m.name = std::move(name);
  m.lat = lat;
  m.lon = lon;
  m.home = home;
  m.alert_radius_mi = radius;
  return m;
}

// The alert times read on a known clock face.
class UtcZone : public ::testing::Test {
 protected:
  void SetUp() override {
    // An unset TZ and an empty one mean different things to the C library, so the optional records
    // which it was. The zone is shared by the whole process, and tzset must follow each change for
    // local times to use it.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  void TearDown() override {
    if (saved_)
      ::setenv("TZ", saved_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  std::optional<std::string> saved_;
};

TEST(ConfiguredSpots, PointTextThenMarkersHomeFirstThenTheRadarSite) {
  gustline::Settings s;
  s.markers = {home_status_marker("first", 1, 2, false, 5), home_status_marker("second", 3, 4, true),
               home_status_marker("third", 5, 6, false)};
  // A typed point is named by its coordinates with three decimals and counts as home with a
  // 20-mile radius. It replaces the markers entirely.
  const Spot point{"35.200,-97.440", 35.2, -97.44, 20.0, true};
  EXPECT_EQ(gustline::configured_spots(s, "35.2,-97.44"), std::vector<Spot>{point});
  EXPECT_EQ(gustline::configured_spots(s, " 35.2 ,\t-97.44 "), std::vector<Spot>{point});
  for (const char* unreadable : {"35.2 -97.44", "35.2,west", "north,-97.44", ","}) {
    // Text that cannot be read as a point is ignored and the markers are used. The home marker
    // moves to the front and the others keep their order.
    const auto spots = gustline::configured_spots(s, unreadable);
    ASSERT_EQ(spots.size(), 3u) << unreadable;
    EXPECT_EQ(spots[0].name, "second");
    EXPECT_EQ(spots[1], (Spot{"first", 1, 2, 5, false}));
    EXPECT_EQ(spots[2].name, "third");
  }
  s.markers.clear();
  s.default_site = "KFWS";
  const auto* fws = dezova::find_radar_site("KFWS");
  EXPECT_EQ(gustline::configured_spots(s, std::nullopt),
            std::vector<Spot>{(Spot{"KFWS", fws->lat, fws->lon, 20.0, true})});
  // An unknown default site falls back to KTLX, so the list is not left empty.
  s.default_site = "XXXX";
  const auto* tlx = dezova::find_radar_site("KTLX");
  EXPECT_EQ(gustline::configured_spots(s, std::nullopt),
            std::vector<Spot>{(Spot{"KTLX", tlx->lat, tlx->lon, 20.0, true})});
}

TEST(ConfiguredSpots, NamedSpotsAreSitesMarkersOrOnePoint) {
  gustline::Settings s;
  s.markers = {home_status_marker("Cabin", 1, 2, false, 5), home_status_marker("Home", 3, 4, true)};
  const auto* lot = dezova::find_radar_site("KLOT");
  std::string bad;
  // Names match without regard to case, and the spot takes the stored spelling. The order is the
  // one asked for; the home marker is not moved to the front here.
  EXPECT_EQ(gustline::named_spots(s, "cabin, klot,HOME", bad),
            (std::vector<Spot>{{"Cabin", 1, 2, 5, false}, {"KLOT", lot->lat, lot->lon, 20.0, true}, {"Home", 3, 4, 20, true}}));
  EXPECT_EQ(gustline::named_spots(s, " 35.2 , -97.44", bad), (std::vector<Spot>{{"35.200,-97.440", 35.2, -97.44, 20.0, true}}));
  for (const auto& [given, named] : std::vector<std::pair<const char*, const char*>>{
           {"Shed", "Shed"}, {"Cabin,Shed", "Shed"}, {"-90.5,0", "-90.5,0"}, {"0, 180.5", "0, 180.5"}, {"", ""}}) {
    // The placeholder shows that a failed call overwrites bad. It names the item not found, but
    // for a coordinate pair out of range, such as latitude -90.5 or longitude 180.5, it holds the
    // whole text as typed.
    bad = "?";
    EXPECT_FALSE(gustline::named_spots(s, given, bad)) << given;
    EXPECT_EQ(bad, named) << given;
  }
}

dezova::GeoFeature alert_feature(std::string id, std::string event, dezova::Polygon rings,
                                 std::string description = "", std::optional<dezova::UtcTime> expires = {}) {
  dezova::GeoFeature f;
  f.rings = std::move(rings);
  f.alert = dezova::AlertInfo{};
  f.alert->id = std::move(id);
  f.alert->event = std::move(event);
  f.alert->description = std::move(description);
  f.alert->expires = expires;
  return f;
}

// A square of `half` degrees of latitude around (lon, lat).
dezova::Polygon home_status_box(double lon, double lat, double half) {
  return {{{lon - half, lat - half},
           {lon + half, lat - half},
           {lon + half, lat + half},
           {lon - half, lat + half},
           {lon - half, lat - half}}};
}

// A north-south edge `km` east of (0, 0).
dezova::Polygon edge_east(double km) {
  // One degree on a sphere of radius 6371 km is 111.194927 km, and on the equator a degree of
  // longitude has that length too. The nearest point is where the edge crosses the equator; both
  // ends are over 110 km away, so measuring to the corners would fail.
  const double deg = km / 111.194927;
  return {{{deg, -1}, {deg, 1}}};
}

TEST_F(UtcZone, AlertsWithinTheRadiusOncePerAlertMostSevereFirst) {
  const Spot spot{"s", 0, 0, 10, true};
  const double radius_km = 10 * 1.609344;
  const auto expires = base::parse_rfc3339_strict("2024-05-07T03:15:00Z").value();
  std::vector<dezova::GeoFeature> features = {
      alert_feature("far", "Flood Warning", edge_east(radius_km + 0.001)),
      alert_feature("edge", "Wind Advisory", edge_east(radius_km)),
      alert_feature("split", "Severe Thunderstorm Warning", edge_east(3)),
      alert_feature("split", "Severe Thunderstorm Warning", edge_east(1)),
      alert_feature("near", "Special Weather Statement", edge_east(1)),
      alert_feature("pds", "Tornado Warning", edge_east(8), "This is a PARTICULARLY DANGEROUS SITUATION.",
                    expires),
      alert_feature("inside", "Flash Flood Warning", home_status_box(0, 0, 0.1)),
      alert_feature("norings", "Heat Advisory", {}),
  };
  features.push_back(features[0]);
  features.back().alert.reset();  // a feature that is not an alert
  // The box contains the spot, so distance cannot be what excludes this feature.
  features.back().rings = home_status_box(0, 0, 0.1);
  // The edge lies on the radius (to the last bit) as the measure sees it.
  ASSERT_LE(dezova::distance_to_polygon(features[1].rings, 0, 0), radius_km);
  // Of nine features five remain: "far" is 1 m outside the radius, "norings" has no shape to
  // measure, the second "split" repeats an alert, and the last one carries no alert.
  const auto alerts = gustline::spot_alerts(features, spot);
  ASSERT_EQ(alerts.size(), 5u);
  EXPECT_EQ(alerts[0], (gustline::StatusAlert{"Tornado Warning", "03:15", alerts[0].distance_km, 3}));
  EXPECT_NEAR(alerts[0].distance_km, 8, 1e-9);
  // Equal escalation: nearest first, feed order between equals.
  EXPECT_EQ(alerts[1], (gustline::StatusAlert{"Flash Flood Warning", std::nullopt, 0.0, 0}));
  // At equal escalation the event name plays no part: a statement 1 km away comes before a
  // thunderstorm warning at 3 km.
  EXPECT_EQ(alerts[2].event, "Special Weather Statement");
  EXPECT_EQ(alerts[3].event, "Severe Thunderstorm Warning");
  EXPECT_NEAR(alerts[3].distance_km, 3, 1e-9);  // the first polygon in range, not the nearer second
  EXPECT_EQ(alerts[4].event, "Wind Advisory");
  EXPECT_LE(alerts[4].distance_km, radius_km);
}

TEST(NearestRadar, FlatEarthPickOverTheSiteTable) {
  for (const char* id : {"KTLX", "KLOT", "KFWS", "PHKI"}) {
    const auto* s = dezova::find_radar_site(id);
    EXPECT_EQ(gustline::nearest_nexrad_site(s->lat + 0.01, s->lon - 0.01), id);
  }
}

dezova::StormCell home_status_cell(std::string id, double lat, double lon) {
  dezova::StormCell c;
  c.id = std::move(id);
  c.lat = lat;
  c.lon = lon;
  return c;
}

TEST(NearestStormCell, HaversineNearestWithTiesToTheEarlierAndNoUnnamedCells) {
  auto a = home_status_cell("A1", 1, 0);
  a.max_dbz = 61.5f;
  a.hail_in = 1.75f;
  a.tvs = "TVS";
  // The unnamed cell is nearest at 0.1 degrees but cannot be chosen. A1 is one degree north and B2
  // one degree east along the equator, equal distances, so the list order decides.
  const std::vector<dezova::StormCell> cells = {home_status_cell("", 0.1, 0), home_status_cell("Z9", 3, 3), a,
                                                home_status_cell("B2", 0, 1)};
  const auto n = gustline::nearest_storm_cell(cells, 0, 0);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->id, "A1");  // B2 is exactly as far, and later
  // Diameter times pi over 360 is the length of one degree of arc, about 111.195 km.
  EXPECT_NEAR(n->distance_km, 12742.0176 * M_PI / 360, 1e-9);
  EXPECT_NEAR(n->bearing_deg, 0, 1e-12);
  EXPECT_EQ(n->max_dbz, 61.5f);
  EXPECT_EQ(n->hail_in, 1.75f);
  EXPECT_EQ(n->tvs, "TVS");
  const auto west = gustline::nearest_storm_cell({home_status_cell("W1", 0, -1)}, 0, 0);
  EXPECT_NEAR(west->bearing_deg, 270, 1e-9);
  EXPECT_FALSE(gustline::nearest_storm_cell({home_status_cell("", 0, 0)}, 0, 0));
}

TEST(StatusObservation, ConversionsAndCompassPoints) {
  // There are sixteen points of 22.5 degrees, each centred on its direction. A border belongs to
  // the next point: 11.25 is already NNE and 348.75 already N. Angles wrap, so -10 reads as 350
  // and 720 as 0; NaN becomes N.
  const std::pair<float, const char*> points[] = {{350, "N"},     {-10, "N"},      {11.25f, "NNE"},
                                                  {348.75f, "N"}, {202.5f, "SSW"}, {720, "N"},
                                                  {90, "E"},      {NAN, "N"}};
  for (auto [deg, name] : points) EXPECT_EQ(gustline::compass_point(deg), name) << deg;

  dezova::NwsStationObservations station{"KOUN", "Norman", {}};
  StatusReport empty;
  gustline::apply_observation(empty, station);
  EXPECT_EQ(empty, StatusReport{});  // no observation: no station either

  // Inputs are in Celsius, km/h and pascals: 20 C gives 68 F, 37.04 km/h divided by 1.852 gives 20
  // kt, and 101325 Pa gives 29.92 inches of mercury. -40 is the same on both temperature scales.
  dezova::NwsObservation o;
  o.temperature = -40;
  o.dewpoint = 20;
  o.wind_direction = 350;
  o.sea_level_pressure = 101325;
  o.barometric_pressure = 96000;
  o.wind_gust = 37.04f;
  // The first observation is the one used; reading the empty second one would leave the fields
  // unset.
  station.observations = {o, dezova::NwsObservation{}};
  StatusReport r;
  gustline::apply_observation(r, station);
  EXPECT_EQ(r.station, "KOUN");
  EXPECT_EQ(r.temp_f, -40.0f);
  EXPECT_EQ(r.dewpoint_f, 68.0f);
  EXPECT_EQ(r.wind_dir, "N");
  EXPECT_FALSE(r.wind_kt);
  EXPECT_FALSE(r.rh);
  EXPECT_NEAR(*r.gust_kt, 20.0f, 1e-5f);
  EXPECT_NEAR(*r.pressure_in, 29.92f, 0.005f);
  // Without a sea-level pressure the barometric pressure takes its place: 96000 Pa is 28.35
  // inches.
  station.observations[0].sea_level_pressure.reset();
  gustline::apply_observation(r, station);
  EXPECT_NEAR(*r.pressure_in, 28.35f, 0.005f);
}

struct FakeSources {
  int cell_fetches = 0;
  bool alerts_fail = false;
  std::vector<std::pair<double, double>> alert_points;
  // The functions hold a pointer to this object, so it has to outlive the sources it hands out.
  // They record into it, and a test can change alerts_fail between collections.
  gustline::StatusSources sources() {
    gustline::StatusSources s;
    s.active_alerts = [this](const std::vector<std::pair<double, double>>& points)
        -> base::Result<std::vector<dezova::GeoFeature>> {
      alert_points = points;
      if (alerts_fail) return base::fail("HTTP status 503 Service Unavailable");
      // The box covers latitudes 35.1 to 35.5 and longitudes -97.7 to -97.3, which contains Moore
      // and Norman but not Chicago.
      return std::vector<dezova::GeoFeature>{
          alert_feature("w", "Tornado Warning", home_status_box(-97.5, 35.3, 0.2))};
    };
    s.storm_cells = [this](std::string_view site) {
      ++cell_fetches;
      // The second and third letters of the site become the cell's identifier, TL for KTLX and LO
      // for KLOT, so a report shows which radar served it.
      return std::vector<dezova::StormCell>{home_status_cell(std::string(site.substr(1, 2)), 35.4, -97.4)};
    };
    s.observation = [](double lat, double) -> base::Result<dezova::NwsStationObservations> {
      if (lat > 40) return base::fail("no nearby station");
      dezova::NwsObservation o;
      o.temperature = 22;
      return dezova::NwsStationObservations{"KOUN", "", {o}};
    };
    return s;
  }
};

TEST(CollectSpotStatus, OneCellFetchPerRadarAndObservationFailuresStayLocal) {
  test_support::LogCapture log;
  FakeSources fake;
  const std::vector<Spot> spots = {{"Moore", 35.34, -97.49, 20, true},
                                   {"Norman", 35.22, -97.44, 20, false},
                                   {"Chicago", 41.88, -87.63, 20, false}};
  const auto reports = gustline::collect_spot_status(spots, fake.sources());
  ASSERT_TRUE(reports) << reports.error();
  ASSERT_EQ(reports->size(), 3u);
  EXPECT_EQ(fake.cell_fetches, 2);  // KTLX once for Moore and Norman, KLOT for Chicago
  EXPECT_EQ(fake.alert_points,
            (std::vector<std::pair<double, double>>{{35.34, -97.49}, {35.22, -97.44}, {41.88, -87.63}}));
  EXPECT_EQ((*reports)[0].nearest_cell->id, "TL");
  EXPECT_EQ((*reports)[2].nearest_cell->id, "LO");
  EXPECT_EQ((*reports)[0].alerts.size(), 1u);
  EXPECT_TRUE((*reports)[2].alerts.empty());
  EXPECT_EQ((*reports)[1].temp_f, 71.6f);
  EXPECT_FALSE((*reports)[2].station);
  EXPECT_EQ(log.count("no observations for Chicago: no nearby station"), 1u);

  // A failed alert request fails the whole collection, unlike a missing observation. The counter
  // is reset to show that the collection stops before any cell request.
  fake.alerts_fail = true;
  fake.cell_fetches = 0;
  const auto failed = gustline::collect_spot_status(spots, fake.sources());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "HTTP status 503 Service Unavailable");
  EXPECT_EQ(fake.cell_fetches, 0);
}

TEST(StatusJson, KeysInRecordOrderNullsAndNumbersAtTheirWidth) {
  StatusReport r;
  r.name = "Home \"1\"";
  r.lat = 35.2;
  r.lon = -97.0;
  r.home = true;
  r.temp_f = 71.6f;
  // JSON has no NaN, so it is written as null, like an absent value.
  r.wind_kt = NAN;
  r.alerts = {{"Tornado Warning", "03:15", 0.0, 3}, {"Flood Watch", std::nullopt, 12.5, 0}};
  // Absent readings appear as null, but an absent nearest cell leaves out its key altogether.
  // Floats print in their own short form, 71.6 and not the longer digits that widening to double
  // would show.
  EXPECT_EQ(gustline::status_reports_json({r}),
            R"([{"name":"Home \"1\"","lat":35.2,"lon":-97.0,"home":true,"station":null,"temp_f":71.6,)"
            R"("dewpoint_f":null,"rh":null,"wind_kt":null,"gust_kt":null,"wind_dir":null,"pressure_in":null,)"
            R"("alerts":[{"event":"Tornado Warning","until":"03:15","distance_km":0.0,"escalation":3},)"
            R"({"event":"Flood Watch","until":null,"distance_km":12.5,"escalation":0}]}])");
  gustline::NearestCell c{"Q4", NAN, 45.0, std::nullopt, 1.1f, std::nullopt};
  EXPECT_EQ(gustline::nearest_cell_json(c),
            R"({"id":"Q4","distance_km":null,"bearing_deg":45.0,"max_dbz":null,"hail_in":1.1,"tvs":null})");
  r.nearest_cell = c;
  const auto json = gustline::status_reports_json({r});
  EXPECT_TRUE(json.ends_with(
      R"(,"nearest_cell":{"id":"Q4","distance_km":null,"bearing_deg":45.0,"max_dbz":null,"hail_in":1.1,"tvs":null}}])"))
      << json;
  EXPECT_EQ(gustline::status_reports_json({}), "[]");
}

}  // namespace
