// The radar-product and gridded layer kinds end to end: the Level III bucket
// and text server, the MRMS bucket and the model buckets played by loopback
// servers holding the feed tests' generated products and model files.

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "app/settings/grid_overlay_kind.hpp"
#include "app/tasks/layer_fetch.hpp"
#include "app/tasks/task_errors.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/models/global.hpp"
#include "dezova/feeds/models/hrrr.hpp"
#include "dezova/feeds/models/mrms.hpp"
#include "dezova/feeds/models/nohrsc.hpp"
#include "test-support/compress.hpp"
#include "test-support/level3_writer.hpp"
#include "test-support/model_fixtures.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/run_program.hpp"

namespace {

using gustline::GridOverlayKind;
using gustline::LayerPayload;
using test_support::FixtureRequest;
namespace pl = gustline::layer_payload;
namespace rq = gustline::layer_request;

base::SysTime layer_grid_dispatch_at(const char* text) {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(base::parse_rfc3339_strict(text).value());
}
constexpr std::uint8_t byte(GridOverlayKind k) { return static_cast<std::uint8_t>(k); }

std::string gz(const std::vector<std::uint8_t>& bytes) {
  const auto z = test_support::pack(test_support::Packing::gzip, bytes);
  return std::string(z.begin(), z.end());
}
std::string text_of(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class LayerGridDispatch : public ::testing::Test {
 protected:
  test_support::ObjectStoreServer store{{"unidata-nexrad-level3", std::string(dezova::kMrmsBucket),
                                         "noaa-hrrr-bdp-pds", "noaa-rap-pds", "noaa-gfs-bdp-pds",
                                         std::string(dezova::regional_model_bucket(dezova::RegionalModel::Nbm))}};
  test_support::FixtureServer web;  // the text-product server and the snowfall analyses
  base::HttpClient client{[this] {
    base::HttpClientOptions o;
    o.rewrites = {{std::string(dezova::service::kNwsTextServer), web.base_url()},
                  {std::string(dezova::kNohrscServer), web.base_url()},
                  {"https://data.ecmwf.int", web.base_url()}};
    return o;
  }()};
  base::VirtualClock clock{layer_grid_dispatch_at("2024-05-20T14:35:00Z")};

  void SetUp() override {
    dezova::clear_mrms_key_cache();
    (void)gustline::take_task_errors();
  }
  base::Result<LayerPayload> fetch(const gustline::LayerRequest& r) {
    return gustline::fetch_layer_data(r, client, clock);
  }
  std::vector<FixtureRequest> store_requests(std::string_view part) const {
    std::vector<FixtureRequest> out;
    for (auto& r : store.requests())
      if (r.target.find(part) != std::string::npos) out.push_back(r);
    return out;
  }
};

TEST_F(LayerGridDispatch, RadarProductKinds) {
  // Nothing listed for the storm-tracking product: a failure that names it,
  // since an empty table would read as a quiet sky while the last cells are
  // still the best there is. An empty wind profile is no failure.
  auto cells = fetch(rq::StormCells{"KTLX"});
  ASSERT_FALSE(cells);
  EXPECT_NE(cells.error().find("storm tracking (NST): "), std::string::npos) << cells.error();
  auto profile = fetch(rq::WindProfile{"KTLX"});
  ASSERT_TRUE(profile) << profile.error();
  EXPECT_TRUE(std::get<pl::WindProfile>(*profile).levels.empty());
  EXPECT_EQ(std::get<pl::WindProfile>(*profile).site, "KTLX");

  // The mosaic of the sites that have a product; none at all names every site asked for.
  const auto none = fetch(rq::Level3Mosaic{{"KTLX", "KINX"}});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), R"(no radar mosaic for ["KTLX", "KINX"])");
  // The volume began a few minutes before the time its key names.
  const auto volume = std::chrono::sys_days(std::chrono::year(2024) / 5 / 20) + std::chrono::minutes(14 * 60 + 26);
  store.put("unidata-nexrad-level3", "TLX_N0B_2024_05_20_14_30_12",
            text_of(test_support::base_reflectivity_product(35.333, -97.278, 200, 120, 0, volume)), base::SysTime{});
  auto mosaic = fetch(rq::Level3Mosaic{{"KTLX", "KINX"}});
  ASSERT_TRUE(mosaic) << mosaic.error();
  EXPECT_EQ(std::get<pl::Level3Mosaic>(*mosaic).mosaic.sites, (std::vector<std::string>{"KTLX"}));

