// A gridded layer among what a storm day shows, in the real window under
// Xvfb: the real KLBB volume of a line of storms from a loopback archive
// bucket, a tornado warning from a loopback alerts service over it, and the
// hail-size grid (an MRMS file built by the fixtures, from a loopback copy
// of the MRMS bucket) switched on by a key over part of the line. The grid's cells take
// their colours where the grid has hail, the scan stays as it was where the
// grid is clear and beyond its edge, the warning's outline stays on top,
// and the line under the legend goes from "loading…" to the grid's valid
// time once the file has come.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <fmt/core.h>

#include "app/render/field_ramps.hpp"
#include "app/tests/window/grid_window_steps.hpp"
#include "app/tests/window_support.hpp"
#include "base/rfc3339.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/alerts_service.hpp"
#include "test-support/compress.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/model_fixtures.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/temp_home.hpp"

namespace {

using namespace window_test;

TEST(StormDayGridXvfb, RunsTheWindowCases) {
  window_test::run_suite_under_xvfb("StormDayGridOnDisplay");
}

struct StormGridBox {
  double west, north, east, south;
};

// The grid's points every 0.1 degree, 13 by 13 from 103.2 W 34.6 N, over
// the storm line north-west of KLBB; hail of kStormGridHailMm on the points
// of columns 2-8 and rows 2-7, none elsewhere (MRMS writes 0 where no hail
// fell).
constexpr double kStormGridStep = 0.1, kStormGridWest = -103.2, kStormGridNorth = 34.6;
constexpr std::uint32_t kStormGridPoints = 13;
constexpr std::uint32_t kStormGridHailWest = 2, kStormGridHailEast = 8, kStormGridHailNorth = 2,
                        kStormGridHailSouth = 7;
constexpr double kStormGridHailMm = 50;
bool storm_grid_hail(std::uint32_t i, std::uint32_t j) {
  return i >= kStormGridHailWest && i <= kStormGridHailEast && j >= kStormGridHailNorth &&
         j <= kStormGridHailSouth;
}

// The warning: a quadrilateral from the hail out over the storm line beyond the grid's west edge.
const std::vector<std::array<double, 2>> kStormGridWarning{
    {-103.9, 34.75}, {-102.6, 34.2}, {-102.65, 34.0}, {-103.95, 34.55}, {-103.9, 34.75}};

bool storm_grid_in_warning(double lon, double lat) {
  bool in = false;
  for (std::size_t i = 0, j = kStormGridWarning.size() - 2; i + 1 < kStormGridWarning.size(); j = i++) {
    const auto& a = kStormGridWarning[i];
    const auto& b = kStormGridWarning[j];
    if ((a[1] > lat) != (b[1] > lat) && lon < (b[0] - a[0]) * (lat - a[1]) / (b[1] - a[1]) + a[0]) in = !in;
  }
  return in;
}

constexpr const char* kStormGridNow = "2026-12-15T18:00:00Z";
constexpr const char* kStormGridKey = "CONUS/MESH_00.50/20261215/MRMS_MESH_00.50_20261215-175838.grib2.gz";

std::string storm_grid_alerts() {
  std::string ring;
  for (const auto& [lon, lat] : kStormGridWarning)
    ring += fmt::format("{}[{}, {}]", ring.empty() ? "" : ", ", lon, lat);
  return fmt::format(R"({{"type": "FeatureCollection", "features": [{{
  "id": "https://api.weather.gov/alerts/urn:oid:2.49.0.1.840.0.grid.001.1",
  "type": "Feature",
  "geometry": {{"type": "Polygon", "coordinates": [[{}]]}},
  "properties": {{
    "id": "urn:oid:2.49.0.1.840.0.grid.001.1",
    "areaDesc": "Hale, TX; Lamb, TX",
    "sent": "2026-12-15T11:50:00-06:00",
    "effective": "2026-12-15T11:50:00-06:00",
    "expires": "2026-12-15T12:45:00-06:00",
    "status": "Actual",
    "messageType": "Alert",
    "severity": "Extreme",
    "certainty": "Likely",
    "event": "Tornado Warning",
    "headline": "Tornado Warning issued December 15 at 11:50AM CST until December 15 at 12:45PM CST by NWS Lubbock TX",
    "description": "At 1150 AM CST, a severe thunderstorm capable of producing a tornado was located near Littlefield.",
    "instruction": "Take cover now.",
    "parameters": {{"tornadoDetection": ["RADAR INDICATED"], "VTEC": ["/O.NEW.KLUB.TO.W.0001.261215T1750Z-261215T1845Z/"]}}
  }}
}}]}})",
                     ring);
}

