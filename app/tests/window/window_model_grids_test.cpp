// Model fields in the real window under Xvfb, switched on by a key bound to
// the catalogue's toggle, their buckets and open-data server played by
// loopback fixtures holding files cut from real GRIB records: the HRRR
// forecast radar over its Lambert grid, and a global field and the
// difference of two global models over the 2.5-degree points of a real
// global forecast. Each shows where the grid has values, in the field's
// colours at cells worked out from the reference tools' values, nowhere
// else, and goes when switched off. A contour row of the search draws its
// field's lines where the reference values cross their levels.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/core.h>

#include "app/pane/overlays/fronts_contours.hpp"
#include "app/render/field_ramps.hpp"
#include "app/render/grid_overlay.hpp"
#include "app/tests/window/grid_window_steps.hpp"
#include "app/tests/window_support.hpp"
#include "base/rfc3339.hpp"
#include "dezova/feeds/models/global.hpp"
#include "dezova/feeds/models/hrrr.hpp"
#include "test-support/http_server.hpp"
#include "test-support/model_fixtures.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

using namespace window_test;

TEST(ModelGridsXvfb, RunsTheWindowCases) {
  window_test::run_suite_under_xvfb("ModelGridsOnDisplay");
}

constexpr const char* kModelGridsNow = "2026-12-15T18:00:00Z";

base::SysTime model_grids_now() {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(
      base::parse_rfc3339_strict(kModelGridsNow).value());
}

// The file with its inventory, stamped as the run `run` at hour 0 (or as
// the fixture made it).
test_support::ModelRunFile model_grids_run_file(const std::filesystem::path& grib, base::SysTime run,
                                                bool stamped = true) {
  if (!stamped)
    return {test_support::slurp(grib), test_support::slurp(std::filesystem::path(grib.string() + ".idx"))};
  return test_support::stamped_model_file(grib, std::chrono::floor<std::chrono::seconds>(run), 0);
}

// The file put in `store` under the key its URL names, with its inventory.
void model_grids_publish(test_support::ObjectStoreServer& store, const std::string& bucket,
                         const std::filesystem::path& grib, const std::string& url, base::SysTime run,
                         bool stamped = true) {
  const auto f = model_grids_run_file(grib, run, stamped);
  const auto key = url.substr(url.find(".com/") + 5);
  store.put(bucket, key, f.grib, base::SysTime{});
  store.put(bucket, key + ".idx", f.idx, base::SysTime{});
}

// The reflectivity-table entry of a dBZ value, as the overlay codes it.
std::size_t model_grids_dbz_code(double dbz) {
  return static_cast<std::size_t>(std::clamp((dbz + 32) / 127, 0.0, 1.0) * 253 + 2);
}

// The cells a field's points fall into when binned on square cells of
// `step` degrees from the north-west corner of their extent, each holding
// its largest value of at least `floor`.
struct ModelGridsCells {
  double west = 1e9, east = -1e9, north = -1e9, south = 1e9;
  std::size_t nx = 0, ny = 0;
  std::map<std::size_t, double> values;  // row * nx + column
  // Where the renderer, spreading the columns and rows evenly over the
  // extent, draws the centre of a cell.
  std::pair<double, double> centre(std::size_t cell) const {
    const auto c = static_cast<double>(cell % nx), r = static_cast<double>(cell / nx);
    return {west + (c + 0.5) * (east - west) / static_cast<double>(nx),
            north - (r + 0.5) * (north - south) / static_cast<double>(ny)};
  }
};
ModelGridsCells model_grids_bin(const test_support::ReferencePoints& p, double step, double floor) {
  ModelGridsCells g;
  std::vector<double> lons = p.lons;
  for (double& lon : lons)
    if (lon > 180) lon -= 360;
  for (std::size_t i = 0; i < lons.size(); ++i) {
    g.west = std::min(g.west, lons[i]);
    g.east = std::max(g.east, lons[i]);
    g.north = std::max(g.north, p.lats[i]);
    g.south = std::min(g.south, p.lats[i]);
  }
  g.nx = static_cast<std::size_t>(std::ceil((g.east - g.west) / step));
  g.ny = static_cast<std::size_t>(std::ceil((g.north - g.south) / step));
  for (std::size_t i = 0; i < lons.size(); ++i) {
    if (!(p.values[i] >= floor)) continue;
    const auto c = std::min(static_cast<std::size_t>((lons[i] - g.west) / step), g.nx - 1);
    const auto r = std::min(static_cast<std::size_t>((g.north - p.lats[i]) / step), g.ny - 1);
    auto [it, fresh] = g.values.try_emplace(r * g.nx + c, p.values[i]);
    if (!fresh) it->second = std::max(it->second, p.values[i]);
  }
  return g;
}

