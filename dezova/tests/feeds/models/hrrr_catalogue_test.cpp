/*
 * Pins the parts of the regional-model code that work on plain values: choosing runs, building
 * addresses, searching an inventory, naming levels, thinning and merging grids, and describing
 * contour fields. The tests share no state, and their inputs are written out here, instants
 * included, so no clock or server takes part. Run times pass through one parsing helper on the way
 * in and, for the candidate lists, one formatting helper on the way out.
 */
#include <gtest/gtest.h>

#include <fmt/chrono.h>

#include "base/rfc3339.hpp"
#include "dezova/feeds/models/contour_fields.hpp"
#include "dezova/feeds/models/hrrr.hpp"

namespace {

using dezova::RegionalModel;

// Takes value() straight from the strict parse, so the text has to be a complete RFC 3339 instant
// with its offset.
base::SysTime hrrr_catalogue_at(const char* text) {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(base::parse_rfc3339_strict(text).value());
}
// Writes each run as two-digit day and hour, so one string comparison covers the count, the order
// and the change of day. An entry is five characters long, which the substr(0, 5) calls below rely
// on.
std::string run_hours(const std::vector<base::SysTime>& runs) {
  std::string s;
  for (auto t : runs)
    s += fmt::format("{}{:%d %H}", s.empty() ? "" : ",", std::chrono::floor<std::chrono::seconds>(t));
  return s;
}

TEST(RegionalModelCatalogue, CandidateRunsNewestFirst) {
  EXPECT_EQ(
      run_hours(dezova::hrrr_candidate_runs(RegionalModel::Hrrr, hrrr_catalogue_at("2024-05-20T14:35:00Z"))),
      "20 13,20 12,20 11,20 10,20 09,20 08");
  // The nest's runs are six hours apart. At 14:35 the 12 Z run is 2 h 35 min old and is passed
  // over, so the list starts at 06 Z.
  EXPECT_EQ(run_hours(dezova::hrrr_candidate_runs(RegionalModel::NamNest,
                                                  hrrr_catalogue_at("2024-05-20T14:35:00Z"))),
            "20 06,20 00,19 18,19 12,19 06,19 00");
  EXPECT_EQ(
      run_hours(dezova::hrrr_candidate_runs(RegionalModel::Rap, hrrr_catalogue_at("2024-05-20T00:20:00Z"))),
      "19 23,19 22,19 21,19 20,19 19,19 18");
  // Two sides of one boundary: a second before 06:00 the 00 Z run is still left out, and at
  // 06:00:00, six hours after its own time, it leads the list.
  EXPECT_EQ(run_hours(dezova::hrrr_candidate_runs(RegionalModel::NamNest,
                                                  hrrr_catalogue_at("2024-05-20T05:59:59Z")))
                .substr(0, 5),
            "19 18");
  EXPECT_EQ(run_hours(dezova::hrrr_candidate_runs(RegionalModel::NamNest,
                                                  hrrr_catalogue_at("2024-05-20T06:00:00Z")))
                .substr(0, 5),
            "20 00");
}

TEST(RegionalModelCatalogue, FileAddressesAndValidTime) {
  const auto run = hrrr_catalogue_at("2024-05-20T12:00:00Z");
  EXPECT_EQ(dezova::regional_model_grib_url(RegionalModel::Hrrr, run, 3),
            "https://noaa-hrrr-bdp-pds.s3.amazonaws.com/hrrr.20240520/conus/hrrr.t12z.wrfsfcf03.grib2");
  EXPECT_EQ(dezova::regional_model_grib_url(RegionalModel::HrrrPressure, run, 3),
            "https://noaa-hrrr-bdp-pds.s3.amazonaws.com/hrrr.20240520/conus/hrrr.t12z.wrfprsf03.grib2");
  EXPECT_EQ(dezova::regional_model_grib_url(RegionalModel::Rap, run, 0),
            "https://noaa-rap-pds.s3.amazonaws.com/rap.20240520/rap.t12z.awp130pgrbf00.grib2");
  EXPECT_EQ(dezova::regional_model_grib_url(RegionalModel::NamNest, run, 18),
            "https://noaa-nam-pds.s3.amazonaws.com/nam.20240520/nam.t12z.conusnest.hiresf18.tm00.grib2");
  // The hour is padded to three digits here, 3 giving f003 where the others give f03, and the
  // run's hour is a folder as well as part of the name.
  EXPECT_EQ(
      dezova::regional_model_grib_url(RegionalModel::Nbm, run, 3),
      "https://noaa-nbm-grib2-pds.s3.amazonaws.com/blend.20240520/12/core/blend.t12z.core.f003.co.grib2");
  EXPECT_EQ(dezova::regional_model_cell_size(RegionalModel::Rap), 0.15);
  EXPECT_EQ(dezova::regional_model_cell_size(RegionalModel::Nbm), 0.035);
  EXPECT_EQ(dezova::regional_model_label(RegionalModel::NamNest), "NAM 3 km nest");

  // The first comparison relies on forecast_hour starting at zero; the second carries 18 Z plus 18
  // hours over midnight to 12 Z.
  dezova::HrrrField f;
  f.run_time = hrrr_catalogue_at("2024-05-20T18:00:00Z");
  EXPECT_EQ(dezova::hrrr_valid_time(f), f.run_time);
  f.forecast_hour = 18;
  EXPECT_EQ(dezova::hrrr_valid_time(f), hrrr_catalogue_at("2024-05-21T12:00:00Z"));
}

TEST(InventorySearch, ByteRangesOfOneRecord) {
  const std::string idx =
      "1:0:d=2024052012:REFC:entire atmosphere:anl:\n"
      "2:1234567:d=2024052012:TMP:2 m above ground:anl:\n"
      "3:1300000:d=2024052012:HLCY:3000-0 m above ground:anl:\n"
      "4:2000:d=2024052012:UGRD:10 m above ground:anl:\n"
      "4.1:2000:d=2024052012:UGRD:10 m above ground:anl:\n"
      "4.2:2000:d=2024052012:VGRD:10 m above ground:anl:\n"
      "5:2500:d=2024052012:CAPE:surface:anl:\n"
      "6:x12:d=2024052012:CAPE:90-0 mb above ground:anl:\n"
      "7:3000:d=2024052012:CAPE:90-0 mb above ground:anl:\n"
      "8:9000000:d=2024052012:MSLMA:mean sea level:anl:\n";
  using R = dezova::IdxByteRange;
  // The end is the next record's first byte, so it lies just outside the range. The last record
  // has no successor and its range stays open.
  EXPECT_EQ(dezova::find_idx_byte_range(idx, "TMP", "2 m above ground"), (R{1234567, 1300000}));
  EXPECT_EQ(dezova::find_idx_byte_range(idx, "MSLMA", "mean sea level"), (R{9000000, std::nullopt}));
  // Sub-records that share the start do not end the range; later smaller offsets neither.
  EXPECT_EQ(dezova::find_idx_byte_range(idx, "UGRD", "10 m above ground"), (R{2000, 2500}));
  // From 1300000 the search passes 2000, 2500 and 3000 as too small, steps over the unreadable
  // x12, and ends at 9000000.
  EXPECT_EQ(dezova::find_idx_byte_range(idx, "HLCY", "3000-0 m above ground"), (R{1300000, 9000000}));
  // An unreadable offset ends the search even though a later line matches.
  EXPECT_FALSE(dezova::find_idx_byte_range(idx, "CAPE", "90-0 mb above ground"));
  // Name and level must match in full: these differ by case, a trailing space, a shortened level,
  // or the order of the two heights.
  for (auto [name, level] : {std::pair{"refc", "entire atmosphere"},
                             {"REFC", "Entire atmosphere"},
                             {"REFC", "entire atmosphere "},
                             {"REFC", "entire"},
                             {"HLCY", "0-3000 m above ground"}})
    EXPECT_FALSE(dezova::find_idx_byte_range(idx, name, level)) << name << ":" << level;

  std::string crlf;
  for (char c : idx) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(dezova::find_idx_byte_range(crlf, "TMP", "2 m above ground"), (R{1234567, 1300000}));
  EXPECT_EQ(dezova::find_idx_byte_range(crlf, "MSLMA", "mean sea level"), (R{9000000, std::nullopt}));
}

TEST(InventorySearch, LevelTextsOfDecodedRecords) {
  // The defaults describe a single level: second surface type 255, which GRIB2 uses for a missing
  // one, and no second value.
  auto L = [](std::uint8_t t1, std::optional<double> v1 = std::nullopt, std::uint8_t t2 = 255,
              std::optional<double> v2 = std::nullopt) {
    return dezova::GribLevelCode{t1, v1, t2, v2};
  };
  EXPECT_EQ(dezova::inventory_level_text(L(1)), "surface");
  EXPECT_EQ(dezova::inventory_level_text(L(10, 2.0)), "entire atmosphere");
  EXPECT_EQ(dezova::inventory_level_text(L(103, 2.0)), "2 m above ground");
  EXPECT_EQ(dezova::inventory_level_text(L(103, 3000.0, 103, 0.0)), "3000-0 m above ground");
  // Pressures are coded in pascals and written in millibars, so 9000 becomes 90.
  EXPECT_EQ(dezova::inventory_level_text(L(108, 9000.0, 108, 0.0)), "90-0 mb above ground");
  EXPECT_EQ(dezova::inventory_level_text(L(100, 50000.0)), "500 mb");
  EXPECT_EQ(dezova::inventory_level_text(L(101, 0.0)), "mean sea level");
  EXPECT_EQ(dezova::inventory_level_text(L(20, 253.0)), "253 K level");
  EXPECT_FALSE(dezova::inventory_level_text(L(105, 1.0)));
}

TEST(ThinModelGrid, EveryNthCellFromTheNorthWestCorner) {
  dezova::ModelGrid g;
  g.nx = 1800, g.ny = 1060;
  g.values.resize(g.nx * g.ny);
  // Each cell holds its own index, so a thinned value tells which source cell it came from. The
  // largest index, 1907999, is below 2^24, so a float holds it exactly.
  for (std::size_t i = 0; i < g.values.size(); ++i) g.values[i] = static_cast<float>(i);
  g.west = -130, g.east = -58, g.north = 52, g.south = 21;
  const auto t = dezova::thin_model_grid(g, 600);
  // 1800 columns over a limit of 600 give a step of 3, used for rows too: 1060 / 3 rounds up to
  // 354.
  ASSERT_EQ(t.nx, 600u);
  ASSERT_EQ(t.ny, 354u);
  EXPECT_EQ(t.values[1], 3.0f);
  EXPECT_EQ(t.values[600 + 2], static_cast<float>(3 * 1800 + 6));
  EXPECT_EQ(t.west, -130.0);
  EXPECT_EQ(t.north, 52.0);
  // The last kept column is 599 * 3 = 1797 of 1799, so the east edge moves in to about -58.08. The
  // last kept row is 353 * 3 = 1059, the source's own last, so south stays at 21.
  EXPECT_DOUBLE_EQ(t.east, -130.0 + 72.0 * 599 * 3 / 1799);
  EXPECT_DOUBLE_EQ(t.south, 52.0 - 31.0 * 353 * 3 / 1059);

  dezova::ModelGrid small;
  small.nx = 590, small.ny = 400;
  small.values.assign(590 * 400, 1.0f);
  EXPECT_EQ(dezova::thin_model_grid(small, 600).nx, 590u);
}

TEST(GridMaxMerge, LargerFiniteValueWinsAndOtherSizesAreLeftOut) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  dezova::ModelGrid a, b;
  a.nx = b.nx = 3, a.ny = b.ny = 1;
  a.values = {1, nan, 5};
  b.values = {2, 4, nan};
  dezova::grid_max_merge(a, b);
  EXPECT_EQ(a.values[0], 2.0f);
  EXPECT_EQ(a.values[1], 4.0f);
  EXPECT_EQ(a.values[2], 5.0f);
  // Three values as in a, but in a column instead of a row: the merge must compare nx and ny, not
  // the count, and leave a as it was.
  dezova::ModelGrid c;
  c.nx = 1, c.ny = 3, c.values = {9, 9, 9};
  dezova::grid_max_merge(a, c);
  EXPECT_EQ(a.values[0], 2.0f);
}

