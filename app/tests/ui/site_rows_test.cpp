// The rows of the radar site dialog from the built-in site tables: the
// filter, the networks, the distances, the presets and the stable sorts.

#include "app/ui/site_dialog/site_dialog_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "dezova/features/radar_sites.hpp"

namespace gustline {
namespace {

constexpr std::uint8_t kById = 0, kByCity = 1, kByState = 2, kByDistance = 3;

TEST(SiteRows, FiltersMatchIdCityOrStateInAnyCaseOfAsciiLetters) {
  const std::size_t all = dezova::nexrad_sites().size() + dezova::tdwr_sites().size() + dezova::dwd_sites().size();
  const struct {
    std::string_view filter;
    std::size_t at_least, at_most;
  } cases[] = {
      {"", all, all},
      {"tx", 10, all},        // Texas and every id holding TX
      {"prötzel", 1, 1},      // ASCII letters in capitals: "PRöTZEL" either way
      {"PRÖTZEL", 0, 0},      // letters beyond ASCII are compared as they stand
      {"Dallas", 3, 3},       // by city
  };
  for (const auto& c : cases) {
    const auto rows = site_dialog_rows(c.filter, kByDistance, false, -97, 35, {});
    EXPECT_GE(rows.size(), c.at_least) << c.filter;
    EXPECT_LE(rows.size(), c.at_most) << c.filter;
    for (const auto& r : rows) {
      std::string hay = r.id + "|" + r.city + "|" + r.state;
      for (char& ch : hay)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
      std::string needle(c.filter);
      for (char& ch : needle)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
      EXPECT_NE(hay.find(needle), std::string::npos) << c.filter << " " << r.id;
    }
  }
  EXPECT_EQ(all, 218u);
  const auto dallas = site_dialog_rows("dallas", kById, false, -97, 35, {});
  ASSERT_EQ(dallas.size(), 3u);
  EXPECT_EQ(dallas[0].network, "WSR-88D");
  EXPECT_EQ(dallas[1].network, "TDWR");
  EXPECT_EQ(site_dialog_rows("DEPR", kById, false, 0, 0, {}).at(0).network, "DWD");
}

TEST(SiteRows, DistancesAreFiniteFromAnywhereAndSortAscending) {
  // The antipode of a site is where rounding lifts the haversine above 1.
  const auto& klot = *dezova::find_radar_site("KLOT");
  const double anti_lon = klot.lon > 0 ? klot.lon - 180 : klot.lon + 180;
  for (const auto& [lon, lat] : {std::pair{-97.0, 35.0}, std::pair{anti_lon, -double{klot.lat}}}) {
    const auto rows = site_dialog_rows("", kByDistance, false, lon, lat, {});
    for (const auto& r : rows) EXPECT_TRUE(std::isfinite(r.distance_km)) << r.id;
    EXPECT_TRUE(std::ranges::is_sorted(rows, {}, &SiteRow::distance_km));
  }
  const auto near = site_dialog_rows("", kByDistance, false, -97.2778, 35.3334, {});
  EXPECT_EQ(near.front().id, "KTLX");
  EXPECT_LT(near.front().distance_km, 0.5f);
}

TEST(SiteRows, SortsAreStableAndDescendingReversesTheWholeList) {
  const auto by_state = site_dialog_rows("", kByState, false, -97, 35, {});
  const auto reversed = site_dialog_rows("", kByState, true, -97, 35, {});
  ASSERT_EQ(by_state.size(), reversed.size());
  EXPECT_TRUE(std::ranges::equal(by_state, std::vector<SiteRow>(reversed.rbegin(), reversed.rend())));
  EXPECT_TRUE(std::ranges::is_sorted(by_state, {}, &SiteRow::state));
  // Equal states keep the table order: WSR-88D rows before TDWR rows.
  const auto texas = site_dialog_rows("TX", kByState, false, -97, 35, {});
  const auto first_tdwr = std::ranges::find(texas, std::string_view("TDWR"), &SiteRow::network);
  EXPECT_TRUE(std::all_of(first_tdwr, texas.end(), [](const SiteRow& r) {
    return r.state != "TX" || r.network == "TDWR";
  }));
  // The table lists KCCX twice: both rows stay.
  const auto kccx = site_dialog_rows("KCCX", kById, false, -97, 35, {});
  EXPECT_EQ(kccx.size(), 2u);
  const auto by_city = site_dialog_rows("", kByCity, false, -97, 35, {});
  EXPECT_TRUE(std::ranges::is_sorted(by_city, {}, &SiteRow::city));
}

TEST(SiteRows, PresetsAreMatchedByteForByte) {
  const auto rows = site_dialog_rows("KTLX", kById, false, -97, 35, {"ktlx", "KTLX"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].preset);
  EXPECT_FALSE(site_dialog_rows("KTLX", kById, false, -97, 35, {"ktlx"}).at(0).preset);
}

}  // namespace
}  // namespace gustline
