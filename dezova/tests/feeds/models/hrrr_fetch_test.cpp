// The regional-model fetches against a loopback object store holding real
// Lambert conformal records (made from ../shared/data/grib/eta.grb by the
// fixtures script), published as the runs a test chooses.

#include <gtest/gtest.h>

#include <fmt/chrono.h>

#include <cmath>
#include <map>
#include <numbers>

#include "base/clock.hpp"
#include "base/rfc3339.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/models/hrrr.hpp"
#include "dezova/feeds/models/regrid.hpp"
#include "test-support/data.hpp"
#include "test-support/model_fixtures.hpp"
#include "test-support/object_store_server.hpp"

namespace {

using dezova::RegionalModel;
using test_support::ModelTime;

ModelTime hrrr_fetch_at(const char* text) {
  return std::chrono::floor<std::chrono::seconds>(base::parse_rfc3339_strict(text).value());
}

class ModelFetch : public ::testing::Test {
 protected:
  test_support::ObjectStoreServer store{{"noaa-hrrr-bdp-pds", "noaa-rap-pds"}};
  base::HttpClient client;
  std::filesystem::path dir;
  // 14:35 UTC: the candidates are 13 Z back to 08 Z.
  base::VirtualClock clock{
      std::chrono::time_point_cast<std::chrono::milliseconds>(hrrr_fetch_at("2024-05-20T14:35:00Z"))};

