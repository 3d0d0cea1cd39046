// The gridded-field jobs end to end through the executable: HRRR fields,
// contours and the model difference from real Lambert conformal records in a
// loopback copy of the model buckets, and the MRMS mosaics from a loopback
// copy of theirs, with a fixed clock.

#include <gtest/gtest.h>

#include <fmt/chrono.h>
#include <fmt/core.h>

#include <array>
#include <cmath>
#include <map>

#include "app/headless/corner_note.hpp"
#include "app/headless/gridded.hpp"
#include "app/image/image.hpp"
#include "base/number_text.hpp"
#include "base/rfc3339.hpp"
#include "dezova/analysis/contours.hpp"
#include "dezova/feeds/models/hrrr.hpp"
#include "dezova/feeds/models/mrms.hpp"
#include "dezova/feeds/models/severe_composite.hpp"
#include "test-support/compress.hpp"
#include "test-support/data.hpp"
#include "test-support/model_fixtures.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

// A clock that stays at the given instant.
base::VirtualClock clock_at(const char* t) {
  return base::VirtualClock(
      std::chrono::time_point_cast<std::chrono::milliseconds>(base::parse_rfc3339_strict(t).value()));
}

using dezova::RegionalModel;
using test_support::slurp;

constexpr std::array<std::uint8_t, 4> kHeadlessModelsBackground{63, 63, 80, 255};
constexpr const char* kHeadlessModelsNow = "2024-05-20T14:35:00Z";

using test_support::lines_of;