// The grid's file as the bucket holds it.
std::string storm_grid_file() {
  test_support::MosaicSpec spec;
  spec.ni = spec.nj = kStormGridPoints;
  spec.la1 = kStormGridNorth;
  spec.lo1 = kStormGridWest + 360;
  spec.step = kStormGridStep;
  spec.time =
      std::chrono::floor<std::chrono::seconds>(base::parse_rfc3339_strict("2026-12-15T17:58:38Z").value());
  std::vector<double> values(std::size_t{spec.ni} * spec.nj, 0.0);
  for (std::uint32_t j = 0; j < spec.nj; ++j)
    for (std::uint32_t i = 0; i < spec.ni; ++i)
      if (storm_grid_hail(i, j)) values[std::size_t{j} * spec.ni + i] = kStormGridHailMm;
  const auto gz = test_support::pack(test_support::Packing::gzip, test_support::mrms_mosaic(spec, values));
  return std::string(gz.begin(), gz.end());
}

// Pixels within 3 of (x, y) where the outline's red stands out: over the
// dark map, the scan and the hail's orange alike, red well above the rest.
std::size_t storm_grid_red_near(const gustline::RgbaImage& im, int x, int y) {
  std::size_t n = 0;
  for (int py = y - 3; py <= y + 3; ++py)
    for (int px = x - 3; px <= x + 3; ++px) {
      const std::uint8_t* p = grids_px(im, px, py);
      n += p[0] >= 200 && p[1] + 120 <= p[0] && p[2] + 120 <= p[0];
    }
  return n;
}

// The distance in pixels from (x, y) to the nearest edge of the warning.
double storm_grid_outline_distance(const gustline::Pane& view, int x, int y) {
  double best = 1e9;
  for (std::size_t i = 0; i + 1 < kStormGridWarning.size(); ++i) {
    const auto a = gustline::project_to_screen(view, {0, 0, kGridsW, kGridsH}, kStormGridWarning[i][0],
                                               kStormGridWarning[i][1]);
    const auto b = gustline::project_to_screen(view, {0, 0, kGridsW, kGridsH}, kStormGridWarning[i + 1][0],
                                               kStormGridWarning[i + 1][1]);
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    best = std::min(best, std::hypot(x - (a.x + t * dx), y - (a.y + t * dy)));
  }
  return best;
}

