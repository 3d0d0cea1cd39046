#include "dezova/products/level3/storm_cell_table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "base/numeric.hpp"
#include "dezova/products/level3/fetch.hpp"

#include "level3_test_util.hpp"
#include "test-support/data.hpp"

namespace {

using namespace dezova::level3;
using dezova::StormCell;
using nexrad_level3::Level3Product;
using nexrad_level3::PointFeature;
using nexrad_level3::StormIdMark;

// A radar at 35 N 97 W: one km east is 1 / (111.32 cos 35) degrees.
Level3Product radar_at(float lat = 35.0f, float lon = -97.0f) {
  Level3Product p;
  p.lat = lat;
  p.lon = lon;
  return p;
}

Level3Product tracking_product() {
  Level3Product p = radar_at();
  p.storm_ids = {{"A1", 10.0f, 20.0f}, {"B2", -30.0f, 0.0f}, {"C3", 0.0f, -50.0f}};
  p.tabular_text =
      "   A1     252/ 58   243/ 21     251/ 53   250/ 48   NO DATA   NO DATA    1.2/ 1.4\n"
      "   C3     180/ 27     NEW       NO DATA   NO DATA   NO DATA   NO DATA    0.0/ 0.0\n";
  p.graphic_text = " STORM ID  A1  B2\n DBZM HGT  55 12.5  48 9.0\n";
  return p;
}

Level3Product text_product(std::string text) {
  Level3Product p;
  p.tabular_text = std::move(text);
  return p;
}

TEST(StormCellTable, SiteCodes) {
  EXPECT_EQ(level3_site_code("KTLX"), "TLX");
  for (const char* same : {"PHKI", "TJUA", "ktlx", "TLX", "", "KTLXX"})
    EXPECT_EQ(level3_site_code(same), same);
}

TEST(StormCellTable, TrackingCellsWithRowsPeaksAndForecasts) {
  const auto p = tracking_product();
  const auto cells = build_storm_cells(&p, nullptr, nullptr, nullptr);
  ASSERT_EQ(cells.size(), 3u);
  const double kx = 111.32 * std::cos(35.0 * base::kRadPerDeg);

  const StormCell& a = cells[0];
  EXPECT_EQ(a.storm_id, "A1");
  EXPECT_EQ(a.id, "A1");
  EXPECT_DOUBLE_EQ(a.lon, -97.0 + 10.0 / kx);
  EXPECT_DOUBLE_EQ(a.lat, 35.0 + 20.0 / 111.32);
  EXPECT_EQ(a.azimuth_deg, 252.0f);
  EXPECT_EQ(a.range_nm, 58.0f);
  EXPECT_EQ(a.movement_deg, 63.0f);
  EXPECT_EQ(a.movement_kt, 21.0f);
  EXPECT_EQ(a.forecast_error_nm, 1.2f);
  EXPECT_EQ(a.mean_error_nm, 1.4f);
  EXPECT_EQ(a.max_dbz, 55.0f);
  EXPECT_EQ(a.max_dbz_height_kft, 12.5f);
  EXPECT_EQ(a.origin, 0);
  EXPECT_FALSE(a.base_below);
  ASSERT_EQ(a.forecast.size(), 2u);
  // 251 degrees, 53 nm at 15 minutes.
  const double r = static_cast<double>(53.0f * 1.852f);
  const auto dx = static_cast<float>(std::sin(251.0 * base::kRadPerDeg) * r);
  const auto dy = static_cast<float>(std::cos(251.0 * base::kRadPerDeg) * r);
  EXPECT_DOUBLE_EQ(a.forecast[0].lon, -97.0 + dx / kx);
  EXPECT_DOUBLE_EQ(a.forecast[0].lat, 35.0 + dy / 111.32);
  EXPECT_EQ(a.forecast[0].minutes, 15);
  EXPECT_EQ(a.forecast[1].minutes, 30);

  // B2 has a peak but no row; C3 is new: its row without movement or forecast.
  EXPECT_EQ(cells[1].max_dbz, 48.0f);
  EXPECT_FALSE(cells[1].azimuth_deg);
  const StormCell& c = cells[2];
  EXPECT_EQ(c.id, "C3");
  EXPECT_EQ(c.azimuth_deg, 180.0f);
  EXPECT_EQ(c.range_nm, 27.0f);
  EXPECT_EQ(c.forecast_error_nm, 0.0f);
  EXPECT_EQ(c.mean_error_nm, 0.0f);
  EXPECT_FALSE(c.movement_deg || c.movement_kt || c.max_dbz);
  EXPECT_TRUE(c.forecast.empty());
  EXPECT_DOUBLE_EQ(c.lat, 35.0 - 50.0 / 111.32);

  // Without its texts the tracking product gives positions only.
  auto bare = tracking_product();
  bare.tabular_text.reset();
  bare.graphic_text.reset();
  for (const auto& cell : build_storm_cells(&bare, nullptr, nullptr, nullptr)) {
    EXPECT_FALSE(cell.movement_deg);
    EXPECT_FALSE(cell.max_dbz);
  }
}

TEST(StormCellTable, StructureAndHailJoinByIdentifier) {
  auto p = tracking_product();
  p.storm_ids.push_back({"A1", 100.0f, 100.0f});  // a second mark with the same identifier
  const auto structure = text_product(
      "      A1      252/ 58    < 6.3    31.1          41             58       12.6\n"
      "      B2      270/ 16      4.0    20.0          12             58        4.0\n"
      "      Z9      270/ 16      4.0    20.0          12             58        4.0\n");
  const auto hail = text_product(
      "         A1               10                   40                <0.50\n"
      "         B2               UNKNOWN              30                UNKNOWN\n");
  const auto cells = build_storm_cells(&p, &structure, &hail, nullptr);
  ASSERT_EQ(cells.size(), 4u);
  // Both A1 cells carry the tracking data; only the later one the tables.
  EXPECT_EQ(cells[0].movement_deg, 63.0f);
  EXPECT_EQ(cells[3].movement_deg, 63.0f);
  EXPECT_EQ(cells[0].max_dbz, 55.0f);
  EXPECT_FALSE(cells[0].base_kft);
  EXPECT_FALSE(cells[0].poh);
  const StormCell& a = cells[3];
  EXPECT_EQ(a.base_kft, 6.3f);
  EXPECT_TRUE(a.base_below);
  EXPECT_EQ(a.top_kft, 31.1f);
  EXPECT_EQ(a.vil, 41.0f);
  EXPECT_EQ(a.max_dbz, 55.0f);  // the tracking product's peak wins over 58
  EXPECT_EQ(a.posh, 10);
  EXPECT_EQ(a.poh, 40);
  EXPECT_EQ(a.hail_in, 0.5f);
  // No peak for C3 from tracking; B2 had 48.
  EXPECT_EQ(cells[1].max_dbz, 48.0f);
  EXPECT_EQ(cells[1].base_kft, 4.0f);
  EXPECT_FALSE(cells[1].posh);
  EXPECT_EQ(cells[1].poh, 30);
  EXPECT_FALSE(cells[1].hail_in);

  // With no peak at all the structure row's peak is used.
  p.graphic_text.reset();
  EXPECT_EQ(build_storm_cells(&p, &structure, &hail, nullptr)[3].max_dbz, 58.0f);
  // Without the tracking product the tables have nowhere to go.
  EXPECT_TRUE(build_storm_cells(nullptr, &structure, &hail, nullptr).empty());
  EXPECT_TRUE(build_storm_cells(nullptr, nullptr, nullptr, nullptr).empty());
}

TEST(StormCellTable, TracksAttachToTheCellAtTheirFirstPointElseTheirLast) {
  auto p = tracking_product();
  p.tracks = {
      {{10.0f, 28.0f}, {50.0f, 50.0f}},   // starts 8 km from A1
      {{-30.0f, 12.0f}, {10.0f, 20.0f}},  // starts 12 km from B2, ends on A1
      {{-29.0f, 1.0f}, {-100.0f, 0.0f}},  // starts near B2
      {{-30.0f, 0.0f}, {0.0f, -50.0f}},   // starts on B2, ends on C3: the start wins, replacing
      {{70.0f, 70.0f}, {0.0f, -62.0f}},   // neither end within 10 km of a cell
  };
  const auto cells = build_storm_cells(&p, nullptr, nullptr, nullptr);
  const auto at = [&](float x, float y) { return product_point_lonlat(p, x, y); };
  EXPECT_EQ(cells[0].track, (std::vector<std::pair<double, double>>{at(-30, 12), at(10, 20)}));
  EXPECT_EQ(cells[1].track, (std::vector<std::pair<double, double>>{at(-30, 0), at(0, -50)}));
  EXPECT_TRUE(cells[2].track.empty());
}

// In every storm tracking product held, each track's first point is its
// storm's own mark: all 51 tracks land on that storm.
TEST(StormCellTable, RealTracksLandOnTheStormAtTheirStart) {
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  std::size_t tracks = 0;
  for (const char* name : {"JAX_NST_2021_04_11_19_37_00", "KDGX_NST_2022_01_16_09_31",
                           "SRX_NST_2021_03_25_02_54_45", "TBW_NST_2021_04_19_19_02"}) {
    SCOPED_TRACE(name);
    const auto p = level3_test::parse(level3_test::slurp(dir / name));
    ASSERT_FALSE(p.tracks.empty());
    const auto cells = build_storm_cells(&p, nullptr, nullptr, nullptr);
    ASSERT_EQ(cells.size(), p.storm_ids.size());
    std::set<std::size_t> landed;
    for (const auto& line : p.tracks) {
      ++tracks;
      // The mark the track starts on, by the packets' own kilometres.
      std::size_t own = cells.size();
      for (std::size_t k = 0; k < p.storm_ids.size(); ++k)
        if (std::hypot(p.storm_ids[k].x - line.front().first, p.storm_ids[k].y - line.front().second) < 0.5)
          own = k;
      ASSERT_LT(own, cells.size()) << "a track starts on no storm";
      ASSERT_EQ(cells[own].track.size(), line.size()) << cells[own].id;
      EXPECT_EQ(cells[own].track.front(), product_point_lonlat(p, line.front().first, line.front().second));
      EXPECT_EQ(cells[own].track.back(), product_point_lonlat(p, line.back().first, line.back().second));
      landed.insert(own);
    }
    EXPECT_EQ(landed.size(), p.tracks.size());  // one track per storm
    std::size_t with_track = 0;
    for (const auto& c : cells) with_track += !c.track.empty();
    EXPECT_EQ(with_track, p.tracks.size());
  }
  EXPECT_EQ(tracks, 51u);
}

TEST(StormCellTable, DetectionsAttachOrMakeCellsOfTheirOwn) {
  auto p = tracking_product();
  auto meso = radar_at();
  const double kx = 111.32 * std::cos(35.0 * base::kRadPerDeg);
  meso.features = {
      {"ETVS", 10.5f, 20.0f},         // at A1
      {"MDA (weak)", 10.0f, 21.0f},   // at A1
      {"TVS (ext.)", 9.0f, 20.0f},    // replaces A1's vortex signature
      {"Mesocyclone", 200.0f, 0.0f},  // far from everything
      {"MDA", 200.5f, 0.0f},          // near only the cell of origin 2 just made
  };
  auto cells = build_storm_cells(&p, nullptr, nullptr, &meso);
  ASSERT_EQ(cells.size(), 5u);
  EXPECT_EQ(cells[0].tvs, "TVS (ext.)");
  EXPECT_EQ(cells[0].meso, "MDA (weak)");
  for (std::size_t k : {3u, 4u}) {
    EXPECT_EQ(cells[k].origin, 2);
    EXPECT_EQ(cells[k].storm_id, "");
    EXPECT_FALSE(cells[k].tvs);
    EXPECT_FALSE(cells[k].movement_deg);
  }
  EXPECT_EQ(cells[3].id, "Mesocyclone");
  EXPECT_EQ(cells[3].meso, "Mesocyclone");
  EXPECT_DOUBLE_EQ(cells[3].lon, -97.0 + 200.0 / kx);
  EXPECT_EQ(cells[4].id, "MDA");

  // Just inside 10 km of B2 attaches; 10.01 km makes a cell of its own (the
  // boundary itself is exercised on nearest_cell_within_10km).
  meso.features = {{"TVS", -30.0f, 9.99f}, {"MDA", -30.0f, -10.01f}};
  cells = build_storm_cells(&p, nullptr, nullptr, &meso);
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[1].tvs, "TVS");
  EXPECT_FALSE(cells[1].meso);
  EXPECT_EQ(cells[3].id, "MDA");
  EXPECT_EQ(cells[3].origin, 2);