TEST(ModelGridsOnDisplay, TheHrrrForecastRadarStandsOverItsGridInTheReflectivityColours) {
  GUSTLINE_WINDOW_CASE();
  std::filesystem::path dir;
  GUSTLINE_REQUIRE_MODEL_FIXTURES(dir);
  const auto model = dezova::RegionalModel::Hrrr;
  const std::string bucket(dezova::regional_model_bucket(model));
  test_support::ObjectStoreServer store{{bucket}};
  for (const auto run : dezova::hrrr_candidate_runs(model, model_grids_now()))
    model_grids_publish(store, bucket, dir / "hrrr.grib2", dezova::regional_model_grib_url(model, run, 0), run);

  // The forecast reflectivity of the fixture file binned as the HRRR layer
  // bins it: 0.04-degree cells, nothing under -30 dBZ.
  const ModelGridsCells cells = model_grids_bin(test_support::reference_points(dir / "refc.values.txt"), 0.04, -30);
  ASSERT_GT(cells.values.size(), 1000u);
  const double lon = std::round((cells.west + cells.east) / 2 * 1000) / 1000;
  const double lat = std::round((cells.north + cells.south) / 2 * 1000) / 1000;
  test_support::TempDir home;
  std::string why;
  const Child window = grids_window(home.path(), gustline::GridOverlayKind::Hrrr, {grids_bucket(store, bucket)},
                                    fmt::format("gustline://goto/KESX,{},{},8", lon, lat), why, kModelGridsNow);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  const gustline::Pane view = grids_view("KESX", lon, lat, 8);
  const auto [x0, y0] = grids_at(view, cells.west, cells.north);
  const auto [x1, y1] = grids_at(view, cells.east, cells.south);
  ASSERT_TRUE(grids_in_map(x0 - 30, y0 - 30) && grids_in_map(x1, y1)) << "the grid stands inside the map";
  const GridsRegion grid{x0, y0, x1, y1};
  const auto shots = grids_switch_on(home.path(), "hrrr", grid, 5000);
  ASSERT_TRUE(shots.before && shots.after);
  ASSERT_GT(shots.changed, 5000u) << "switched on, the forecast radar covers its grid";
  const auto& before = *shots.before;
  const auto& after = *shots.after;

  const gustline::Lut256 lut = gustline::reflectivity_overlay_lut(gustline::builtin_color_tables()[0].table);
  const auto [looked, explained] = grids_explained(before, after, lut, x0, y0, x1, y1);
  EXPECT_GT(explained * 10, looked * 9) << explained << " of " << looked << " in the reflectivity colours";
  // Every cell in view: its centre in the colour of its largest point, to
  // half a dBZ; a cell no point reached, or one below the table's first
  // colour, as it was.
  std::size_t checked = 0, right = 0;
  for (std::size_t cell = 0; cell < cells.nx * cells.ny; ++cell) {
    const auto [clon, clat] = cells.centre(cell);
    const auto [x, y] = grids_at(view, clon, clat);
    if (!grids_in_map(x, y) || grids_in_toasts(x, y)) continue;
    ++checked;
    const auto v = cells.values.find(cell);
    bool shown = false;
    if (v == cells.values.end())
      shown = grids_changed(before, after, x, y, x + 1, y + 1) == 0;
    else
      for (std::size_t code = model_grids_dbz_code(v->second - 0.5); code <= model_grids_dbz_code(v->second + 0.5);
           ++code)
        shown |= grids_shows_entry(before, after, x, y, lut, code);
    right += shown;
  }
  ASSERT_GT(checked, 1000u);
  EXPECT_GT(right * 100, checked * 97) << right << " of " << checked << " cell centres in their colour";
  // North and west of the grid the map stays as it was, but for the field's
  // line that stands below the pill once its answer is in.
  const std::size_t line = grids_changed(before, after, 8, 100, 250, 128);
  EXPECT_EQ(grids_changed(before, after, 0, 0, kGridsW, y0 - 8) - line, 0u) << "nothing north of the grid";
  EXPECT_EQ(grids_changed(before, after, 0, 0, x0 - 8, kGridsH) - line, 0u) << "nothing west of the grid";

  EXPECT_EQ(grids_switch_off(home.path(), "hrrr", before, grid), 0u) << "switched off, the grid is gone";
  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
}