  // Enhanced echo tops of the site from the text-product server.
  test_support::Level3Writer w;
  w.prod_code = 135;
  w.thresholds[0] = 0x7F;
  w.thresholds[1] = 1;
  w.layers = {test_support::radial_packet(0, 20, {{0, 3600, std::vector<std::uint8_t>(20, 0x80 | 40)}})};
  web.file("/SL.us008001/DF.of/DC.radar/DS.135et/SI.ktlx/sn.last", text_of(w.build()));
  auto tops = fetch(rq::Level3Grid{"KTLX", byte(GridOverlayKind::EchoTops)});
  ASSERT_TRUE(tops) << tops.error();
  const auto& grid = std::get<pl::Grid>(*tops);
  EXPECT_EQ(grid.overlay, byte(GridOverlayKind::EchoTops));
  EXPECT_GT(std::count(grid.grid.values.begin(), grid.grid.values.end(), 40.0f), 0);
  // A raster the server does not have is no grid for the site.
  const auto vil = fetch(rq::Level3Grid{"KTLX", byte(GridOverlayKind::Vil)});
  ASSERT_FALSE(vil);
  EXPECT_EQ(vil.error(), "no L3 grid for KTLX");
}

TEST_F(LayerGridDispatch, MrmsProductAndSnowBands) {
  test_support::MosaicSpec spec;
  spec.time = std::chrono::floor<std::chrono::seconds>(layer_grid_dispatch_at("2024-05-20T14:30:38Z"));
  const auto key = [](std::string_view product, const char* time) {
    const std::string name(product.substr(product.find('/') + 1));
    return fmt::format("{}/20240520/MRMS_{}_20240520-{}.grib2.gz", product, name, time);
  };
  const std::string reflectivity = "CONUS/MergedReflectivityQCComposite_00.50";
  store.put(std::string(dezova::kMrmsBucket), key(reflectivity, "143038"),
            gz(test_support::mrms_mosaic(spec, test_support::mosaic_test_values(spec))), base::SysTime{});
  auto grid = fetch(rq::Mrms{reflectivity, byte(GridOverlayKind::Mrms)});
  ASSERT_TRUE(grid) << grid.error();
  EXPECT_EQ(std::get<pl::Grid>(*grid).overlay, byte(GridOverlayKind::Mrms));
  EXPECT_EQ(std::get<pl::Grid>(*grid).grid.nx, spec.ni);
  EXPECT_EQ(std::get<pl::Grid>(*grid).grid.ny, spec.nj);

  // The bands need the precipitation flags too; without them the layer fails.
  EXPECT_FALSE(fetch(rq::SnowBands{}));
  std::vector<double> snow(std::size_t{spec.ni} * spec.nj, 3.0);
  auto flag_spec = spec;
  flag_spec.decimals = 0;
  store.put(std::string(dezova::kMrmsBucket), key("CONUS/PrecipFlag_00.00", "143038"),
            gz(test_support::mrms_mosaic(flag_spec, snow)), base::SysTime{});
  auto bands = fetch(rq::SnowBands{});
  ASSERT_TRUE(bands) << bands.error();
  EXPECT_EQ(std::get<pl::Grid>(*bands).overlay, byte(GridOverlayKind::SnowBands));
  EXPECT_EQ(std::get<pl::Grid>(*bands).grid.nx, spec.ni);
}

class LayerModelDispatch : public LayerGridDispatch {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    LayerGridDispatch::SetUp();
    GUSTLINE_REQUIRE_MODEL_FIXTURES(dir);
    for (unsigned fh : {0u, 1u, 2u}) {
      publish(dezova::RegionalModel::Hrrr, fh);
      publish(dezova::RegionalModel::Rap, fh);
    }
  }
  void publish(dezova::RegionalModel m, unsigned fh,
               base::SysTime run_time = layer_grid_dispatch_at("2024-05-20T13:00:00Z")) {
    const auto run = std::chrono::floor<std::chrono::seconds>(run_time);
    auto f = test_support::stamped_model_file(dir / (m == dezova::RegionalModel::Rap ? "rap.grib2" : "hrrr.grib2"),
                                              run, fh);
    const auto url = dezova::regional_model_grib_url(m, std::chrono::time_point_cast<std::chrono::milliseconds>(run),
                                                     static_cast<std::uint8_t>(fh));
    const auto key = url.substr(url.find(".com/") + 5);
    const std::string bucket(dezova::regional_model_bucket(m));
    store.put(bucket, key, f.grib, base::SysTime{});
    store.put(bucket, key + ".idx", f.idx, base::SysTime{});
  }
};