TEST(ContourFieldDescriptors, DirectKindsOnly) {
  using K = dezova::ContourKind;
  struct Row {
    K kind;
    const char* name;
    const char* level;
    float interval;
  } rows[] = {{K::Mslp, "MSLMA", "mean sea level", 2},
              {K::T2m, "TMP", "2 m above ground", 5},
              {K::Td2m, "DPT", "2 m above ground", 5},
              {K::Cape, "CAPE", "surface", 500},
              {K::Srh, "HLCY", "3000-0 m above ground", 100}};
  for (const auto& r : rows) {
    const auto d = dezova::hrrr_field_descriptor(r.kind);
    ASSERT_TRUE(d) << dezova::contour_kind_name(r.kind);
    EXPECT_EQ(d->grib_name, r.name);
    EXPECT_EQ(d->level, r.level);
    EXPECT_EQ(d->interval, r.interval);
  }
  // Walks the kinds by number, so reordering ContourKind changes which ones this covers.
  for (int k = 6; k <= 13; ++k) EXPECT_FALSE(dezova::hrrr_field_descriptor(static_cast<K>(k))) << k;
  EXPECT_FALSE(dezova::hrrr_field_descriptor(K::Off));
  EXPECT_EQ(dezova::contour_kind_label(K::Lapse700500), "700-500 lapse");
  EXPECT_EQ(dezova::contour_kind_name(K::StpEff), "StpEff");
  // Pascals are shown as hectopascals and kelvins as Fahrenheit, CAPE passes unchanged, and NaN
  // stays NaN.
  EXPECT_FLOAT_EQ(dezova::contour_display_value(K::Mslp, 101325.0f), 1013.25f);
  EXPECT_NEAR(dezova::contour_display_value(K::T2m, 273.15f), 32.0f, 1e-4);
  EXPECT_EQ(dezova::contour_display_value(K::Cape, 1234.0f), 1234.0f);
  EXPECT_TRUE(std::isnan(dezova::contour_display_value(K::Td2m, std::nanf(""))));
}

}  // namespace