// The pixel at (x, y) is `colour` laid over what `before` had there, at
// an alpha of at least `least` (a line's antialiased edge is fainter).
bool model_grids_inked(const gustline::RgbaImage& before, const gustline::RgbaImage& after, int x, int y,
                       const std::uint8_t* colour, double least) {
  const std::uint8_t* p = grids_px(before, x, y);
  const std::uint8_t* q = grids_px(after, x, y);
  if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) <= 12) return false;
  for (double alpha = least; alpha <= 1.0001; alpha += 0.05)
    if (grids_blended(p, q, colour, alpha, 6)) return true;
  return false;
}

// The "Contours: 2 m temp" row of the search draws the 2 m temperature of
// the HRRR file as lines every 5 degrees Fahrenheit in the field's colour:
// where two neighbouring grid points' reference values put a level between
// them a line of that colour crosses, within a few pixels; around a point
// whose neighbourhood stays between two levels there is none; the record's
// range is all the window asks of the file. F6, bound to the action of the
// "Contours: Off" row, takes the lines away.
TEST(ModelGridsOnDisplay, TheContourRowsDrawTheirFieldsLinesInTheFieldsColour) {
  GUSTLINE_WINDOW_CASE();
  std::filesystem::path dir;
  GUSTLINE_REQUIRE_MODEL_FIXTURES(dir);
  const auto model = dezova::RegionalModel::Hrrr;
  const std::string bucket(dezova::regional_model_bucket(model));
  test_support::ObjectStoreServer store{{bucket}};
  std::string record_range;  // the temperature record's bytes, as the inventory gives them
  for (const auto run : dezova::hrrr_candidate_runs(model, model_grids_now())) {
    const auto url = dezova::regional_model_grib_url(model, run, 0);
    model_grids_publish(store, bucket, dir / "hrrr-contours.grib2", url, run);
    const std::string idx = model_grids_run_file(dir / "hrrr-contours.grib2", run).idx;
    const auto at = idx.find(":TMP:2 m above ground:");
    ASSERT_NE(at, std::string::npos) << idx;
    const auto line = idx.rfind('\n', at) + 1;
    const auto first = std::stoull(idx.substr(idx.find(':', line) + 1));
    const auto next = idx.find('\n', at) + 1;
    ASSERT_LT(next, idx.size()) << "a record follows the temperature";
    const auto end = std::stoull(idx.substr(idx.find(':', next) + 1));
    record_range = fmt::format("bytes={}-{}", first, end - 1);
  }
  // The file's reads: all of them, and those of the record's range.
  const auto file_reads = [&] {
    std::pair<std::size_t, std::size_t> n{};
    for (const auto& r : store.requests()) {
      if (!r.path.ends_with(".grib2")) continue;
      ++n.first;
      n.second += r.header("range") == record_range;
    }
    return n;
  };

  // The fixture's 93 x 65 points in scanning order, in degrees Fahrenheit.
  test_support::ReferencePoints points = test_support::reference_points(dir / "contourtmp.values.txt");
  constexpr std::size_t kNi = 93, kNj = 65;
  ASSERT_EQ(points.values.size(), kNi * kNj);
  for (double& v : points.values) v = v * 9 / 5 - 459.67;
  for (double& lon : points.lons)
    if (lon > 180) lon -= 360;
  const auto [lon_lo, lon_hi] = std::ranges::minmax(points.lons);
  const auto [lat_lo, lat_hi] = std::ranges::minmax(points.lats);
  const double lon = std::round((lon_lo + lon_hi) / 2 * 1000) / 1000;
  const double lat = std::round((lat_lo + lat_hi) / 2 * 1000) / 1000;
  test_support::TempDir home;
  std::string why;
  const Child window = grids_window(home.path(), gustline::palette_action::SetContours{gustline::ContourField::Off},
                                    {grids_bucket(store, bucket)},
                                    fmt::format("gustline://goto/KESX,{},{},8", lon, lat), why, kModelGridsNow, true);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  const gustline::Pane view = grids_view("KESX", lon, lat, 8);
  const auto [x0, y0] = grids_at(view, lon_lo, lat_hi);
  const auto [x1, y1] = grids_at(view, lon_hi, lat_lo);
  ASSERT_TRUE(grids_in_map(x0 - 30, y0 - 30) && grids_in_map(x1, y1)) << "the grid stands inside the map";

  const auto before = grids_settled(home.path(), "contours");
  ASSERT_TRUE(before);
  EXPECT_EQ(file_reads().first, 0u) << "nothing read the file before the row was chosen";
  ASSERT_TRUE(press_key(home.path(), "ctrl+k", 5, kGridsH - 5));
  ASSERT_TRUE(type_text(home.path(), "Contours: 2 m temp"));
  ASSERT_TRUE(press_key(home.path(), "Return", 5, kGridsH - 5));
  // The panel the search opened closed again, so the shots differ by the lines alone.
  ASSERT_TRUE(press_key(home.path(), "Escape", 5, kGridsH - 5));
  const gustline::ShapeColour ink = gustline::contour_colour(gustline::ContourField::T2m);
  const std::uint8_t orange[3] = {ink.r, ink.g, ink.b};
  const auto inked = [&](const gustline::RgbaImage& im) {
    std::size_t n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        n += grids_in_map(x, y) && !grids_in_toasts(x, y) && model_grids_inked(*before, im, x, y, orange, 0.5);
    return n;
  };
  const auto after = screenshot_when(home.path(), "contours-after.png",
                                     [&](const gustline::RgbaImage& im) { return inked(im) > 3000; }, 180s);
  ASSERT_TRUE(after);
  ASSERT_GT(inked(*after), 3000u) << "the lines of the field in its colour";
  const auto [reads, record_reads] = file_reads();
  EXPECT_GE(record_reads, 1u) << "the temperature record's range, " << record_range << ", was read";
  EXPECT_EQ(record_reads, reads) << "the file was read only for the record";

  // Every pair of neighbours, along a row and down a column, whose values
  // lie on either side of a level: within 3 pixels of where the level falls
  // between them, as the straight line between their values puts it, the
  // line's colour. Levels put half an interval off find it far less often:
  // the lines stand at their levels, not everywhere.
  const auto crossings_found = [&](double shift) {
    std::size_t crossings = 0, found = 0;
    for (std::size_t j = 0; j < kNj; ++j)
      for (std::size_t i = 0; i < kNi; ++i) {
        const std::size_t k = j * kNi + i;
        for (const std::size_t n : {i + 1 < kNi ? k + 1 : k, j + 1 < kNj ? k + kNi : k}) {
          const double a = points.values[k] - shift, b = points.values[n] - shift;
          const double level = std::ceil(std::min(a, b) / 5) * 5;
          if (n == k || !(level - std::min(a, b) > 0.3 && std::max(a, b) - level > 0.3)) continue;
          const double t = (level - a) / (b - a);
          const auto [x, y] = grids_at(view, points.lons[k] + t * (points.lons[n] - points.lons[k]),
                                       points.lats[k] + t * (points.lats[n] - points.lats[k]));
          if (!grids_in_map(x, y) || grids_in_toasts(x, y)) continue;
          ++crossings;
          bool inked = false;
          for (int v = y - 3; v <= y + 3 && !inked; ++v)
            for (int u = x - 3; u <= x + 3 && !inked; ++u)
              inked = model_grids_inked(*before, *after, u, v, orange, 0.5);
          found += inked;
        }
      }
    return std::pair{crossings, found};
  };
  const auto [crossings, crossed] = crossings_found(0);
  ASSERT_GT(crossings, 300u);
  EXPECT_GT(crossed * 100, crossings * 95) << crossed << " of " << crossings << " crossings drawn";
  const auto [offset, offset_found] = crossings_found(2.5);
  ASSERT_GT(offset, 300u);
  EXPECT_LT(offset_found * 100, offset * 25) << offset_found << " of " << offset << " half an interval off";

  // Every point whose neighbours within 2 points either way stay between
  // the same two levels, half a degree clear of both: its pixels are as
  // they were.
  std::size_t quiet = 0, bare = 0;
  for (std::size_t j = 2; j + 2 < kNj; ++j)
    for (std::size_t i = 2; i + 2 < kNi; ++i) {
      const double band = std::floor(points.values[j * kNi + i] / 5);
      bool within = true;
      for (std::size_t m = j - 2; m <= j + 2 && within; ++m)
        for (std::size_t n = i - 2; n <= i + 2 && within; ++n) {
          const double v = points.values[m * kNi + n];
          within = v >= band * 5 + 0.5 && v <= band * 5 + 4.5;
        }
      const auto [x, y] = grids_at(view, points.lons[j * kNi + i], points.lats[j * kNi + i]);
      if (!within || !grids_in_map(x, y) || grids_in_toasts(x, y)) continue;
      ++quiet;
      bare += grids_changed(*before, *after, x - 1, y - 1, x + 2, y + 2) == 0;
    }
  ASSERT_GT(quiet, 100u);
  EXPECT_GT(bare * 100, quiet * 98) << bare << " of " << quiet << " points between levels untouched";

  ASSERT_TRUE(press_key(home.path(), "F6", 5, kGridsH - 5));
  const auto off = screenshot_when(home.path(), "contours-off.png",
                                   [&](const gustline::RgbaImage& im) { return inked(im) == 0; }, 120s);
  ASSERT_TRUE(off);
  EXPECT_EQ(inked(*off), 0u) << "Contours: Off takes the lines away";
  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
}