  // No tracking product: three detections, three cells.
  meso.features = {{"TVS", 1, 1}, {"TVS", 1, 1}, {"MDA", 5, 5}};
  cells = build_storm_cells(nullptr, nullptr, nullptr, &meso);
  ASSERT_EQ(cells.size(), 3u);
  for (const auto& c : cells) EXPECT_EQ(c.origin, 2);
  EXPECT_EQ(cells[1].tvs, "TVS");
  EXPECT_EQ(cells[2].meso, "MDA");
}

// The mesocyclone product names no storm: every detection is "MDA" or "MDA
// (elev.)". Each cell must still be told apart, and say where it is from the
// radar as a tracked cell would.
TEST(StormCellTable, RealMesocyclonesWithoutIdentifiersHaveKeysAndPlacesOfTheirOwn) {
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  const auto p = level3_test::parse(level3_test::slurp(dir / "LOT_NMD_2021_06_21_04_22_17"));
  const auto cells = build_storm_cells(nullptr, nullptr, nullptr, &p);
  ASSERT_EQ(cells.size(), 25u);
  std::set<std::string> keys;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    SCOPED_TRACE(k);
    const auto& c = cells[k];
    EXPECT_EQ(c.origin, dezova::kCellFromDetection);
    EXPECT_TRUE(c.id == "MDA" || c.id == "MDA (elev.)") << c.id;
    keys.insert(dezova::storm_cell_key(c));
    ASSERT_TRUE(c.azimuth_deg && c.range_nm);
    EXPECT_GE(*c.azimuth_deg, 0.0f);
    EXPECT_LT(*c.azimuth_deg, 360.0f);
    // The bearing and range put the cell back where its position says.
    const double a = *c.azimuth_deg * base::kRadPerDeg, r = *c.range_nm * base::kKmPerNauticalMile;
    const auto [lon, lat] =
        product_point_lonlat(p, static_cast<float>(r * std::sin(a)), static_cast<float>(r * std::cos(a)));
    EXPECT_NEAR(lon, c.lon, 1e-4);
    EXPECT_NEAR(lat, c.lat, 1e-4);
  }
  EXPECT_EQ(keys.size(), cells.size()) << "two cells share a key";
  // The first detection, 104.75 km east and 107.5 km north: worked by hand.
  EXPECT_NEAR(*cells[0].azimuth_deg, 44.2577, 1e-3);
  EXPECT_NEAR(*cells[0].range_nm, 81.0454, 1e-3);
  // A tracked cell keeps its identifier as its key.
  const auto t = tracking_product();
  EXPECT_EQ(dezova::storm_cell_key(build_storm_cells(&t, nullptr, nullptr, nullptr)[0]), "A1");
}