TEST_F(LayerModelDispatch, RegionalModelKinds) {
  auto refc = fetch(rq::HrrrField{1});
  ASSERT_TRUE(refc) << refc.error();
  EXPECT_EQ(std::get<pl::HrrrField>(*refc).field.forecast_hour, 1);
  EXPECT_EQ(std::get<pl::HrrrField>(*refc).field.run_time, layer_grid_dispatch_at("2024-05-20T13:00:00Z"));

  const struct {
    const char* what;
    rq::RegionalField request;
  } fields[] = {
      {"surface CAPE of the RAP", {0, 1, byte(GridOverlayKind::Cape), 3}},
      {"0-3 km helicity", {0, 0, byte(GridOverlayKind::Srh), 3}},
      {"composite reflectivity for other overlays", {0, 0, byte(GridOverlayKind::Mrms), 3}},
  };
  for (const auto& c : fields) {
    SCOPED_TRACE(c.what);
    auto g = fetch(c.request);
    ASSERT_TRUE(g) << g.error();
    EXPECT_EQ(std::get<pl::Grid>(*g).overlay, c.request.overlay);
    EXPECT_GT(std::get<pl::Grid>(*g).grid.nx, 0u);
  }
  // The layer flag asks for the mixed layer, and a depth of 1 km for its own
  // level; neither is in these files, so the run finder says so.
  for (const rq::RegionalField r : {rq::RegionalField{1, 0, byte(GridOverlayKind::Cape), 3},
                                    rq::RegionalField{0, 0, byte(GridOverlayKind::Srh), 2}})
    EXPECT_FALSE(fetch(r));

  // Updraft helicity: the largest of the forecast hours 1..N of one run.
  auto uh = fetch(rq::HrrrProduct{byte(GridOverlayKind::UpdraftHelicity), 2});
  ASSERT_TRUE(uh) << uh.error();
  EXPECT_EQ(std::get<pl::Grid>(*uh).overlay, byte(GridOverlayKind::UpdraftHelicity));

  auto wind = fetch(rq::HrrrWind{0, 1});
  ASSERT_TRUE(wind) << wind.error();
  const auto& w = std::get<pl::HrrrWind>(*wind);
  ASSERT_TRUE(w.wind);
  EXPECT_EQ(w.hour, 1);
  EXPECT_EQ(w.wind->u.nx, w.wind->v.nx);

  // HRRR minus RAP surface CAPE, labelled with each valid time.
  auto diff = fetch(rq::ModelDifference{0, 5});
  ASSERT_TRUE(diff) << diff.error();
  const auto& d = std::get<pl::ModelDifference>(*diff);
  EXPECT_EQ(d.first_label, "20 13:00Z");
  EXPECT_EQ(d.second_label, "20 13:00Z");
  EXPECT_GT(d.grid.nx, 1u);

  // Temperature contours are drawn in degrees Fahrenheit at 5-degree steps.
  auto lines = fetch(rq::Contours{0, 2});
  ASSERT_TRUE(lines) << lines.error();
  const auto& c = std::get<pl::Contours>(*lines);
  EXPECT_EQ(c.kind, 2);
  EXPECT_EQ(c.valid_time, layer_grid_dispatch_at("2024-05-20T13:00:00Z"));
  ASSERT_FALSE(c.lines.empty());
  for (const auto& l : c.lines) {
    EXPECT_EQ(std::fmod(l.level, 5.0f), 0.0f) << l.level;
    EXPECT_GT(l.level, -80.0f);  // kelvin would be far above the Fahrenheit range
    EXPECT_LT(l.level, 140.0f);
  }

  // The freezing-level heights are not in these files: the layer fails with
  // the run finder's reason rather than giving heights of nothing.
  EXPECT_FALSE(fetch(rq::FreezingLevels{-97.3, 35.3, "KTLX"}));
}