// The global forecast's sea-level pressure over its 2.5-degree points, and
// the difference of the two models' sea-level pressure (the second model's
// file holds the surface pressure, far below it on high ground): a point of
// the ocean, one of the coast and one of the Rockies, each a grid point,
// show their colours worked out from the reference tools' values; the cells
// between the points, which no point reaches, show nothing.
TEST(ModelGridsOnDisplay, GlobalFieldsColourTheCellsOfTheirGridPoints) {
  GUSTLINE_WINDOW_CASE();
  std::filesystem::path dir;
  GUSTLINE_REQUIRE_SOUNDING_FIXTURES(dir);
  struct Point {
    double lon, lat;
  };
  constexpr Point kPoints[] = {{-130.0, 37.5}, {-122.5, 37.5}, {-105.0, 40.0}};
  constexpr Point kBetween[] = {{-128.75, 38.75}, {-121.25, 36.25}, {-106.25, 38.75}, {-113.75, 36.25}};
  const auto reference = [&](const Point& p, const char* record) {
    return test_support::reference_nearest(dir, p.lon, p.lat, record);
  };
  // The entries of `lut` a point may show.
  struct Expected {
    gustline::Lut256 lut;
    std::vector<std::size_t> codes;
  };
  const auto sea_level = [&](const Point& p) {
    // 960 to 1040 hPa along the table's entries 2..255.
    const double t = std::clamp((*reference(p, "prmsl") / 100 - 960) / 80, 0.0, 1.0);
    const auto code = static_cast<long>(2 + t * 253);
    Expected e{gustline::build_field_lut(gustline::GridOverlayKind::GlobalMslp,
                                         gustline::FieldGrid{{}, 1, 1, 0, 1, 1, 0})
                   .lut,
               {}};
    for (long c = code - 2; c <= code + 2; ++c) e.codes.push_back(static_cast<std::size_t>(c));
    return e;
  };
  const auto difference = [&](const Point& p) {
    // First minus second in hPa over a full scale of 8 and a dead zone of 0.5.
    const double d = (*reference(p, "prmsl") - *reference(p, "sp")) / 100;
    const auto code = static_cast<std::size_t>(std::clamp((d / 8 + 1) * 127.5, 0.0, 255.0));
    return Expected{gustline::build_difference_ramp_lut(8, 0.5), {code}};
  };
  for (const Point& p : kPoints)
    ASSERT_TRUE(reference(p, "prmsl") && reference(p, "sp")) << "nearest values of " << p.lon << ", " << p.lat;
  // The last case publishes the files as they are, valid in January 2011:
  // the field is years old, so the layer is drawn at half strength and its
  // line under the legend warns.
  const struct {
    const char* name;
    gustline::GridOverlayKind field;
    std::function<Expected(const Point&)> expected;
    bool current;
  } cases[] = {
      {"global-mslp", gustline::GridOverlayKind::GlobalMslp, sea_level, true},
      {"model-difference", gustline::GridOverlayKind::ModelDiff, difference, true},
      {"old-global-mslp", gustline::GridOverlayKind::GlobalMslp, sea_level, false},
  };
  // The ocean point's difference lies in the dead zone, the Rockies' beyond
  // full scale: the case shows both ends of the ramp.
  const Expected ocean = difference(kPoints[0]), rockies = difference(kPoints[2]);
  ASSERT_EQ(ocean.lut[4 * ocean.codes[0] + 3], 0);
  ASSERT_EQ(rockies.codes[0], 255u);

  const std::string gfs_bucket = "noaa-gfs-bdp-pds";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::ObjectStoreServer store{{gfs_bucket}};
    test_support::FixtureServer second;
    for (const auto cycle : dezova::global_candidate_cycles(model_grids_now())) {
      model_grids_publish(store, gfs_bucket, dir / "global.grib2",
                          dezova::global_grib_url(dezova::GlobalModel::Gfs, cycle, 0), cycle, c.current);
      const auto f = model_grids_run_file(dir / "second-msl.grib2", cycle, c.current);
      const auto url = dezova::global_grib_url(dezova::GlobalModel::Ecmwf, cycle, 0);
      const auto index = dezova::global_index_url(dezova::GlobalModel::Ecmwf, cycle, 0);
      second.file(url.substr(url.find("/forecasts")), f.grib);
      second.file(index.substr(index.find("/forecasts")), test_support::slurp(dir / "second-msl.index"));
    }
    test_support::TempDir home;
    std::string why;
    const Child window =
        grids_window(home.path(), c.field, {grids_bucket(store, gfs_bucket), {"https://data.ecmwf.int", second.base_url()}},
                     "gustline://goto/KFSX,-112,36,5", why, kModelGridsNow);
    ASSERT_NE(window.pid, -1) << why;
    const Reaper reaper{window.pid};
    const gustline::Pane view = grids_view("KFSX", -112, 36, 5);
    for (const Point& p : kPoints) {
      const auto [x, y] = grids_at(view, p.lon, p.lat);
      ASSERT_TRUE(grids_in_map(x, y) && !grids_in_toasts(x, y)) << p.lon << ", " << p.lat;
    }
    // The pixel at the centre of the 0.3-degree cell a point falls into
    // (the lattice runs from 177.5 W and 90 N, 1192 x 600 cells over the
    // points' extent).
    const auto cell_centre = [&](const Point& p) {
      const double w = 357.5 / 1192, h = 180.0 / 600;
      const auto col = std::floor((p.lon + 177.5) / 0.3), row = std::floor((90 - p.lat) / 0.3);
      return grids_at(view, -177.5 + (col + 0.5) * w, 90 - (row + 0.5) * h);
    };
    // Switched on, the Rockies' point changes (both fields colour it).
    const auto [rx, ry] = cell_centre(kPoints[2]);
    const auto shots = grids_switch_on(home.path(), c.name, {rx - 1, ry - 1, rx + 2, ry + 2}, 4);
    ASSERT_TRUE(shots.before && shots.after);
    ASSERT_GT(shots.changed, 4u) << "switched on, the field shows at its grid points";
    const auto& before = *shots.before;
    const auto& after = *shots.after;
    for (const Point& p : kPoints) {
      const auto [x, y] = cell_centre(p);
      Expected e = c.expected(p);
      if (!c.current)
        for (std::size_t i = 0; i < 256; ++i) e.lut[4 * i + 3] = static_cast<std::uint8_t>(e.lut[4 * i + 3] / 2);
      const bool shown =
          std::ranges::any_of(e.codes, [&](std::size_t code) { return grids_shows_entry(before, after, x, y, e.lut, code); });
      EXPECT_TRUE(shown) << "the point " << p.lon << ", " << p.lat << " at " << x << ", " << y
                         << (c.current ? "" : " at half strength");
    }
    // The line of the layer's time under its legend warns only when the field is old.
    // Pixels of the warning colour under the legend (below the pill and
    // its line naming the feeds this window cannot reach), away from every
    // grid point's cell (the field's own oranges).
    const auto warning = [&](const gustline::RgbaImage& im) {
      std::size_t n = 0;
      // Under the colour bar, where the line under the legend stands.
      for (int y = 150; y < 200; ++y)
        for (int x = 12; x < 420; ++x) {
          const auto at = gustline::screen_to_lonlat(view, {0, 0, kGridsW, kGridsH}, x + 0.5f, y + 0.5f);
          if (std::fabs(std::remainder(at.lon, 2.5)) < 0.6 && std::fabs(std::remainder(at.lat, 2.5)) < 0.6)
            continue;
          n += count_text_colour(im, {255, 170, 60}, {12, 14, 18}, 24, x, y, x + 1, y + 1);
        }
      return n;
    };
    if (c.current) {
      EXPECT_EQ(warning(after), 0u) << "a current field's line does not warn";
    } else {
      const auto warned = screenshot_when(home.path(), std::string(c.name) + "-warned.png",
                                          [&](const gustline::RgbaImage& im) { return warning(im) > 20; });
      ASSERT_TRUE(warned);
      EXPECT_GT(warning(*warned), 20u) << "an old field's line warns";
    }
    for (const Point& p : kBetween) {
      const auto [x, y] = grids_at(view, p.lon, p.lat);
      EXPECT_EQ(grids_changed(before, after, x - 2, y - 2, x + 3, y + 3), 0u)
          << "no point reaches " << p.lon << ", " << p.lat;
    }
    EXPECT_EQ(grids_switch_off(home.path(), c.name, before, {20, 90, 860, kGridsH - 110}), 0u)
        << "switched off, the field is gone";
    ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
    EXPECT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
  }
}

