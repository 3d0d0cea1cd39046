/*
 * Pins the built-in radar site tables and the look-ups over them: row counts and chosen rows by
 * index, the search by identifier, the check for TDWR and DWD ids, the sites whose coverage meets
 * a view, and tower heights. The tests lean on the same tables, so a row added, dropped or moved
 * shows up in several of them; the search for KCCX, for one, relies on the row position that the
 * first test fixes.
 */
#include "dezova/features/radar_sites.hpp"

#include <gtest/gtest.h>

#include <set>

#include "dezova/features/antenna_heights.hpp"

namespace {

using dezova::find_radar_site;

TEST(RadarSites, TablesHaveTheirFixedRowsAndCounts) {
  ASSERT_EQ(dezova::nexrad_sites().size(), 157u);
  ASSERT_EQ(dezova::tdwr_sites().size(), 44u);
  ASSERT_EQ(dezova::dwd_sites().size(), 17u);
  std::set<std::string_view> distinct;
  for (const auto& s : dezova::nexrad_sites()) distinct.insert(s.id);
  // 157 rows but 156 ids, because KCCX stands at both 118 and 156; a second repeated id would
  // lower the count to 155.
  EXPECT_EQ(distinct.size(), 156u);

  struct Row {
    std::size_t index;
    const char* id;
    const char* name;
    float lat, lon;
    int elevation;
  } rows[] = {
      {0, "KBMX", "Birmingham", 33.1722f, -86.7698f, 197},
      {5, "KABC", "Bethel", 60.7919f, -161.8764f, 48},
      {11, "PABC", "Bethel", 60.7919f, -161.8764f, 48},
      {118, "KCCX", "State College", 40.9231f, -78.0039f, 733},
      {143, "KICX", "Cedar City", 37.5911f, -112.8622f, 3231},
      {155, "PGUA", "Andersen AFB", 13.4544f, 144.8111f, 78},
      {156, "KCCX", "State College", 40.9231f, -78.0039f, 733},
  };
  for (const auto& r : rows) {
    const auto& s = dezova::nexrad_sites()[r.index];
    EXPECT_EQ(s.id, r.id);
    EXPECT_EQ(s.name, r.name);
    // Coordinates are compared without tolerance, so a change in the last given decimal already
    // fails.
    EXPECT_EQ(s.lat, r.lat) << r.id;
    EXPECT_EQ(s.lon, r.lon) << r.id;
    EXPECT_EQ(s.elevation, r.elevation) << r.id;
  }
  // Only Guam lies east of the prime meridian.
  for (const auto& s : dezova::nexrad_sites())
    if (s.id != "PGUA") {
      EXPECT_LT(s.lon, 0) << s.id;
    }
  auto tden = find_radar_site("TDEN");
  ASSERT_TRUE(tden);
  EXPECT_EQ(tden->elevation, 1737);
  EXPECT_EQ(dezova::dwd_sites()[13].name, "Prötzel");
}

TEST(RadarSites, FindIsCaseInsensitiveAndOrdered) {
  const std::pair<const char*, const char*> found[] = {
      {"kbmx", "KBMX"}, {"tadw", "TADW"}, {"deas", "DEAS"}, {"KCCX", "KCCX"}, {"PABC", "PABC"}};
  for (auto [query, id] : found) {
    auto s = find_radar_site(query);
    ASSERT_TRUE(s) << query;
    EXPECT_EQ(s->id, id);
  }
  // Compares addresses: the result points into the table, and for a repeated id it is the first
  // row, 118 and not 156.
  EXPECT_EQ(find_radar_site("KCCX"), &dezova::nexrad_sites()[118]);
  EXPECT_EQ(find_radar_site("deas")->name, "Borkum");
  auto k = find_radar_site("KABC");
  auto p = find_radar_site("PABC");
  // Two separate rows at one place, not one row found under two names.
  EXPECT_NE(k, p);
  EXPECT_EQ(k->lat, p->lat);
  EXPECT_EQ(k->elevation, p->elevation);
  EXPECT_FALSE(find_radar_site(""));
  EXPECT_FALSE(find_radar_site("XXXX"));
  // Case is folded, but a trailing blank is not trimmed.
  EXPECT_FALSE(find_radar_site("KLOT "));
}

TEST(RadarSites, TdwrAndDwdAreTheOnlyNonNexradIdentifiers) {
  for (const char* id : {"TMCI", "tmci", "DEFB", "deFB"})
    EXPECT_FALSE(dezova::is_not_tdwr_or_dwd_site(id)) << id;
  // Ids found in no table pass too, unknown or empty, so true does not mean that the site exists.
  for (const char* id : {"KTLX", "XXXX", "", "PHKI"}) EXPECT_TRUE(dezova::is_not_tdwr_or_dwd_site(id)) << id;
}

TEST(RadarSites, CoverageOfAView) {
  // Over Pennsylvania: KCCX appears twice with the same key, nearest first.
  const dezova::ViewBox pa{-78.5, -77.5, 40.5, 41.3};
  auto list = dezova::sites_covering_view(pa, -78.0, 40.9);
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list[0].second, "KCCX");
  EXPECT_EQ(list[1].second, "KCCX");
  EXPECT_EQ(list[0].first, list[1].first);
  for (std::size_t i = 1; i < list.size(); ++i) EXPECT_LE(list[i - 1].first, list[i].first);