TEST(StormCellTable, PositionsNearThePoleUseTheCosineFloor) {
  const auto p = radar_at(89.99f, 10.0f);
  const auto [lon, lat] = product_point_lonlat(p, 11.132f, 0.0f);
  EXPECT_DOUBLE_EQ(lon, 10.0 + static_cast<double>(11.132f) / (111.32 * 0.01));  // cos(89.99°) is below 0.01
  EXPECT_DOUBLE_EQ(lat, static_cast<double>(89.99f));
}

// Offsets of the point-feature packets of a product's first symbology layer.
std::vector<std::size_t> feature_packets(const std::string& file, std::size_t header) {
  const auto u16 = [&](std::size_t o) {
    return static_cast<std::size_t>((static_cast<unsigned char>(file[o]) << 8) |
                                    static_cast<unsigned char>(file[o + 1]));
  };
  const std::size_t layer = header + 120 + 10;
  const std::size_t len = (u16(layer + 2) << 16) | u16(layer + 4);
  std::vector<std::size_t> out;
  for (std::size_t q = layer + 6; q + 4 <= layer + 6 + len; q += 4 + u16(q + 2))
    if (u16(q) == 20) out.push_back(q);
  return out;
}

void put16(std::string& s, std::size_t at, std::int32_t v) {
  s[at] = static_cast<char>((v >> 8) & 0xFF);
  s[at + 1] = static_cast<char>(v & 0xFF);
}