// Not a grid, but drawn as the grids are checked: the range rings about the
// pane's radar come with their switch and go with it.
TEST(ModelGridsOnDisplay, RangeRingsStandAboutTheRadarWhileSwitchedOn) {
  GUSTLINE_WINDOW_CASE();
  test_support::TempDir home;
  std::string why;
  const Child window =
      grids_window(home.path(), gustline::palette_action::ToggleOverlay{gustline::OverlayKind::RangeRings}, {},
                   "gustline://goto/KLOT,-88.08,41.6,7", why, kModelGridsNow);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  const gustline::Pane view = grids_view("KLOT", -88.08, 41.6, 7);
  const auto [cx, cy] = grids_at(view, -88.08, 41.6);  // KLOT
  const GridsRegion around{cx - 300, cy - 300, cx + 300, cy + 300};
  const auto shots = grids_switch_on(home.path(), "rings", around, 1000);
  ASSERT_TRUE(shots.before && shots.after);
  EXPECT_GT(shots.changed, 1000u) << "the rings about KLOT";
  // 25 km north-north-east, between the first ring and the spokes at 0 and 45 degrees.
  const auto [bx, by] = grids_at(view, -87.965, 41.81);
  EXPECT_EQ(grids_changed(*shots.before, *shots.after, bx - 2, by - 2, bx + 3, by + 3), 0u)
      << "rings and spokes, not a disc";
  EXPECT_EQ(grids_switch_off(home.path(), "rings", *shots.before, around), 0u) << "switched off, they go";
  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
}

}  // namespace

