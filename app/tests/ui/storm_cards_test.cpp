// One storm cell on screen: the position and movement tiles with their
// roundings, the detail cards, the sections shown for a history, the chase
// card's rows and compass, and the popover body's buttons driven by label.

#include "app/ui/storm_cells/storm_cards.hpp"
#include "app/ui/storm_follow/storm_follow_body.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/alerts/home_status.hpp"
#include "app/tests/ui_harness.hpp"

namespace gustline {
namespace {

std::string storm_cards_test_value(const std::vector<ValueCard>& cards, std::string_view caption) {
  for (const auto& c : cards)
    if (c.caption == caption) return c.value;
  return "(missing)";
}

TEST(StormCellCards, PositionAndMovementRoundings) {
  StormCell c;
  c.lat = 35.0, c.lon = -97.4567;
  c.range_nm = 12.5f, c.azimuth_deg = 359.6f;
  c.movement_kt = 20;
  const auto pos = cell_position_rows(c, VelocityUnit::Knots);
  ASSERT_EQ(pos.size(), 4u);
  EXPECT_EQ(pos[0], (ValueCard{"Latitude", "35.000°"}));
  EXPECT_EQ(pos[1], (ValueCard{"Longitude", "-97.457°"}));
  EXPECT_EQ(pos[2], (ValueCard{"Range", "12 nm"}));
  EXPECT_EQ(pos[3], (ValueCard{"Bearing", "360°"}));
  const auto moving = cell_movement_rows(c, VelocityUnit::Knots);
  EXPECT_EQ(moving, (std::vector<ValueCard>{{"Speed", "20 kt"}, {"Direction", "—"}}));
  c.range_nm = 13.5f;
  EXPECT_EQ(storm_cards_test_value(cell_position_rows(c, VelocityUnit::Knots), "Range"), "14 nm");
  c.range_nm.reset();
  EXPECT_EQ(storm_cards_test_value(cell_position_rows(c, VelocityUnit::Knots), "Range"), "—")
      << "no unit after the dash";
  c.lat = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(storm_cards_test_value(cell_position_rows(c, VelocityUnit::Knots), "Latitude"), "—");
}

// The product's nm, kt and kft in each system the Units setting names.
TEST(StormCellCards, FiguresFollowTheUnitsSetting) {
  StormCell c;
  c.range_nm = 20, c.movement_kt = 13;
  c.top_kft = 41.2f, c.base_kft = 1.2f, c.base_below = true, c.max_dbz_height_kft = 18;
  c.forecast_error_nm = 2.25f, c.hail_in = 1.75f;
  const struct {
    VelocityUnit units;
    const char *range, *speed, *top, *base, *max_height, *error, *hail;
  } cases[] = {
      {VelocityUnit::Knots, "20 nm", "13 kt", "41.2 kft", "<1.2 kft", "18.0 kft", "2.2 nm", "1.75 in"},
      {VelocityUnit::Mph, "23 mi", "15 mph", "41.2 kft", "<1.2 kft", "18.0 kft", "2.6 mi", "1.75 in"},
      {VelocityUnit::MetersPerSecond, "37 km", "7 m/s", "12.6 km", "<0.4 km", "5.5 km", "4.2 km", "44 mm"},
  };
  for (const auto& k : cases) {
    const int u = static_cast<int>(k.units);
    EXPECT_EQ(storm_cards_test_value(cell_position_rows(c, k.units), "Range"), k.range) << u;
    EXPECT_EQ(storm_cards_test_value(cell_movement_rows(c, k.units), "Speed"), k.speed) << u;
    const auto intensity = cell_intensity_cards(c, k.units);
    EXPECT_EQ(storm_cards_test_value(intensity, "Cell top"), k.top) << u;
    EXPECT_EQ(storm_cards_test_value(intensity, "Cell base"), k.base) << u;
    EXPECT_EQ(storm_cards_test_value(intensity, "Max ref hgt"), k.max_height) << u;
    EXPECT_EQ(storm_cards_test_value(cell_error_cards(c, k.units), "Forecast error"), k.error) << u;
    EXPECT_EQ(storm_cards_test_value(cell_hail_cards(c, k.units), "Max size"), k.hail) << u;
  }
}

TEST(StormCellCards, DetailSections) {
  StormCell c;
  c.base_kft = 1.2f, c.base_below = true, c.poh = 0, c.max_dbz = 61.4f, c.vil = 55;
  EXPECT_EQ(storm_cards_test_value(cell_intensity_cards(c, VelocityUnit::Knots), "Cell base"), "<1.2 kft");
  EXPECT_EQ(storm_cards_test_value(cell_intensity_cards(c, VelocityUnit::Knots), "Max dBZ"), "61 dBZ");
  EXPECT_EQ(storm_cards_test_value(cell_intensity_cards(c, VelocityUnit::Knots), "Cell-based VIL"), "55");
  EXPECT_EQ(storm_cards_test_value(cell_hail_cards(c, VelocityUnit::Knots), "POH"), "0%");
  EXPECT_EQ(storm_cards_test_value(cell_hail_cards(c, VelocityUnit::Knots), "POSH"), "—");
  EXPECT_EQ(storm_cards_test_value(cell_hail_cards(c, VelocityUnit::Knots), "Max size"), "—");
  EXPECT_EQ(cell_features_cards(c), (std::vector<ValueCard>{{"TVS", "None"}, {"Mesocyclone", "None"}}));
  c.base_kft.reset();
  EXPECT_EQ(storm_cards_test_value(cell_intensity_cards(c, VelocityUnit::Knots), "Cell base"), "—");
  c.tvs = "TVS";
  EXPECT_EQ(storm_cards_test_value(cell_features_cards(c), "TVS"), "TVS");
  EXPECT_EQ(storm_attributes_sections(1).size(), 6u) << "one volume: no trends";
  EXPECT_EQ(storm_attributes_sections(2).back(), "Trends (per volume)");
}

TEST(StormCellCards, ChaseCardRowsAndCompass) {
  const std::pair<double, std::string_view> octants[] = {
      {359, "N"}, {22.4, "N"}, {22.6, "NE"}, {337.4, "NW"}, {337.5, "N"}, {-45, "NW"},
      {std::numeric_limits<double>::quiet_NaN(), "N"}};
  for (const auto& [deg, name] : octants) EXPECT_EQ(compass_octant(deg), name) << deg;
  EXPECT_EQ(compass_point_words(355), "north");
  EXPECT_EQ(compass_point_words(70), "east northeast");
  ChaseHudInput in;
  in.distance_km = 20, in.bearing_deg = 40, in.speed_kt = 1;
  in.lat = 27.7, in.lon = -82.4;
  auto v = chase_hud_card_view(in);
  EXPECT_EQ(v.title, "Storm");
  ASSERT_EQ(v.rows.size(), 3u);
  EXPECT_EQ(v.rows[0], (std::pair<std::string, std::string>{"Now", "12.4 mi NE (40°)"}));
  EXPECT_EQ(v.rows[1], (std::pair<std::string, std::string>{"Motion", "stationary"}));
  EXPECT_EQ(v.rows[2], (std::pair<std::string, std::string>{"Radar", "KTBW"}));
  in.speed_kt = 1.1, in.cell_id = "K3", in.closest_km = 3, in.closest_minutes = 14, in.escape_deg = 160;
  in.motion_deg = 70;
  v = chase_hud_card_view(in);
  EXPECT_EQ(v.title, "Storm K3");
  ASSERT_EQ(v.rows.size(), 5u);
  EXPECT_EQ(v.rows[1].second, "1.9 mi in 14 min");
  EXPECT_EQ(v.rows[2].second, "S (160°)");
  EXPECT_EQ(v.rows[3].second, "E at 1 kt");
}

TEST(StormCellCards, TheBodysButtonsAskForFollowAndThreeD) {
  StormCell c;
  c.id = "K3";
  std::vector<CellSample> history{{1.0f, 20.0f, 50.0f}, {2.0f, 25.0f, 55.0f}};
  bool following = false;
  StormAttributesOutcome got;
  test_support::UiHarness ui{900, 900};
  const auto draw = [&] {
    ImGui::SetNextWindowSize({400, 800});
    ImGui::Begin("Storm K3 Attributes");
    const auto out = storm_attributes_body(following, c, history, VelocityUnit::Knots);
    if (out.follow_toggle_requested) got.follow_toggle_requested = true;
    if (out.storm_3d_requested) got.storm_3d_requested = true;
    ImGui::End();
  };
  ui.frame(draw);
  EXPECT_TRUE(ui.find("Trends (per volume)"));
  EXPECT_TRUE(ui.find("card Latitude"));
  ASSERT_TRUE(ui.click("⌖ Follow", draw));
  EXPECT_TRUE(got.follow_toggle_requested);
  EXPECT_FALSE(got.storm_3d_requested);
  following = true;
  ui.frame(draw);
  EXPECT_TRUE(ui.find("Following ✓ (tap to stop)"));
  ASSERT_TRUE(ui.click("▦ See in 3D", draw));
  EXPECT_TRUE(got.storm_3d_requested);
}

}  // namespace
}  // namespace gustline
