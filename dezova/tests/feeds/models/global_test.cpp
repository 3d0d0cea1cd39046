// Global model fields: GFS from a loopback bucket holding fields cut from a
// real global GRIB2 forecast, ECMWF from a loopback open-data server with a
// JSON-lines index over the same messages; cycle choice, index reading and
// the regridded values against the reference tools'.

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <cmath>

#include "base/rfc3339.hpp"
#include "dezova/feeds/models/global.hpp"
#include "test-support/http_server.hpp"
#include "test-support/model_fixtures.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/run_program.hpp"

namespace {

using dezova::GlobalField;
using dezova::GlobalModel;

// Taking value() makes a malformed literal stop the test at once instead of yielding a default
// time. The cast drops anything finer than a millisecond.
base::SysTime global_at(const char* text) {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(base::parse_rfc3339_strict(text).value());
}

TEST(GlobalModel, CyclesAddressesAndIndexNumbers) {
  // Candidates are the six-hourly cycles, newest first, reaching back 24 hours. 03:10 rounds down
  // to 00 Z, and the fifth entry is 00 Z of the day before.
  const auto c = dezova::global_candidate_cycles(global_at("2025-01-02T03:10:00Z"));
  const std::vector<base::SysTime> want = {
      global_at("2025-01-02T00:00:00Z"), global_at("2025-01-01T18:00:00Z"), global_at("2025-01-01T12:00:00Z"),
      global_at("2025-01-01T06:00:00Z"), global_at("2025-01-01T00:00:00Z")};
  EXPECT_EQ(c, want);
  // One minute before midnight still gives 18 Z: times round down to the cycle, not to the nearest
  // one.
  EXPECT_EQ(dezova::global_candidate_cycles(global_at("2025-01-02T23:59:00Z"))[0],
            global_at("2025-01-02T18:00:00Z"));
  // A 12 Z cycle with a 6 h lead keeps the two numbers apart in the addresses. GFS pads the lead
  // to f006 and appends .idx to the GRIB address, while ECMWF writes 6h and swaps .grib2 for
  // .index.
  const auto cycle = global_at("2025-01-02T12:00:00Z");
  EXPECT_EQ(dezova::global_grib_url(GlobalModel::Gfs, cycle, 6),
            "https://noaa-gfs-bdp-pds.s3.amazonaws.com/gfs.20250102/12/atmos/gfs.t12z.pgrb2.0p25.f006");
  EXPECT_EQ(dezova::global_index_url(GlobalModel::Gfs, cycle, 6),
            "https://noaa-gfs-bdp-pds.s3.amazonaws.com/gfs.20250102/12/atmos/gfs.t12z.pgrb2.0p25.f006.idx");
  EXPECT_EQ(dezova::global_grib_url(GlobalModel::Ecmwf, cycle, 6),
            "https://data.ecmwf.int/forecasts/20250102/12z/ifs/0p25/oper/20250102120000-6h-oper-fc.grib2");
  EXPECT_EQ(dezova::global_index_url(GlobalModel::Ecmwf, cycle, 6),
            "https://data.ecmwf.int/forecasts/20250102/12z/ifs/0p25/oper/20250102120000-6h-oper-fc.index");
  EXPECT_EQ(dezova::global_model_valid_time({{}, cycle, 6}), global_at("2025-01-02T18:00:00Z"));

  struct Num {
    const char* line;
    // Empty means no usable number. A doubled colon is tolerated, but a minus sign, a key without
    // its underscore, and a value above the 64-bit limit of about 1.8e19 all give nothing rather
    // than a wrapped or clamped offset.
    std::optional<std::uint64_t> offset;
  } nums[] = {{R"({"_offset": 123, "_length": 10})", 123},
              {R"({"_offset":: 77})", 77},
              {R"({"_offset": -5})", std::nullopt},
              {R"({"offset": 5})", std::nullopt},
              {R"({"_offset": 99999999999999999999})", std::nullopt}};
  for (const auto& n : nums) EXPECT_EQ(dezova::read_index_number(n.line, "_offset"), n.offset) << n.line;
}

TEST(GlobalModel, EcmwfIndexLinesMatchByParamLevelTypeAndLevel) {
  // The lines vary on purpose in spacing after colons and in line endings. The 850 level stands
  // before the 500 one, so matching on the parameter alone would return 1 to 3 for Height500.
  const std::string index =
      R"({"param": "gh", "levtype": "pl", "levelist": "850", "_offset": 1, "_length": 2})"
      "\r\n"
      R"({"param":"msl", "levtype": "sfc", "_offset": 123, "_length": 10})"
      "\n"
      R"({"param": "gh", "levtype": "pl", "levelist":"500", "_offset": 400, "_length": 50})"
      "\n"
      R"({"param": "2t", "levtype": "sfc", "_offset": 600})"
      "\n"
      R"({"param": "2t", "levtype": "sfc", "_offset": 700, "_length": 5})"
      "\n";
  // The range is half-open: offset 123 plus length 10 gives the end 133, one past the last byte.
  EXPECT_EQ(dezova::find_ecmwf_index_range(index, GlobalField::Mslp).value(),
            (dezova::IdxByteRange{123, 133}));
  EXPECT_EQ(dezova::find_ecmwf_index_range(index, GlobalField::Height500).value(),
            (dezova::IdxByteRange{400, 450}));
  // The first matching line decides, even when it lacks its length.
  EXPECT_EQ(dezova::find_ecmwf_index_range(index, GlobalField::Temp2m).error(), "no Temp2m in ECMWF index");
  EXPECT_EQ(dezova::find_ecmwf_index_range(index, GlobalField::Precip).error(), "no Precip in ECMWF index");
  // Total precipitation in metres compares with precipitable water in kg m-2.
  EXPECT_FLOAT_EQ(dezova::global_field_in_common_units(GlobalModel::Ecmwf, GlobalField::Precip, 0.025f),
                  25.0f);
  EXPECT_FLOAT_EQ(dezova::global_field_in_common_units(GlobalModel::Gfs, GlobalField::Precip, 25.0f), 25.0f);
  EXPECT_FLOAT_EQ(dezova::global_field_in_common_units(GlobalModel::Ecmwf, GlobalField::Mslp, 1e5f), 1e5f);
}

// The same water on both grids, in each model's own unit: no difference.
TEST(GlobalDifference, PrecipitationIsComparedInOneUnit) {
  const dezova::ModelGrid gfs{.values = {25.0f, 10.0f, 0.0f, 5.0f, 1.0f, 2.0f},
                              .nx = 3,
                              .ny = 2,
                              .west = -100.0,
                              .east = -98.0,
                              .north = 40.0,
                              .south = 39.0};
  dezova::ModelGrid ecmwf = gfs;
  // Dividing by 1000 turns kg m-2 into metres of water, so 25 becomes 0.025. The geometry stays
  // that of the copied GFS grid.
  for (float& v : ecmwf.values) v /= 1000.0f;
  const auto d = dezova::difference_global_fields(GlobalField::Precip, gfs, ecmwf);
  ASSERT_TRUE(d) << d.error();
  ASSERT_EQ(d->values.size(), 6u);
  // The tolerance absorbs the float rounding left by dividing by 1000 and scaling back.
  for (float v : d->values) EXPECT_NEAR(v, 0.0f, 1e-4f);
  // Fields both models give in one unit are subtracted as they are.
  const auto p = dezova::difference_global_fields(GlobalField::Mslp, gfs, ecmwf);
  ASSERT_TRUE(p) << p.error();
  // The sign shows the order of subtraction, GFS minus ECMWF. The same numbers labelled as
  // pressure get no scaling, so the first cell is 24.975.
  EXPECT_NEAR(p->values[0], 25.0f - 0.025f, 1e-4f);
}

class GlobalFetch : public ::testing::Test {
 protected:
  test_support::ObjectStoreServer store{{"noaa-gfs-bdp-pds"}};
  base::HttpClient client;
  std::filesystem::path dir;
  // A fixed time makes the candidates predictable: 12 Z on 20 May first, 12 Z on 19 May last.
  base::VirtualClock clock{global_at("2024-05-20T14:35:00Z")};
  void SetUp() override { GUSTLINE_REQUIRE_SOUNDING_FIXTURES(dir); }
  // Stores the same GRIB bytes whatever the cycle, so only the key tells runs apart. The lead is
  // always 0, which the fetches must ask for too, and dir has to be set by SetUp first.
  void publish_gfs(base::SysTime cycle, const std::string& idx) {
    const auto url = dezova::global_grib_url(GlobalModel::Gfs, cycle, 0);
    // The object key is what follows the host; adding 5 skips the ".com/" itself.
    const auto key = url.substr(url.find(".com/") + 5);
    store.put("noaa-gfs-bdp-pds", key, test_support::slurp(dir / "global.grib2"), base::SysTime{});
    store.put("noaa-gfs-bdp-pds", key + ".idx", idx, base::SysTime{});
  }
  // The cell of the grid that holds the grid point (lon, lat) of the file.
  static float cell_at(const dezova::ModelGrid& g, double lon, double lat) {
    // Cells are 0.3 degrees wide, with rows counted from the north. For 140 E 35 S, 317.5 / 0.3
    // gives column 1058 and 125 / 0.3 gives row 416. The point must not lie west or north of the
    // grid, as a negative quotient has no valid unsigned value.
    const auto c = static_cast<std::size_t>((lon - g.west) / 0.3),
               r = static_cast<std::size_t>((g.north - lat) / 0.3);
    // Clamping keeps a point on the far edge inside the array: latitude -90 gives 180 / 0.3 = 600,
    // one past the last row, 599.
    return g.values[std::min<std::size_t>(r, g.ny - 1) * g.nx + std::min<std::size_t>(c, g.nx - 1)];
  }
};

TEST_F(GlobalFetch, GfsFieldIsTheIndexedMessageRegriddedOntoTenthsOfThreeDegrees) {
  // With 06 Z alone in the bucket, the fetch has to get past the failed 12 Z candidate to succeed.
  publish_gfs(global_at("2024-05-20T06:00:00Z"), test_support::slurp(dir / "global.grib2.idx"));
  const auto f = dezova::fetch_global_model_field(client, 0, GlobalField::Height500, GlobalModel::Gfs, clock);
  ASSERT_TRUE(f) << f.error();
  EXPECT_EQ(f->run_time, global_at("2024-05-20T06:00:00Z"));  // 12 Z is not published
  // 144 x 73 points 2.5 degrees apart, longitudes 0..357.5 wrapped to -177.5..180.
  EXPECT_EQ(f->grid.west, -177.5);
  EXPECT_EQ(f->grid.east, 180.0);
  EXPECT_EQ(f->grid.north, 90.0);
  EXPECT_EQ(f->grid.south, -90.0);
  // The span of 357.5 degrees is 1191.67 cells of 0.3, which becomes 1192 columns; 180 degrees
  // divide into exactly 600 rows.
  EXPECT_EQ(f->grid.nx, 1192u);
  EXPECT_EQ(f->grid.ny, 600u);
  // The message's own valid time: its run (2011-01-10 12 Z) plus 120 h.
  EXPECT_EQ(f->grid.valid_time, dezova::GridTime{global_at("2011-01-15T12:00:00Z")});
  // Both positions are points of the 2.5-degree file, so their cells should carry its values
  // unchanged. The one at 30 W also checks the wrapped half, stored as 330.
  for (const auto& [lon, lat] : {std::pair{140.0, -35.0}, std::pair{-30.0, 40.0}})
    EXPECT_NEAR(cell_at(f->grid, lon, lat), test_support::reference_nearest(dir, lon, lat, "gh500").value(),
                1e-3);
  std::size_t ranged = 0;
  for (const auto& r : store.requests())
    if (r.path.ends_with(".f000")) {
      // Index requests end in .idx and are not counted. The HTTP range includes both ends, so it
      // starts right after the 21627-byte first message and covers 16261 bytes.
      ++ranged;
      EXPECT_EQ(r.header("range"), "bytes=21627-37887");
    }
  EXPECT_EQ(ranged, 1u);
}

TEST_F(GlobalFetch, EveryCycleFailingReportsTheOldest) {
  auto idx = test_support::slurp(dir / "global.grib2.idx");
  idx.erase(0, idx.find('\n') + 1);  // no PRMSL line
  // All five candidates get the shortened index, so each one is found but has no pressure line to
  // offer.
  for (const auto& c : dezova::global_candidate_cycles(clock.now())) publish_gfs(c, idx);
  const auto f = dezova::fetch_global_model_field(client, 0, GlobalField::Mslp, GlobalModel::Gfs, clock);
  ASSERT_FALSE(f);
  EXPECT_EQ(f.error(), "no PRMSL:mean sea level in GFS idx");
  // A month later none of the candidates is in the bucket. Their errors can be told apart by
  // address, and the one returned names 12 Z of 19 June, the last cycle tried.
  const base::VirtualClock later{global_at("2024-06-20T14:35:00Z")};
  const auto none = dezova::fetch_global_model_field(client, 0, GlobalField::Mslp, GlobalModel::Gfs, later);
  ASSERT_FALSE(none);
  EXPECT_NE(none.error().find("gfs.20240619/12/atmos"), std::string::npos) << none.error();
}

TEST_F(GlobalFetch, EcmwfFieldComesByItsIndexedOffsetAndLength) {
  test_support::FixtureServer ecmwf;
  const auto cycle = global_at("2024-05-20T12:00:00Z");
  const auto url = dezova::global_grib_url(GlobalModel::Ecmwf, cycle, 0);
  const auto path = url.substr(url.find("/forecasts"));
  const auto grib = test_support::slurp(dir / "global.grib2");
  ecmwf.file(path, grib);
  // The mean sea-level pressure is the file's first message.
  const std::string index =
      R"({"domain": "g", "param": "msl", "levtype": "sfc", "_offset": 0, "_length": 21627})"
      "\n";
  // Removing six characters takes off ".grib2", which leaves the stem that the index shares with
  // the GRIB file.
  ecmwf.file(path.substr(0, path.size() - 6) + ".index", index);
  base::HttpClientOptions o;
  // Addresses keep the public host, and the client sends them to the loopback server instead. The
  // options must be filled in before the client is built from them.
  o.rewrites = {{"https://data.ecmwf.int", ecmwf.base_url()}};
  const base::HttpClient ec(o);
  const auto f = dezova::fetch_global_model_field(ec, 0, GlobalField::Mslp, GlobalModel::Ecmwf, clock);
  ASSERT_TRUE(f) << f.error();
  EXPECT_EQ(f->run_time, cycle);
  // Floats near 1e5 are about 0.008 apart, so pressure needs a wider tolerance than the 1e-3 used
  // for heights.
  EXPECT_NEAR(cell_at(f->grid, 140.0, -35.0),
              test_support::reference_nearest(dir, 140.0, -35.0, "prmsl").value(), 1e-2);
  bool ranged = false;
  // Offset 0 and length 21627 end at byte 21626 inclusive. The index request is recorded as well,
  // so one matching entry is enough.
  for (const auto& r : ecmwf.requests()) ranged |= r.path == path && r.header("range") == "bytes=0-21626";
  EXPECT_TRUE(ranged);
}

}  // namespace