// The volume date (day 1 = 1970-01-01) and second of a product behind its
// 30-byte transmission header.
void set_volume_time(std::string& product, std::int32_t day, std::int32_t second) {
  put16(product, 30 + 40, day);
  put16(product, 30 + 42, second >> 16);
  put16(product, 30 + 44, second & 0xFFFF);
}

// The real Tampa Bay set of one volume, served by the loopback bucket and text
// server, with a mesocyclone product for the same site built from the real
// Chicago product: its position moved to Tampa Bay, three detections placed on
// two cells and the rest far out over the Gulf.
TEST(StormCellTable, RealTampaBayVolumeEndToEnd) {
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  level3_test::Level3Services s;
  s.put_tampa_bay_storm_products(dir);

  std::string nmd = level3_test::slurp(dir / "LOT_NMD_2021_06_21_04_22_17");
  const std::size_t pdb = 30;
  put16(nmd, pdb + 20, 0);  // latitude 27.705, longitude -82.402
  put16(nmd, pdb + 22, 27705);
  put16(nmd, pdb + 24, -82402 >> 16);
  put16(nmd, pdb + 26, -82402 & 0xFFFF);
  const auto packets = feature_packets(nmd, pdb);
  ASSERT_EQ(packets.size(), 25u);
  const auto place = [&](std::size_t k, std::int32_t i, std::int32_t j, std::optional<std::int32_t> type) {
    put16(nmd, packets[k] + 4, i);
    put16(nmd, packets[k] + 6, j);
    if (type) put16(nmd, packets[k] + 8, *type);
  };
  place(0, 406, -236, std::nullopt);  // 1 km east of D6 (100.5, -59.0), an MDA
  place(1, 162, -592, 8);             // on P2 (40.5, -148.0), as ETVS
  place(2, 162, -590, 7);             // on P2 again, as TVS
  for (std::size_t k = 3; k < packets.size(); ++k) place(k, -1600, -1600, std::nullopt);
  set_volume_time(nmd, 18737, 68544);  // the Tampa Bay volume, 2021-04-19 19:02:24
  s.put_object("TBW_NMD_2021_04_19_19_02_24", nmd);

  const base::VirtualClock clock(*base::parse_rfc3339("2021-04-19T19:10:00Z"));
  const auto cells = fetch_storm_cell_table(s.client(), "KTBW", clock);
  ASSERT_EQ(cells.size(), 24u + 22u);

  // Positions below were worked out by hand from the packets with the decimal
  // radar position; the product's single-precision position moves them < 1e-6°.
  const StormCell& d6 = cells[0];
  EXPECT_EQ(d6.id, "D6");
  EXPECT_NEAR(d6.lon, -81.38229071740285, 1e-6);
  EXPECT_NEAR(d6.lat, 27.174996406755298, 1e-6);
  EXPECT_EQ(d6.azimuth_deg, 120.0f);
  EXPECT_EQ(d6.range_nm, 63.0f);
  EXPECT_EQ(d6.movement_deg, 34.0f);  // from 214 degrees
  EXPECT_EQ(d6.movement_kt, 21.0f);
  ASSERT_EQ(d6.forecast.size(), 4u);
  EXPECT_NEAR(d6.forecast[0].lon, -81.32108525929769, 1e-6);
  EXPECT_NEAR(d6.forecast[0].lat, 27.23824420393006, 1e-6);
  EXPECT_EQ(d6.forecast[3].minutes, 60);
  EXPECT_FLOAT_EQ(*d6.forecast_error_nm, 0.3f);
  EXPECT_FLOAT_EQ(*d6.mean_error_nm, 2.3f);
  EXPECT_EQ(d6.max_dbz, 57.0f);
  EXPECT_FLOAT_EQ(*d6.max_dbz_height_kft, 15.1f);
  EXPECT_FLOAT_EQ(*d6.base_kft, 6.5f);
  EXPECT_TRUE(d6.base_below);
  EXPECT_FLOAT_EQ(*d6.top_kft, 19.6f);
  EXPECT_EQ(d6.vil, 29.0f);
  EXPECT_EQ(d6.posh, 0);
  EXPECT_EQ(d6.poh, 40);
  EXPECT_EQ(d6.hail_in, 0.5f);
  EXPECT_EQ(d6.meso, "MDA");
  EXPECT_FALSE(d6.tvs);
  // D6's track starts at D6 and runs back through its earlier positions.
  ASSERT_FALSE(d6.track.empty());
  EXPECT_NEAR(d6.track.front().first, d6.lon, 1e-3);
  EXPECT_NEAR(d6.track.front().second, d6.lat, 1e-3);

  const auto find = [&](std::string_view id) {
    for (const auto& c : cells)
      if (c.storm_id == id) return c;
    ADD_FAILURE() << "no cell " << id;
    return StormCell{};
  };
  // A new storm: its position and errors, no movement; its peak, structure and (unknown) hail.
  const StormCell h8 = find("H8");
  EXPECT_EQ(h8.azimuth_deg, 109.0f);
  EXPECT_EQ(h8.range_nm, 159.0f);
  EXPECT_EQ(h8.mean_error_nm, 0.0f);
  EXPECT_FALSE(h8.movement_deg || h8.movement_kt);
  EXPECT_TRUE(h8.forecast.empty());
  EXPECT_EQ(h8.max_dbz, 49.0f);
  EXPECT_FLOAT_EQ(*h8.top_kft, 33.5f);
  EXPECT_FALSE(h8.poh || h8.posh || h8.hail_in);
  // P2: the later vortex kind; its track starts on it.
  const StormCell p2 = find("P2");
  EXPECT_EQ(p2.tvs, "TVS");
  ASSERT_EQ(p2.track.size(), 8u);
  EXPECT_NEAR(p2.track[0].first, p2.lon, 1e-3);
  EXPECT_NEAR(p2.track[0].second, p2.lat, 1e-3);
  EXPECT_EQ(find("X6").track.size(), 8u);
  EXPECT_EQ(find("M6").track.size(), 2u);
  EXPECT_EQ(find("K4").track.size(), 2u);
  // Every storm with a past has its track; the three new ones (H8, X0, R8) have none.
  std::size_t with_track = 0;
  for (std::size_t k = 0; k < 24; ++k) with_track += !cells[k].track.empty();
  EXPECT_EQ(with_track, 21u);
  for (const char* id : {"H8", "X0", "R8"}) EXPECT_TRUE(find(id).track.empty()) << id;

  for (std::size_t k = 24; k < cells.size(); ++k) {
    EXPECT_EQ(cells[k].origin, 2);
    EXPECT_TRUE(cells[k].id == "MDA" || cells[k].id == "MDA (elev.)") << cells[k].id;
    EXPECT_EQ(cells[k].meso, cells[k].id);
    EXPECT_NEAR(cells[k].lat, 27.705 - 400.0 / 111.32, 1e-3);
  }

  // What was asked of which service.
  std::vector<std::string> paths;
  for (const auto& r : s.server().requests())
    paths.push_back(r.path + (r.query.empty() ? "" : "?" + r.query));
  const auto asked = [&](const std::string& p) {
    return std::find(paths.begin(), paths.end(), p) != paths.end();
  };
  EXPECT_TRUE(asked("/bucket/?list-type=2&prefix=TBW_NST_2021_04_19"));
  EXPECT_TRUE(asked("/bucket/?list-type=2&prefix=TBW_NMD_2021_04_19"));
  EXPECT_TRUE(asked(level3_test::Level3Services::text_path("p62ss", "ktbw")));
  EXPECT_TRUE(asked(level3_test::Level3Services::text_path("p59hi", "ktbw")));
}