TEST(StormDayGridOnDisplay, TheHailGridStandsOverTheScanUnderItsWarningWithItsValidTime) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klbb, "level2/KLBB20160601_150025_V06");
  test_support::ObjectStoreServer radar{{"unidata-nexrad-level2"}};
  radar.put("unidata-nexrad-level2", "2026/12/15/KLBB/KLBB20261215_175842_V06", grids_file(klbb),
            *base::parse_rfc3339("2026-12-15T17:59:30Z"));
  test_support::ObjectStoreServer mrms{{"noaa-mrms-pds"}};
  const std::string file = storm_grid_file();
  mrms.put("noaa-mrms-pds", kStormGridKey, file, *base::parse_rfc3339("2026-12-15T17:59:00Z"));
  // The file's download waits for the gate: the line under the legend is
  // seen before the grid has come.
  const auto gate = std::make_shared<GridsGate>();
  mrms.server().route(
      "GET", std::string("/noaa-mrms-pds/") + kStormGridKey,
      [gate, file](const test_support::FixtureRequest&) {
        gate->wait();
        return test_support::FixtureResponse{200, {{"Content-Type", "application/octet-stream"}}, file};
      });
  const struct GateOpener {
    std::shared_ptr<GridsGate> gate;
    ~GateOpener() { gate->open(); }
  } opener{gate};
  test_support::FixtureServer alerts;
  test_support::serve_text(alerts, "/alerts/active", storm_grid_alerts());

  test_support::TempDir home;
  std::string why;
  const Child window = grids_window(home.path(), gustline::GridOverlayKind::Mesh,
                                    {grids_bucket(radar, "unidata-nexrad-level2"),
                                     grids_bucket(mrms, "noaa-mrms-pds"),
                                     {std::string(dezova::service::kNwsApi), alerts.base_url()}},
                                    "gustline://goto/KLBB,-102.4,33.9,8", why, kStormGridNow);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  const gustline::Pane view = grids_view("KLBB", -102.4, 33.9, 8);
  const auto at = [&](double lon, double lat) { return grids_at(view, lon, lat); };

  // The warning's edges, each at its quarter, middle and three quarters.
  const auto outline_edges = [&](const gustline::RgbaImage& im) {
    std::size_t edges = 0;
    for (std::size_t i = 0; i + 1 < kStormGridWarning.size(); ++i) {
      bool red = false;
      for (const double t : {0.25, 0.5, 0.75}) {
        const auto [x, y] =
            at(kStormGridWarning[i][0] + t * (kStormGridWarning[i + 1][0] - kStormGridWarning[i][0]),
               kStormGridWarning[i][1] + t * (kStormGridWarning[i + 1][1] - kStormGridWarning[i][1]));
        red = red || storm_grid_red_near(im, x, y) > 0;
      }
      edges += red;
    }
    return edges;
  };
  // Two places of the storm line where the grid has no hail: inside its
  // extent and beyond it; each shows the scan (its echo in the
  // reflectivity colours) before the grid is switched on.
  const std::vector<gustline::Rgba> scan_colours = table_colours("REF");
  const struct {
    const char* what;
    StormGridBox box;
  } clear[] = {
      {"inside the grid, no hail", {-103.1, 33.75, -102.1, 33.45}},
      {"north-west of the grid", {-104.2, 35.1, -103.4, 34.5}},
  };
  const auto scan_echo = [&](const gustline::RgbaImage& im, const StormGridBox& box) {
    const auto [x0, y0] = at(box.west, box.north);
    const auto [x1, y1] = at(box.east, box.south);
    return own_colours(im, scan_colours, {}, {x0, y0, x1, y1});
  };
  const auto before = grids_settled(home.path(), "storm-grid", [&](const gustline::RgbaImage& im) {
    return outline_edges(im) == kStormGridWarning.size() - 1 &&
           std::ranges::all_of(clear, [&](const auto& c) { return scan_echo(im, c.box) > 500; });
  });
  ASSERT_TRUE(before) << "the scan and the warning never showed\n" << slurp(window.err);
  for (const auto& c : clear) EXPECT_GT(scan_echo(*before, c.box), 500u) << c.what;

  // The box of the line under the legend (the hail legend above it, both
  // below the pill and its line naming the feed this window cannot reach).
  constexpr GridsRegion kLine{18, 158, 420, 178};
  const auto line_ink = [&](const gustline::RgbaImage& im) {
    return count_text_colour(im, {225, 225, 225}, {12, 14, 18}, 24, kLine[0], kLine[1], kLine[2], kLine[3]);
  };
  // The rightmost column of the line holding its text.
  const auto line_end = [&](const gustline::RgbaImage& im) {
    for (int x = kLine[2] - 1; x >= kLine[0]; --x)
      if (count_text_colour(im, {225, 225, 225}, {12, 14, 18}, 24, x, kLine[1], x + 1, kLine[3]) > 0)
        return x;
    return 0;
  };
  ASSERT_EQ(line_ink(*before), 0u) << "no line before the layer is on";

  ASSERT_TRUE(press_key(home.path(), "F6", 5, kGridsH - 5))
      << "xdotool is missing (scripts/setup installs it)";
  const auto loading = screenshot_when(home.path(), "storm-grid-loading.png",
                                       [&](const gustline::RgbaImage& im) { return line_ink(im) > 30; });
  ASSERT_TRUE(loading) << "no line under the legend while the grid loads";
  gate->open();

  // 50 mm on the ramp from 10 to 75 mm over the table's entries 2..255;
  // the warning's fill (its red at alpha 45) over the hail inside it.
  const gustline::Lut256 lut =
      gustline::build_field_lut(gustline::GridOverlayKind::Mesh, gustline::FieldGrid{{}, 1, 1, 0, 1, 1, 0})
          .lut;
  const auto hail_code = static_cast<std::size_t>(2 + (kStormGridHailMm - 10) / 65 * 253);
  const std::uint8_t red[3] = {255, 0, 0};
  const auto hail_shown = [&](const gustline::RgbaImage& im, double lon, double lat) {
    const auto [x, y] = at(lon, lat);
    for (std::size_t code = hail_code - 1; code <= hail_code + 1; ++code) {
      const std::uint8_t* hail = &lut[4 * code];
      if (storm_grid_in_warning(lon, lat) ? grids_blended(hail, grids_px(im, x, y), red, 45 / 255.0, 8)
                                          : grids_shows_entry(*before, im, x, y, lut, code))
        return true;
    }
    return false;
  };
  const auto point_lon = [](std::uint32_t i) { return kStormGridWest + i * kStormGridStep; };
  const auto point_lat = [](std::uint32_t j) { return kStormGridNorth - j * kStormGridStep; };
  const auto after = screenshot_when(home.path(), "storm-grid-after.png", [&](const gustline::RgbaImage& im) {
    return hail_shown(im, point_lon(kStormGridHailEast - 1), point_lat(kStormGridHailSouth - 1)) &&
           line_end(im) > line_end(*loading) + 20;
  });
  ASSERT_TRUE(after) << slurp(window.err);

  // The hail points inside the block (the edge rows and columns left out,
  // whichever side of its point a cell lies), where no edge of the warning
  // passes: in the hail colour over what the scan had there, under the
  // warning's fill inside it.
  std::size_t hail_cells = 0, hail_right = 0, under_warning = 0;
  for (std::uint32_t i = kStormGridHailWest + 1; i < kStormGridHailEast; ++i)
    for (std::uint32_t j = kStormGridHailNorth + 1; j < kStormGridHailSouth; ++j) {
      const auto [x, y] = at(point_lon(i), point_lat(j));
      if (storm_grid_outline_distance(view, x, y) < 5) continue;
      ++hail_cells;
      under_warning += storm_grid_in_warning(point_lon(i), point_lat(j));
      const bool shown = hail_shown(*after, point_lon(i), point_lat(j));
      hail_right += shown;
      EXPECT_TRUE(shown) << "the hail point " << point_lon(i) << ", " << point_lat(j) << " at " << x << ", "
                         << y;
    }
  ASSERT_GT(hail_cells, 12u);
  ASSERT_GT(under_warning, 2u);
  EXPECT_EQ(hail_right, hail_cells) << "hail cells in the 50 mm colour";

  // The warning's outline over the grid and beyond it.
  EXPECT_EQ(outline_edges(*after), kStormGridWarning.size() - 1) << "the outline is drawn over the grid";
  {
    const auto [x, y] = at(-102.625, 34.1);
    ASSERT_TRUE(storm_grid_hail(6, 5));
    EXPECT_GT(storm_grid_red_near(*after, x, y), 0u) << "the outline where it crosses the hail";
  }

  // Where the grid has no hail and beyond its edge, the scan is as it was.
  for (const auto& c : clear) {
    SCOPED_TRACE(c.what);
    const auto [x0, y0] = at(c.box.west, c.box.north);
    const auto [x1, y1] = at(c.box.east, c.box.south);
    EXPECT_EQ(grids_changed(*before, *after, x0, y0, x1, y1), 0u) << "the scan is as it was";
  }

  // The line names the grid's valid time, in the legend's light grey, not
  // the amber of a stale one.
  EXPECT_GT(line_end(*after), line_end(*loading) + 20) << "a time longer than \"loading…\"";
  EXPECT_EQ(count_text_colour(*after, {255, 170, 60}, {12, 14, 18}, 24, kLine[0], kLine[1], kLine[2],
                              kLine[3] + 14),
            0u)
      << "a current grid is not stale";

  // (The strip of the basemap's failure above the time bar is left out: its
  // text names how long the last try took.)
  EXPECT_EQ(grids_switch_off(home.path(), "storm-grid", *before, {20, 90, kGridsW - 90, kGridsH - 130}), 0u)
      << "switched off, the scan and the warning as they were";
  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
}

}  // namespace