  void SetUp() override {
    GUSTLINE_REQUIRE_MODEL_FIXTURES(dir);
  }
  // Publishes the model's file of `run` and forecast hour; `idx_edit` may change the inventory.
  std::string publish(RegionalModel m, const char* run, unsigned fh,
                      const std::function<void(std::string&)>& idx_edit = {}) {
    const auto t = hrrr_fetch_at(run);
    auto f =
        test_support::stamped_model_file(dir / (m == RegionalModel::Rap ? "rap.grib2" : "hrrr.grib2"), t, fh);
    if (idx_edit) idx_edit(f.idx);
    const auto url =
        dezova::regional_model_grib_url(m, std::chrono::time_point_cast<std::chrono::milliseconds>(t), fh);
    const auto key = url.substr(url.find(".com/") + 5);
    const std::string bucket(dezova::regional_model_bucket(m));
    store.put(bucket, key, f.grib, base::SysTime{});
    store.put(bucket, key + ".idx", f.idx, base::SysTime{});
    return "/" + bucket + "/" + key;
  }
  std::vector<test_support::FixtureRequest> requests_for(const std::string& path) const {
    std::vector<test_support::FixtureRequest> out;
    for (auto& r : store.requests())
      if (r.path == path) out.push_back(r);
    return out;
  }
  base::SysTime run_time(const char* text) const {
    return std::chrono::time_point_cast<std::chrono::milliseconds>(hrrr_fetch_at(text));
  }
};

void drop_line(std::string& idx, std::string_view needle) {
  const auto at = idx.find(needle);
  if (at == std::string::npos) return;
  const auto begin = idx.rfind('\n', at);
  const auto end = idx.find('\n', at);
  idx.erase(begin == std::string::npos ? 0 : begin + 1,
            end - (begin == std::string::npos ? 0 : begin + 1) + 1);
}

TEST_F(ModelFetch, OneRecordByItsByteRangeMatchesTheReferenceDecode) {
  const auto path = publish(RegionalModel::Hrrr, "2024-05-20T13:00:00Z", 1);
  const auto field = dezova::find_latest_hrrr_run(client, {"REFC", "entire atmosphere", -30.0}, 1,
                                                  RegionalModel::Hrrr, clock);
  ASSERT_TRUE(field) << field.error();
  EXPECT_EQ(field->run_time, run_time("2024-05-20T13:00:00Z"));
  EXPECT_EQ(field->forecast_hour, 1);
  // The grid's time is the record's own: run plus one hour.
  EXPECT_EQ(field->grid.valid_time, dezova::GridTime{run_time("2024-05-20T14:00:00Z")});

  // The same regridding over the reference tools' points and values is the same grid.
  const auto ref = test_support::reference_points(dir / "refc.values.txt");
  ASSERT_EQ(ref.values.size(), 93u * 65u);
  const auto want =
      dezova::regrid_model_field_latlon(ref.lats, ref.lons, ref.values, field->grid.valid_time, 0.04, -30.0);
  ASSERT_TRUE(want);
  ASSERT_EQ(field->grid.nx, want->nx);
  ASSERT_EQ(field->grid.ny, want->ny);
  EXPECT_NEAR(field->grid.west, want->west, 1e-6);
  EXPECT_NEAR(field->grid.north, want->north, 1e-6);
  std::size_t filled = 0, same = 0;
  for (std::size_t i = 0; i < want->values.size(); ++i) {
    if (std::isnan(want->values[i])) continue;
    ++filled;
    same += std::abs(field->grid.values[i] - want->values[i]) <= 1e-4f * std::abs(want->values[i]) + 1e-4f;
  }
  EXPECT_GT(filled, 2000u);
  EXPECT_GT(same, filled * 999 / 1000) << same << " of " << filled;

  // Two requests: the inventory, then the record's bytes and no more.
  const auto grib = requests_for(path);
  ASSERT_EQ(grib.size(), 1u);
  EXPECT_EQ(grib[0].header("range"), "bytes=0-5477");
  EXPECT_EQ(grib[0].header("user-agent"), std::string(dezova::kWeatherUserAgent));
  EXPECT_EQ(requests_for(path + ".idx").size(), 1u);
}

TEST_F(ModelFetch, RangeAnswersThatAreNotTheRecordAreErrors) {
  publish(RegionalModel::Hrrr, "2024-05-20T13:00:00Z", 0);
  const auto run = run_time("2024-05-20T13:00:00Z");
  const dezova::ModelFieldSpec tmp{"TMP", "2 m above ground"};
  ASSERT_TRUE(dezova::fetch_hrrr_run_field(client, tmp, run, 0, RegionalModel::Hrrr));

  store.set_range_mode(test_support::ObjectStoreServer::RangeMode::ignore);
  auto g = dezova::fetch_hrrr_run_field(client, tmp, run, 0, RegionalModel::Hrrr);
  ASSERT_FALSE(g);
  // The whole file does not fit the record's cap, which is the range's length.
  EXPECT_TRUE(g.error().ends_with("is larger than 5478 bytes")) << g.error();

  store.set_range_mode(test_support::ObjectStoreServer::RangeMode::overlong);
  g = dezova::fetch_hrrr_run_field(client, tmp, run, 0, RegionalModel::Hrrr);
  ASSERT_FALSE(g);
  EXPECT_TRUE(g.error().ends_with("is larger than 5478 bytes")) << g.error();

  // The last record's range is open: a 200 answer for it is caught by its status.
  store.set_range_mode(test_support::ObjectStoreServer::RangeMode::ignore);
  g = dezova::fetch_hrrr_run_field(client, {"MXUPHL", "5000-2000 m above ground"}, run, 0,
                                   RegionalModel::Hrrr);
  ASSERT_FALSE(g);
  EXPECT_TRUE(g.error().ends_with("answered with status 200, not 206")) << g.error();
}

TEST_F(ModelFetch, TheRecordMustBeTheFieldAsked) {
  // An inventory whose REFC line points at the sea-level pressure record.
  const auto run = run_time("2024-05-20T13:00:00Z");
  publish(RegionalModel::Hrrr, "2024-05-20T13:00:00Z", 0,
          [](std::string& idx) { idx.replace(idx.find("1:0:"), 4, "1:5478:"); });
  const auto g =
      dezova::fetch_hrrr_run_field(client, {"REFC", "entire atmosphere"}, run, 0, RegionalModel::Hrrr);
  ASSERT_FALSE(g);
  EXPECT_EQ(g.error(), "record holds MSLMA:mean sea level, not REFC:entire atmosphere");

  const auto missing =
      dezova::fetch_hrrr_run_field(client, {"REFC", "Entire atmosphere"}, run, 0, RegionalModel::Hrrr);
  EXPECT_EQ(missing.error(), "no REFC:Entire atmosphere in idx");
}

TEST_F(ModelFetch, ErrorPagesAndUndecodableTimes) {
  const auto run = run_time("2024-05-20T13:00:00Z");
  const auto key = "hrrr.20240520/conus/hrrr.t13z.wrfsfcf00.grib2";
  store.put("noaa-hrrr-bdp-pds", std::string(key) + ".idx", "1:0:d=2024052013:REFC:entire atmosphere:anl:\n",
            {});
  store.put("noaa-hrrr-bdp-pds", key, "<html><body>Service unavailable</body></html>", {});
  auto g = dezova::fetch_hrrr_run_field(client, {"REFC", "entire atmosphere"}, run, 0, RegionalModel::Hrrr);
  EXPECT_EQ(g.error(), "no GRIB2 message");

  // A reference time of month 13 does not decode: the field is refused, not stamped "now".
  auto f = test_support::stamped_model_file(dir / "hrrr.grib2", hrrr_fetch_at("2024-05-20T13:00:00Z"), 0);
  f.grib[16 + 14] = 13;
  store.put("noaa-hrrr-bdp-pds", key, f.grib, {});
  store.put("noaa-hrrr-bdp-pds", std::string(key) + ".idx", f.idx, {});
  g = dezova::fetch_hrrr_run_field(client, {"REFC", "entire atmosphere"}, run, 0, RegionalModel::Hrrr);
  ASSERT_FALSE(g);
  EXPECT_TRUE(g.error().starts_with("hrrr decode: MessageError(")) << g.error();
}

TEST_F(ModelFetch, OlderRunsWhenTheNewestAreNotPublished) {
  publish(RegionalModel::Hrrr, "2024-05-20T11:00:00Z", 18);
  // Hour 30 is asked as 18; 13 Z and 12 Z are missing, 11 Z is there.
  auto f = dezova::find_latest_hrrr_run(client, {"CAPE", "surface", 0.0}, 30, RegionalModel::Hrrr, clock);
  ASSERT_TRUE(f) << f.error();
  EXPECT_EQ(f->run_time, run_time("2024-05-20T11:00:00Z"));
  EXPECT_EQ(f->forecast_hour, 18);

  // Nothing published at hour 2: the error names the run the user wanted,
  // the newest (13 Z), with its own failure, and the older ones only by the
  // oldest's hour.
  f = dezova::find_latest_hrrr_run(client, {"CAPE", "surface", 0.0}, 2, RegionalModel::Hrrr, clock);
  ASSERT_FALSE(f);
  EXPECT_TRUE(f.error().starts_with("HRRR 13z F+2h failed: ")) << f.error();
  EXPECT_NE(f.error().find("hrrr.t13z.wrfsfcf02.grib2.idx"), std::string::npos) << f.error();
  EXPECT_NE(f.error().find("404"), std::string::npos) << f.error();
  EXPECT_EQ(f.error().find("t08z"), std::string::npos) << f.error();
  EXPECT_TRUE(f.error().ends_with(" (older runs back to 08z failed too)")) << f.error();
}

// The failures' text by itself: every search over runs (one field, a field
// set, the hours of a run, the winds, the sounding) words its end this way.
TEST(ModelRunFailures, NamesTheNewestRunTried) {
  const auto at = [](const char* t) {
    return std::chrono::time_point_cast<std::chrono::milliseconds>(hrrr_fetch_at(t));
  };
  dezova::ModelRunFailures none(RegionalModel::Hrrr);
  EXPECT_EQ(none.text(), "no HRRR run found");
  dezova::ModelRunFailures one(RegionalModel::Rap);
  one.add(at("2024-05-20T18:00:00Z"), 0, "no REFC:entire atmosphere in idx");
  EXPECT_EQ(one.text(), "RAP 18z F+0h failed: no REFC:entire atmosphere in idx");
  // Across midnight, newest first; a search over a run's hours gives no hour.
  dezova::ModelRunFailures many(RegionalModel::Hrrr);
  many.add(at("2024-05-21T01:00:00Z"), std::nullopt, "newest");
  many.add(at("2024-05-21T00:00:00Z"), std::nullopt, "middle");
  many.add(at("2024-05-20T20:00:00Z"), std::nullopt, "oldest");
  EXPECT_EQ(many.text(), "HRRR 01z failed: newest (older runs back to 20z failed too)");
}

TEST_F(ModelFetch, AFieldSetNeverMixesRuns) {
  // 13 Z lacks the helicity record; 12 Z has all three.
  publish(RegionalModel::Hrrr, "2024-05-20T13:00:00Z", 0,
          [](std::string& idx) { drop_line(idx, ":HLCY:3000-0"); });
  publish(RegionalModel::Hrrr, "2024-05-20T12:00:00Z", 0);
  const std::vector<dezova::ModelFieldSpec> specs = {
      {"CAPE", "surface", 0.0}, {"HLCY", "3000-0 m above ground"}, {"TMP", "2 m above ground"}};
  const auto set = dezova::fetch_hrrr_field_set(client, specs, 0, RegionalModel::Hrrr, std::nullopt, clock);
  ASSERT_TRUE(set) << set.error();
  EXPECT_EQ(set->run_time, run_time("2024-05-20T12:00:00Z"));
  ASSERT_EQ(set->grids.size(), 3u);
  for (const auto& g : set->grids)
    EXPECT_EQ(g.valid_time, dezova::GridTime{run_time("2024-05-20T12:00:00Z")});

  // With a size limit every grid is thinned as it comes.
  const auto thin = dezova::fetch_hrrr_field_set(client, specs, 0, RegionalModel::Hrrr, 100, clock);
  ASSERT_TRUE(thin) << thin.error();
  for (const auto& g : thin->grids) EXPECT_LE(std::max(g.nx, g.ny), 100u);
}

TEST_F(ModelFetch, ForecastHourMaximumKeepsSixFetchesInFlight) {
  for (unsigned h = 1; h <= 18; ++h) publish(RegionalModel::Hrrr, "2024-05-20T13:00:00Z", h);
  store.set_download_delay(std::chrono::milliseconds(150));
  const dezova::ModelFieldSpec uh{"MXUPHL", "5000-2000 m above ground", 0.0};
  const auto f = dezova::fetch_hrrr_forecast_hours(client, uh, 40, clock);
  ASSERT_TRUE(f) << f.error();
  EXPECT_EQ(f->forecast_hour, 18);
  EXPECT_EQ(store.max_downloads_in_flight(), 6u);
  // Every hour holds the same record, so the maximum is any one hour's grid.
  store.set_download_delay(std::chrono::milliseconds(0));
  const auto one =
      dezova::fetch_hrrr_run_field(client, uh, run_time("2024-05-20T13:00:00Z"), 5, RegionalModel::Hrrr);
  ASSERT_TRUE(one);
  ASSERT_EQ(one->values.size(), f->grid.values.size());
  for (std::size_t i = 0; i < one->values.size(); ++i)
    ASSERT_TRUE(one->values[i] == f->grid.values[i] ||
                (std::isnan(one->values[i]) && std::isnan(f->grid.values[i])));
  // The grid's own time is hour 1's.
  EXPECT_EQ(f->grid.valid_time, dezova::GridTime{run_time("2024-05-20T14:00:00Z")});
}

TEST_F(ModelFetch, RapFieldsGoOntoTheirOwnCells) {
  publish(RegionalModel::Rap, "2024-05-20T13:00:00Z", 0);
  const auto f = dezova::find_latest_hrrr_run(client, {"CAPE", "surface", 0.0}, 0, RegionalModel::Rap, clock);
  ASSERT_TRUE(f) << f.error();
  // The same extent on 0.15 degree cells instead of 0.04.
  const auto ref = test_support::reference_points(dir / "rapcape.values.txt");
  const auto want = dezova::regrid_model_field_latlon(ref.lats, ref.lons, ref.values, {}, 0.15, 0.0);
  ASSERT_TRUE(want);
  EXPECT_EQ(f->grid.nx, want->nx);
  EXPECT_EQ(f->grid.ny, want->ny);
}

// Grid-relative winds are turned to east and north. The check does not use
// the cone formula: the direction of the grid's own x and y axes at a point
// comes from the reference tools' positions of its neighbours.
TEST_F(ModelFetch, GridRelativeWindsAreTurnedToEarthRelative) {
  publish(RegionalModel::Hrrr, "2024-05-20T13:00:00Z", 0);
  const auto w = dezova::fetch_hrrr_wind_field(client, false, 0, clock);
  ASSERT_TRUE(w) << w.error();
  const auto u = test_support::reference_points(dir / "ugrd10.values.txt");
  const auto v = test_support::reference_points(dir / "vgrd10.values.txt");
  constexpr std::size_t nx = 93, ny = 65;
  ASSERT_EQ(u.values.size(), nx * ny);
  const double deg = std::numbers::pi / 180.0;
  // Components are regridded one by one (largest per cell), so only cells
  // that one native point reaches hold that point's pair.
  auto cell_of = [&](std::size_t k) {
    const auto c = static_cast<std::size_t>((u.lons[k] - 360.0 - w->u.west) / 0.04);
    const auto r = static_cast<std::size_t>((w->u.north - u.lats[k]) / 0.04);
    return std::min(r, w->u.ny - 1) * w->u.nx + std::min(c, w->u.nx - 1);
  };
  std::map<std::size_t, int> reached;
  for (std::size_t k = 0; k < u.values.size(); ++k) ++reached[cell_of(k)];
  std::size_t checked = 0, turned = 0;
  for (std::size_t j = 5; j + 5 < ny; j += 3)
    for (std::size_t i = 5; i + 5 < nx; i += 7) {
      const std::size_t k = j * nx + i;
      const double coslat = std::cos(u.lats[k] * deg);
      auto east_north = [&](std::size_t a, std::size_t b) {
        return std::pair{(u.lons[b] - u.lons[a]) * coslat, u.lats[b] - u.lats[a]};
      };
      const auto [xe, xn] = east_north(k - 1, k + 1);    // grid x axis
      const auto [ye, yn] = east_north(k - nx, k + nx);  // grid y axis
      const double xl = std::hypot(xe, xn), yl = std::hypot(ye, yn);
      const double east = u.values[k] * xe / xl + v.values[k] * ye / yl;
      const double north = u.values[k] * xn / xl + v.values[k] * yn / yl;
      const auto cell = cell_of(k);
      if (reached[cell] != 1) continue;
      const float ue = w->u.values[cell], ve = w->v.values[cell];
      if (std::isnan(ue) || std::isnan(ve)) continue;
      ++checked;
      const double speed = std::hypot(u.values[k], v.values[k]);
      EXPECT_NEAR(ue, east, 0.02 * speed + 0.05) << i << "," << j;
      EXPECT_NEAR(ve, north, 0.02 * speed + 0.05) << i << "," << j;
      // The grid-relative pair read as east and north would be off by more than the tolerance.
      turned += std::abs(u.values[k] - east) > 0.02 * speed + 0.05;
    }
  EXPECT_GT(checked, 30u);
  // 20 degrees west of the orientation meridian (265 E) the grid's axes lean by 8.5 degrees.
  EXPECT_GT(turned, checked / 2);
}

}  // namespace