  // A box whose north edge equals a site's latitude - 4.15 only touches its coverage: taken.
  const auto& lot = *find_radar_site("KLOT");
  const double edge = static_cast<double>(lot.lat) - 4.15;
  auto touching =
      dezova::sites_covering_view({lot.lon - 0.1, lot.lon + 0.1, edge - 1, edge}, lot.lon, edge - 0.5);
  bool has_lot = false;
  for (auto& [key, id] : touching) has_lot |= id == "KLOT";
  EXPECT_TRUE(has_lot);
  // With the north edge a billionth of a degree lower KLOT is gone, so the limit itself still
  // counts as covered.
  auto apart =
      dezova::sites_covering_view({lot.lon - 0.1, lot.lon + 0.1, edge - 1, edge - 1e-9}, lot.lon, edge);
  for (auto& [key, id] : apart) EXPECT_NE(id, "KLOT");

  // Toward the poles the coverage widens in longitude: at Bethel (60.79 N) the half-width
  // is 4.15 / cos(60.79 deg) = 8.50 degrees.
  const auto& bet = *find_radar_site("PABC");
  auto ids_in = [](const std::vector<std::pair<double, std::string>>& l) {
    std::set<std::string> ids;
    for (auto& [k, id] : l) ids.insert(id);
    return ids;
  };
  const double lat = bet.lat, lon = bet.lon;
  // 8.4 degrees lies inside the half-width of 8.50 and 8.6 outside it; without the widening both
  // boxes would be beyond 4.15.
  EXPECT_TRUE(ids_in(dezova::sites_covering_view({lon + 8.4, lon + 9, lat, lat + 0.1}, lon + 8.7, lat))
                  .count("PABC"));
  EXPECT_FALSE(ids_in(dezova::sites_covering_view({lon + 8.6, lon + 9, lat, lat + 0.1}, lon + 8.8, lat))
                   .count("PABC"));
  EXPECT_TRUE(dezova::sites_covering_view({-40, -30, -60, -50}, -35, -55).empty());
}

TEST(TowerHeights, ExactLookupWithDefault) {
  const std::pair<const char*, double> cases[] = {
      {"KTLX", 19.5}, {"KUDX", 54.8},  {"KHPX", 9.8},  {"KABR", 24.5}, {"TJUA", 34.6},
      {"ktlx", 29.8}, {"KTLX ", 29.8}, {"TLAS", 29.8}, {"", 29.8},
  };
  // Unlike the site search, this one heeds case and blanks: KTLX gives 19.5, while ktlx falls to
  // the default of 29.8.
  for (auto [id, h] : cases) EXPECT_EQ(dezova::radar_tower_height_m(id), h) << "'" << id << "'";
}

}  // namespace