// Pixels of the image that are not the background.
// The note that says the basemap is missing (no tile host here) is not
// counted: it is the picture's own word, not the field.
std::size_t coloured(const gustline::RgbaImage& img) {
  const auto note = img.width == img.height
                        ? gustline::corner_note_box(img.width, gustline::kBasemapUnavailableNote)
                        : gustline::CornerNoteBox{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
    const auto pixel = static_cast<std::uint32_t>(i / 4);
    if (img.width > 0 && note.contains(pixel % img.width, pixel / img.width)) continue;
    n += !std::equal(kHeadlessModelsBackground.begin(), kHeadlessModelsBackground.end(),
                     img.pixels.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return n;
}

class HeadlessModels : public ::testing::Test {
 protected:
  test_support::TempDir dir;
  test_support::TempDir home;
  test_support::ObjectStoreServer store{{"noaa-hrrr-bdp-pds", "noaa-rap-pds", "noaa-mrms-pds"}};
  std::filesystem::path fixtures;
  base::VirtualClock clock = clock_at(kHeadlessModelsNow);
  base::HttpClient client;

  void SetUp() override {
    GUSTLINE_REQUIRE_MODEL_FIXTURES(fixtures);
    dezova::clear_mrms_key_cache();
  }
  void publish(RegionalModel m, const char* run, unsigned fh) {
    const auto t = std::chrono::floor<std::chrono::seconds>(base::parse_rfc3339_strict(run).value());
    const auto f = test_support::stamped_model_file(
        fixtures / (m == RegionalModel::Rap ? "rap.grib2" : "hrrr.grib2"), t, fh);
    const auto url =
        dezova::regional_model_grib_url(m, std::chrono::time_point_cast<std::chrono::milliseconds>(t), fh);
    const auto key = url.substr(url.find(".com/") + 5);
    store.put(std::string(dezova::regional_model_bucket(m)), key, f.grib, {});
    store.put(std::string(dezova::regional_model_bucket(m)), key + ".idx", f.idx, {});
  }
  test_support::ProgramResult run(const std::vector<std::string>& args, const char* now = kHeadlessModelsNow,
                                  std::map<std::string, std::string> env = {}) {
    std::string rewrite;
    for (const char* b : {"noaa-hrrr-bdp-pds", "noaa-rap-pds", "noaa-mrms-pds"})
      rewrite += fmt::format("{}{}={}/{}", rewrite.empty() ? "" : ",",
                             test_support::ObjectStoreServer::public_url(b), store.server().base_url(), b);
    env.insert({{"GUSTLINE_TEST_NOW", now},
                {"GUSTLINE_TEST_REWRITE", rewrite},
                {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                {"XDG_CACHE_HOME", (home.path() / "cache").string()}});
    return test_support::run_gustline(args, dir.path(), env);
  }
  std::optional<gustline::RgbaImage> png(const std::string& name) const {
    auto img = gustline::decode_image(slurp(dir.path() / name));
    if (!img) return std::nullopt;
    return std::move(*img);
  }
};

TEST_F(HeadlessModels, HrrrReflectivityOfTheNewestRun) {
  publish(RegionalModel::Hrrr, "2024-05-20T12:00:00Z", 1);  // 13 Z is not out yet
  const auto r = run({"--headless-hrrr"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;

  // The line is what the field fetch gives for the same run (that fetch is
  // checked against the reference decoder in the feed's own tests).
  const auto f = dezova::find_latest_hrrr_run(client, {"REFC", "entire atmosphere", -30.0}, 1,
                                              RegionalModel::Hrrr, clock);
  ASSERT_TRUE(f) << f.error();
  const auto s = gustline::summarize_grid(f->grid);
  ASSERT_GT(s.filled, 1000u);
  EXPECT_EQ(lines[0],
            fmt::format("HRRR F+1h regrid {}x{}  lon[{},{}] lat[{},{}]  filled {}  max {} dBZ  run "
                        "2024-05-20 12Z valid 2024-05-20 13:00Z",
                        f->grid.nx, f->grid.ny, base::fixed_number(f->grid.west, 1),
                        base::fixed_number(f->grid.east, 1), base::fixed_number(f->grid.south, 1),
                        base::fixed_number(f->grid.north, 1), s.filled, base::fixed_number(s.max, 1)));
  EXPECT_TRUE(lines[1].starts_with("adapter: "));
  EXPECT_EQ(lines[2], "wrote hrrr.png");
  const auto img = png("hrrr.png");
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 1000u);
  EXPECT_EQ(img->height, 1000u);
  // The field covers about 3 by 2 degrees of Arizona and New Mexico.
  EXPECT_GT(coloured(*img), 200u);
}

TEST_F(HeadlessModels, HrrrUpdraftHelicitySwath) {
  for (unsigned h = 1; h <= 3; ++h) publish(RegionalModel::Hrrr, "2024-05-20T13:00:00Z", h);
  const auto r = run({"--headless-hrrr", "uh", "3", "uh.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  const auto f =
      dezova::fetch_hrrr_forecast_hours(client, {"MXUPHL", "5000-2000 m above ground", 0.0}, 3, clock);
  ASSERT_TRUE(f) << f.error();
  const auto s = gustline::summarize_grid(f->grid);
  EXPECT_EQ(lines[0], fmt::format("UpdraftHelicity F+3h  {}x{}  filled {}  max {} m²/s²  run 2024-05-20 13Z",
                                  f->grid.nx, f->grid.ny, s.filled, base::fixed_number(s.max, 3)));
  EXPECT_EQ(lines[2], "wrote uh.png");
  ASSERT_TRUE(png("uh.png"));
}

TEST_F(HeadlessModels, HrrrWithNoRunPublished) {
  const auto r = run({"--headless-hrrr", "smoke", "out.png"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  const auto err = lines_of(r.err);
  ASSERT_FALSE(err.empty());
  // The run wanted is 13 Z; its inventory is not there, nor any older one's.
  EXPECT_TRUE(err.back().starts_with(
      "headless hrrr render failed: HRRR 13z F+1h failed: HTTP status client error (404 Not Found)"))
      << r.err;
  EXPECT_NE(err.back().find("hrrr.t13z.wrfsfcf01.grib2.idx"), std::string::npos) << r.err;
  EXPECT_TRUE(err.back().ends_with(" (older runs back to 08z failed too)")) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.png"));
}

TEST_F(HeadlessModels, ContoursInDisplayUnits) {
  publish(RegionalModel::Hrrr, "2024-05-20T13:00:00Z", 0);
  auto r = run({"--headless-contours"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto f = dezova::find_latest_hrrr_run(client, {"MSLMA", "mean sea level"}, 0, RegionalModel::Hrrr, clock);
  ASSERT_TRUE(f);
  for (float& v : f->grid.values) v /= 100.0f;  // Pa to hPa
  auto lines = dezova::trace_field_contours(f->grid, 2.0f);
  ASSERT_FALSE(lines.empty());
  std::size_t longest = 0;
  for (const auto& l : lines) longest = std::max(longest, l.points.size());
  EXPECT_EQ(r.out, fmt::format("mslp: {} lines, levels {}-{} step 2, longest {} pts, valid 13:00Z\n",
                               lines.size(), base::plain_number(lines.front().level),
                               base::plain_number(lines.back().level), longest));
  // Pressure in hPa: isobars between 950 and 1060.
  EXPECT_GT(lines.front().level, 950.0f);
  EXPECT_LT(lines.back().level, 1060.0f);

  r = run({"--headless-contours", "t2m"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("t2m: ")) << r.out;
  EXPECT_NE(r.out.find(" step 5, "), std::string::npos) << r.out;
  // Fahrenheit, not kelvin: a December evening's isotherms lie well below 200.
  const auto lowest = std::stof(r.out.substr(r.out.find("levels ") + 7));
  EXPECT_LT(lowest, 100.0f) << r.out;
}

TEST_F(HeadlessModels, ContoursOfASevereComposite) {
  publish(RegionalModel::Hrrr, "2024-05-20T13:00:00Z", 0);
  const auto r = run({"--headless-contours", "ehi"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The composite grid of the same run (its cells are checked by hand in the
  // feed's own tests), traced at the kind's step.
  const auto g =
      dezova::compute_severe_composite_grids(client, dezova::SevereParam::Ehi, RegionalModel::Hrrr, clock);
  ASSERT_TRUE(g) << g.error();
  float lo = std::numeric_limits<float>::infinity(), hi = -lo;
  for (float v : g->values)
    if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
  const float step = gustline::contour_step_for_range(1.0f, lo, hi);
  const auto lines = dezova::trace_field_contours(*g, step);
  ASSERT_FALSE(lines.empty());
  std::size_t longest = 0;
  for (const auto& l : lines) longest = std::max(longest, l.points.size());
  EXPECT_EQ(r.out, fmt::format("ehi: {} lines, levels {}-{} step {}, longest {} pts, valid 13:00Z\n",
                               lines.size(), base::plain_number(lines.front().level),
                               base::plain_number(lines.back().level), base::plain_number(step), longest));
  // The fixed-layer tornado parameter needs fields the fixture's surface file
  // lacks: no run has them all, and the error is the newest run's (13 Z, the
  // one published, which says what it lacks), not the oldest's 404.
  const auto stp = run({"--headless-contours", "stp"});
  EXPECT_EQ(stp.status, 1);
  const auto last = lines_of(stp.err).back();
  EXPECT_TRUE(last.starts_with("headless contours failed: HRRR 13z F+0h failed: no ")) << stp.err;
  EXPECT_TRUE(last.ends_with(" in idx (older runs back to 08z failed too)")) << stp.err;
  EXPECT_EQ(last.find("404"), std::string::npos) << stp.err;
}

TEST_F(HeadlessModels, ContourKindsThatDoNotRun) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
    int status = 1;
  } cases[] = {
      {{"--headless-contours", "MSLP"},
       "--headless-contours FIELD: 'MSLP' is not a contour field (mslp, t2m, td2m, cape, srh, stp, scp, ehi, "
       "lapse700, lapse850, ebwd, esrh, stpeff)",
       2},
      {{"--headless-contours", "--basemap"},
       "--headless-contours: unknown option --basemap (--headless-contours takes no options)", 2},
      {{"--headless-contours", "cape"},
       "headless contours failed: HRRR 13z F+0h failed: no CAPE:surface in idx (older runs back to 08z failed too)"},
  };
  // The newest run's inventory lacks the CAPE line.
  auto f = test_support::stamped_model_file(
      fixtures / "hrrr.grib2",
      std::chrono::floor<std::chrono::seconds>(base::parse_rfc3339_strict("2024-05-20T13:00:00Z").value()),
      0);
  const auto at = f.idx.find(":CAPE:surface");
  f.idx.erase(f.idx.rfind('\n', at) + 1, f.idx.find('\n', at) - f.idx.rfind('\n', at));
  store.put("noaa-hrrr-bdp-pds", "hrrr.20240520/conus/hrrr.t13z.wrfsfcf00.grib2", f.grib, {});
  store.put("noaa-hrrr-bdp-pds", "hrrr.20240520/conus/hrrr.t13z.wrfsfcf00.grib2.idx", f.idx, {});
  for (const auto& c : cases) {
    store.server().clear_requests();
    const auto r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(lines_of(r.err).back(), c.err);
    if (c.status == 2) {
      EXPECT_TRUE(store.requests().empty());
    }
  }
}

TEST_F(HeadlessModels, HrrrMinusRapDifference) {
  publish(RegionalModel::Hrrr, "2024-05-20T13:00:00Z", 0);
  publish(RegionalModel::Rap, "2024-05-20T12:00:00Z", 0);
  const auto r = run({"--headless-diff", "cape"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  const std::string head = "HRRR (2024-05-20 13:00:00 UTC) \u2212 RAP (2024-05-20 12:00:00 UTC) cape: ";
  ASSERT_TRUE(lines[0].starts_with(head)) << lines[0];
  // "WxH of N finite, spread A..B, middle 90% C..D, median E J/kg"
  unsigned w = 0, h = 0, n = 0;
  double a, b, c, d, e;
  ASSERT_EQ(std::sscanf(lines[0].c_str() + head.size(),
                        "%ux%u of %u finite, spread %lf..%lf, middle 90%% %lf..%lf, median %lf", &w, &h, &n,
                        &a, &b, &c, &d, &e),
            8)
      << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" J/kg")) << lines[0];
  EXPECT_GT(n, 0u);
  EXPECT_LE(n, w * h);
  EXPECT_LE(a, c);
  EXPECT_LE(c, e);
  EXPECT_LE(e, d);
  EXPECT_LE(d, b);
  EXPECT_EQ(lines[2], "wrote diff.png");
  const auto img = png("diff.png");
  ASSERT_TRUE(img);
  // Cells without a difference stay clear: most of the picture is background.
  EXPECT_GT(coloured(*img), 0u);
  EXPECT_LT(coloured(*img), img->pixels.size() / 4 / 2);

  const auto bad = run({"--headless-diff", "MSLP"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(lines_of(bad.err).back(),
            "--headless-diff FIELD: 'MSLP' is not a field both models have (mslp, gh500, t2m, wind10m, cape, srh)");
}

class HeadlessMrms : public HeadlessModels {
 protected:
  test_support::MosaicSpec spec;
  std::vector<double> values;
  void put_mosaic(std::string_view product, std::vector<double> (*field)(const test_support::MosaicSpec&) =
                                                test_support::mosaic_test_values) {
    spec.la1 = 54.99;
    spec.lo1 = 230.01;
    spec.time =
        std::chrono::floor<std::chrono::seconds>(base::parse_rfc3339_strict("2025-05-01T21:30:38Z").value());
    values = field(spec);
    const auto gz = test_support::pack(test_support::Packing::gzip, test_support::mrms_mosaic(spec, values));
    const auto name = product.substr(product.find('/') + 1);
    store.put("noaa-mrms-pds", fmt::format("{}/20250501/MRMS_{}_20250501-213038.grib2.gz", product, name),
              std::string(gz.begin(), gz.end()), {});
  }
};

TEST_F(HeadlessMrms, CompositeReflectivity) {
  put_mosaic("CONUS/MergedReflectivityQCComposite_00.50");
  const auto r = run({"--headless-mrms", "./--out.png"}, "2025-05-01T21:33:00Z");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[0],
            "mrms grid 700x350  lon [-129.99,-60.09]  lat [20.09,54.99]  time 2025-05-01 21:30:38 UTC");
  std::size_t valid = 0;
  double max = -1e9;
  for (double v : values) valid += v >= -90.0, max = std::max(max, v);
  EXPECT_EQ(lines[1], fmt::format("valid gates: {}  max dBZ: {}", valid, base::fixed_number(max, 1)));
  EXPECT_TRUE(lines[2].starts_with("adapter: "));
  EXPECT_EQ(lines[3], "wrote ./--out.png");
  const auto img = png("--out.png");
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 1000u);
  // The storm at 35.5 N 97.5 W, 2 degrees across, lies just below the centre of the view.
  EXPECT_GT(coloured(*img), 1000u);
}

TEST_F(HeadlessMrms, OneProductBySlug) {
  put_mosaic("CONUS/MESH_00.50");
  auto r = run({"--headless-field", "mesh"}, "2025-05-01T21:33:00Z");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  std::size_t nonzero = 0;
  double max = -1e9;
  for (double v : values) nonzero += v >= -90.0 && v != 0.0, max = std::max(max, v);
  EXPECT_EQ(lines[0], fmt::format("mesh grid 700x350  nonzero: {}  max: {}  time 2025-05-01 21:30:38 UTC",
                                  nonzero, base::fixed_number(max, 4)));
  EXPECT_EQ(lines[2], "wrote field.png");
  ASSERT_TRUE(png("field.png"));

  r = run({"--headless-field", "Mesh"}, "2025-05-01T21:33:00Z");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(lines_of(r.err).back(),
            "--headless-field SLUG: 'Mesh' is not an MRMS product slug (rotation30, rotation60, rotation120, "
            "mesh, azshear, qpe1h, qpe24h, preciptype, flashflood, hailswath)");
  // Nothing under the rotation track: both days are empty.
  r = run({"--headless-field"}, "2025-05-01T21:33:00Z");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(lines_of(r.err).back(),
            "headless field render failed: no MRMS objects found for today or yesterday");
}

// Flash densities around a storm at 35.5 N 97.5 W: the core above the top of
// the scale, a ring in the middle of it and an outer ring below its bottom, over
// a flash-free background; a missing strip and a band of bogus negative cells.
std::vector<double> flash_density_values(const test_support::MosaicSpec& s) {
  std::vector<double> v(std::size_t{s.ni} * s.nj, 0.0);
  for (std::uint32_t j = 0; j < s.nj; ++j) {
    const double lat = s.la1 - j * s.step;
    for (std::uint32_t i = 0; i < s.ni; ++i) {
      const double lon = s.lo1 + i * s.step - 360.0;
      double& x = v[std::size_t{j} * s.ni + i];
      const double d = std::hypot(lon + 97.5, lat - 35.5);
      if (d < 2.0) x = d < 0.5 ? 2.5 + 0.123 * (0.5 - d) : d < 1.0 ? 0.3 : 0.015;
      if (lat > 27.0 && lat < 27.5) x = -0.5;
      if (lon > -80.0 && lon < -79.0) x = -999.0;
    }
  }
  return v;
}

// No flashes anywhere, only bogus negative densities and the missing strip.
std::vector<double> negative_density_values(const test_support::MosaicSpec& s) {
  auto v = flash_density_values(s);
  for (double& x : v)
    if (x > -900.0) x = -0.25;
  return v;
}

class HeadlessLightning : public HeadlessMrms {
 protected:
  static constexpr const char* kProduct = "CONUS/NLDN_CG_005min_AvgDensity_00.00";
  static constexpr const char* kAt = "2025-05-01T21:33:00Z";
  // The view centred on the storm, so its core is the middle of the image.
  const std::map<std::string, std::string> on_storm{{"GUSTLINE_CAM", "-97.5,35.5,6"}};
  void SetUp() override {
    HeadlessMrms::SetUp();
    spec.decimals = 3;
  }
  std::string line(std::size_t nonzero, const char* max) const {
    return fmt::format(
        "lightning grid 700x350  nonzero cells: {}  max density: {} strikes/km2/min  time 2025-05-01 "
        "21:30:38 UTC",
        nonzero, max);
  }
};

std::array<std::uint8_t, 4> headless_models_pixel(const gustline::RgbaImage& img, std::size_t x,
                                                  std::size_t y) {
  const auto at = img.pixels.begin() + static_cast<std::ptrdiff_t>(4 * (y * img.width + x));
  return {at[0], at[1], at[2], at[3]};
}

TEST_F(HeadlessLightning, DensityOverTheBasemap) {
  put_mosaic(kProduct, flash_density_values);
  const auto r = run({"--headless-lightning", "./--flashes.png"}, kAt, on_storm);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  // Only cells above zero count: not the negative band, not the missing strip.
  std::size_t positive = 0;
  for (double v : values) positive += v > 0.0;
  ASSERT_GT(positive, 1000u);
  // The core cell nearest the centre lies 0.014 degrees off it.
  EXPECT_EQ(lines[0], line(positive, "2.560"));
  EXPECT_TRUE(lines[1].starts_with("adapter: "));
  EXPECT_EQ(lines[2], "wrote ./--flashes.png");

  const auto img = png("--flashes.png");
  ASSERT_TRUE(img);
  ASSERT_EQ(img->width, 1000u);
  // At zoom 6 a degree of longitude is 45.5 pixels: the core is magenta, the
  // middle ring orange-yellow, the ring under the scale's bottom near white.
  const auto core = headless_models_pixel(*img, 500, 500);
  EXPECT_NEAR(core[0], 230, 3);
  EXPECT_NEAR(core[1], 60, 3);
  EXPECT_NEAR(core[2], 200, 3);
  const auto middle = headless_models_pixel(*img, 500 + 34, 500);  // 0.75 degrees east
  EXPECT_EQ(middle[0], 255);
  EXPECT_GT(middle[1], 160);
  EXPECT_LT(middle[1], 240);
  EXPECT_LT(middle[2], 120);
  const auto outer = headless_models_pixel(*img, 500 + 68, 500);  // 1.5 degrees east
  for (int k = 0; k < 3; ++k) EXPECT_GE(outer[k], 245) << k;
  // Flash-free cells and the negative band (8 degrees south, 405 pixels down) are see-through.
  EXPECT_EQ(headless_models_pixel(*img, 10, 10), kHeadlessModelsBackground);
  EXPECT_EQ(headless_models_pixel(*img, 500, 905), kHeadlessModelsBackground);
}

TEST_F(HeadlessLightning, NegativeCellsTakePartInTheMaximumOnly) {
  put_mosaic(kProduct, negative_density_values);
  const auto r = run({"--headless-lightning"}, kAt, on_storm);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0], line(0, "-0.250"));
  EXPECT_EQ(lines[2], "wrote lightning.png");
  const auto img = png("lightning.png");
  ASSERT_TRUE(img);
  EXPECT_EQ(coloured(*img), 0u);
}

TEST_F(HeadlessLightning, Failures) {
  // Nothing published today or yesterday: no report line, the fetch's error.
  auto r = run({"--headless-lightning"}, kAt);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(lines_of(r.err).back(),
            "headless lightning render failed: no MRMS objects found for today or yesterday");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "lightning.png"));

  // A picture that could not be written as asked is refused before the grid is fetched.
  put_mosaic(kProduct, flash_density_values);
  store.server().clear_requests();
  r = run({"--headless-lightning", "flashes.jpg"}, kAt);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(lines_of(r.err).back(), "--headless-lightning OUT: 'flashes.jpg' is not the image file to write (.png)");
  EXPECT_TRUE(store.server().requests().empty());
}

TEST(ContourStep, WideFieldsKeepTheirTopLines) {
  EXPECT_EQ(gustline::contour_step_for_range(100, -100, 600), 100.0f);
  // Helicity from -500 to 4000: 46 levels at 100, 23 at 200.
  EXPECT_EQ(gustline::contour_step_for_range(100, -500, 4000), 200.0f);
  EXPECT_EQ(gustline::contour_step_for_range(2, 900, 1100), 6.0f);  // 101 levels at 2, 51 at 4, 34 at 6
  EXPECT_EQ(gustline::contour_step_for_range(5, std::nanf(""), 10), 5.0f);
}

}  // namespace