// Which field and level each arm asks the run finder for: with every
// candidate run published, a field the files lack fails with the finder's
// "no NAME:LEVEL in idx" for exactly the field the arm's table names.
TEST_F(LayerModelDispatch, RunFinderTableNamesTheFieldOfEachRequest) {
  for (const auto run : dezova::hrrr_candidate_runs(dezova::RegionalModel::Hrrr, clock.now()))
    for (unsigned fh : {0u, 1u}) publish(dezova::RegionalModel::Hrrr, fh, run);
  const struct {
    const char* what;
    gustline::LayerRequest request;
    std::string error;
  } cases[] = {
      {"mixed-layer CAPE", rq::RegionalField{1, 0, byte(GridOverlayKind::Cape), 3},
       "no CAPE:90-0 mb above ground in idx"},
      {"helicity of a 2 km depth", rq::RegionalField{0, 0, byte(GridOverlayKind::Srh), 2},
       "no HLCY:2000-0 m above ground in idx"},
      {"smoke", rq::HrrrProduct{byte(GridOverlayKind::Smoke), 1}, "no MASSDEN:8 m above ground in idx"},
      {"snowfall", rq::HrrrProduct{byte(GridOverlayKind::Snowfall), 1}, "no ASNOW:surface in idx"},
      {"freezing levels, first the 0 C level", rq::FreezingLevels{-97.3, 35.3, "KTLX"}, "no HGT:0C isotherm in idx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = fetch(c.request);
    ASSERT_FALSE(got);
    // The newest run's reason, the older runs only by the oldest's hour.
    EXPECT_NE(got.error().find(" failed: " + c.error + " (older runs back to "), std::string::npos) << got.error();
  }
  // Thunder probability comes from the blend, at forecast hour 1 at least.
  const auto thunder = fetch(rq::HrrrProduct{byte(GridOverlayKind::ThunderProb), 0});
  ASSERT_FALSE(thunder);
  const auto runs = dezova::hrrr_candidate_runs(dezova::RegionalModel::Nbm, clock.now());
  const auto url = dezova::regional_model_grib_url(dezova::RegionalModel::Nbm, runs.front(), 1);
  EXPECT_NE(thunder.error().find(url.substr(url.find(".com/") + 5)), std::string::npos) << thunder.error();
}

TEST_F(LayerModelDispatch, SnowfallAnalysisIsItsOwnOverlay) {
  const auto newest = dezova::snowfall_candidate_urls(24, clock.now()).at(0);
  web.file(newest.substr(newest.find("/snowfall_v2/")), test_support::slurp(dir / "snowfall.grib2"));
  auto g = fetch(rq::SnowAnalysis{24});
  ASSERT_TRUE(g) << g.error();
  EXPECT_EQ(std::get<pl::Grid>(*g).overlay, byte(GridOverlayKind::SnowAnalysis));
}

TEST_F(LayerGridDispatch, GlobalModelFieldAndDifference) {
  std::filesystem::path dir;
  GUSTLINE_REQUIRE_SOUNDING_FIXTURES(dir);
  const auto cycle = layer_grid_dispatch_at("2024-05-20T06:00:00Z");
  const auto url = dezova::global_grib_url(dezova::GlobalModel::Gfs, cycle, 0);
  const auto key = url.substr(url.find(".com/") + 5);
  store.put("noaa-gfs-bdp-pds", key, test_support::slurp(dir / "global.grib2"), base::SysTime{});
  store.put("noaa-gfs-bdp-pds", key + ".idx", test_support::slurp(dir / "global.grib2.idx"), base::SysTime{});
  auto g = fetch(rq::GlobalField{0, byte(GridOverlayKind::GlobalHeight500), 1, 0});
  ASSERT_TRUE(g) << g.error();
  EXPECT_EQ(std::get<pl::Grid>(*g).overlay, byte(GridOverlayKind::GlobalHeight500));
  // The second global model has nothing published: the difference fails with its error.
  EXPECT_FALSE(fetch(rq::ModelDifference{0, 1}));
}

}  // namespace
