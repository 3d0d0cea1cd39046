// The alerts in view: the event ranks, the one order of the list, the count
// and highest level, and the auto-tour's stops (none for a ring of NaN).

#include "app/pane/alerts_in_view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace gustline {
namespace {

using namespace std::chrono_literals;

// Hand-built features, each with one ring and one alert, are put through the event rank, the list
// of alerts in view, its summary and the tour stops. This helper makes such a feature and uses the
// event text as its title too; an empty damage threat leaves that field unset. The list and the
// summary must agree on the same features and view, while the tour takes no view at all.
dezova::GeoFeature alerts_in_view_feature(std::string id, std::string event, dezova::Ring ring,
                                          std::optional<dezova::UtcTime> expires = std::nullopt,
                                          std::string damage_threat = "") {
  dezova::GeoFeature f;
  f.rings = {std::move(ring)};
  // The title is copied here because the event string is moved from three lines down.
  f.title = event;
  f.alert = dezova::AlertInfo{};
  f.alert->id = std::move(id);
  f.alert->event = std::move(event);
  f.alert->expires = expires;
  if (!damage_threat.empty()) f.alert->damage_threat = damage_threat;
  return f;
}

// The point is the south-west corner and the sides are 0.2 degrees, so the middle lies 0.1 in on
// both axes.
dezova::Ring alerts_in_view_square(double lon, double lat) {
  return {{lon, lat}, {lon + 0.2, lat}, {lon + 0.2, lat + 0.2}, {lon, lat + 0.2}};
}

TEST(AlertsInView, EventRanks) {
  const std::pair<const char*, int> cases[] = {
      {"TORNADO WARNING", 6},          {"Tornado Emergency", 1},     {"Tornado Watch", 2},
      {"Flash Flood Warning", 5},      {"Severe Thunderstorm Warning", 4},
      {"Winter Storm Warning", 3},     {"Special Weather Statement", 1},
      {"Severe Thunderstorm Watch", 2}, {"", 1},
  };
  // Case does not matter, and the word "Tornado" alone lifts nothing: the emergency ranks 1, like
  // an empty event.
  for (const auto& [event, rank] : cases) EXPECT_EQ(alert_event_priority(event), rank) << event;
}

TEST(AlertsInView, OrderCountAndLevel) {
  const dezova::UtcTime t0{std::chrono::hours(24 * 19000)};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<dezova::GeoFeature> features = {
      alerts_in_view_feature("a", "Severe Thunderstorm Warning", alerts_in_view_square(-97.5, 35.0), t0 + 2h),
      alerts_in_view_feature("b", "Tornado Warning", alerts_in_view_square(-97.0, 35.0)),
      alerts_in_view_feature("c", "Tornado Warning", alerts_in_view_square(-97.2, 35.2), t0 + 1h),
      alerts_in_view_feature("d", "Flood Advisory", alerts_in_view_square(-97.4, 35.4), std::nullopt,
                             "DESTRUCTIVE"),
      alerts_in_view_feature("c", "Tornado Warning", alerts_in_view_square(-97.3, 35.3), t0),  // id again
      alerts_in_view_feature("e", "Tornado Warning", alerts_in_view_square(-90.0, 40.0)),     // out of view
      alerts_in_view_feature("f", "Tornado Warning", {{nan, nan}, {nan, nan}, {nan, nan}}),
      // Touching the view's east edge counts.
      alerts_in_view_feature("g", "Special Weather Statement", alerts_in_view_square(-96.0, 35.0)),
  };
  const ViewBounds view{-98.0, 34.5, -96.0, 36.0};
  const auto entries = alerts_in_view(features, view);
  std::vector<std::string> ids;
  for (const auto& e : entries) ids.push_back(e.alert->id);
  // The destructive threat first (level 2); then the tornadoes, the one
  // with an expiry before the one without; then the rest by rank.
  EXPECT_EQ(ids, (std::vector<std::string>{"d", "c", "b", "a", "g"}));
  // The first feature with id "c" is the one kept: its middle is -97.2 + 0.1 = -97.1, where the
  // repeat would give -97.2.
  EXPECT_DOUBLE_EQ(entries[1].lon, -97.1);
  EXPECT_DOUBLE_EQ(entries[1].lat, 35.3);
  EXPECT_EQ(alerts_in_view_summary(features, view), (std::pair<std::uint64_t, std::uint8_t>{5, 2}));
  EXPECT_EQ(alerts_in_view_summary(features, ViewBounds{10, 10, 11, 11}),
            (std::pair<std::uint64_t, std::uint8_t>{0, 0}));
}

TEST(AlertsInView, TourStopsNeedAFinitePoint) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto watch = alerts_in_view_feature("w", "Tornado Watch", alerts_in_view_square(-99, 36));
  watch.kind = dezova::FeatureKind::Watch;
  auto empty = alerts_in_view_feature("x", "Tornado Warning", {});
  const std::vector<dezova::GeoFeature> features = {
      alerts_in_view_feature("n", "Tornado Warning", {{nan, nan}, {nan, 35.0}}),
      watch,
      empty,
      alerts_in_view_feature("s", "Severe Thunderstorm Warning", alerts_in_view_square(-97.0, 35.0)),
      alerts_in_view_feature("t", "Tornado Warning", {{-98.0, nan}, {-98.4, 35.0}, {-98.2, 35.4}}),
  };
  // Three of the five give no stop: "n" has no finite longitude, "w" is a watch and "x" has an
  // empty ring.
  const auto stops = warning_tour_stops(features);
  ASSERT_EQ(stops.size(), 2u);
  // Stops keep the order of the input, so the thunderstorm comes before the tornado here.
  EXPECT_EQ(stops[0].not_tornado, true);
  EXPECT_DOUBLE_EQ(stops[0].lon, -96.9);
  EXPECT_EQ(stops[1].not_tornado, false);
  // Each axis is taken by itself. The first point's NaN latitude drops out, but its longitude
  // still counts: halfway from -98.4 to -98.0 is -98.2.
  EXPECT_DOUBLE_EQ(stops[1].lon, -98.2);
  EXPECT_DOUBLE_EQ(stops[1].lat, 35.2);
  for (const auto& s : stops) EXPECT_TRUE(std::isfinite(s.lon) && std::isfinite(s.lat));
}

}  // namespace
}  // namespace gustline