// The text server may already hold the next volume's products while the
// bucket's newest tracking product is the one before: rows of another volume
// would be joined to the wrong storms by their reused ids.
TEST(StormCellTable, ProductsOfAnotherVolumeAreLeftOut) {
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  level3_test::Level3Services s;
  s.put_object("TBW_NST_2021_04_19_19_02_24", level3_test::slurp(dir / "TBW_NST_2021_04_19_19_02"));
  std::string next = level3_test::slurp(dir / "TBW_NSS_2021_04_19_19_02");
  set_volume_time(next, 18737, 68544 + 5 * 60);
  s.put_text_product("p62ss", "ktbw", next);
  s.put_text_product("p59hi", "ktbw", level3_test::slurp(dir / "TBW_NHI_2021_04_19_19_02"));
  level3_test::LogCapture log;
  const base::VirtualClock clock(*base::parse_rfc3339("2021-04-19T19:10:00Z"));
  const auto cells = fetch_storm_cell_table(s.client(), "KTBW", clock);
  ASSERT_EQ(cells.size(), 24u);
  const StormCell& d6 = cells[0];
  EXPECT_EQ(d6.id, "D6");
  EXPECT_EQ(d6.movement_kt, 21.0f);  // tracking kept
  EXPECT_EQ(d6.poh, 40);             // hail of the same volume kept
  EXPECT_FALSE(d6.top_kft);          // structure of the next volume left out
  EXPECT_EQ(log.count({"WARN", "dezova::level3",
                       "storm cells TBW: storm structure is of the volume of 2021-04-19 19:07:24Z, not of "
                       "2021-04-19 19:02:24Z; left out"}),
            1u);
}

TEST(StormCellTable, NothingToFetchGivesNoCells) {
  level3_test::Level3Services s;
  const base::VirtualClock clock(*base::parse_rfc3339("2021-04-19T19:10:00Z"));
  EXPECT_TRUE(fetch_storm_cell_table(s.client(), "KTBW", clock).empty());
  // Both days listed for both bucket products, both text products asked for once.
  EXPECT_EQ(s.server().request_count(), 6u);
}

}  // namespace
