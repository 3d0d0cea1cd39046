// Layers over the real KLOT volume and two warnings in the real window under
// Xvfb (see scan_window.hpp): the precipitation-type tint colours the echo
// where the MRMS surface type says snow or mix and leaves it as it was where
// it says rain, and a field's legend stands clear of the pill, which names
// the feeds this offline window cannot reach on a line of its own.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <array>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "app/render/colormap.hpp"
#include "app/render/field_ramps.hpp"
#include "app/render/radar_lut.hpp"
#include "app/tests/window/grid_window_steps.hpp"
#include "app/tests/window/klot_echo.hpp"
#include "app/tests/window/scan_window.hpp"
#include "app/tests/window_support.hpp"
#include "base/rfc3339.hpp"
#include "dezova/radar/moment.hpp"
#include "test-support/compress.hpp"
#include "test-support/data.hpp"
#include "test-support/model_fixtures.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(ScanLayersXvfb, RunsTheWindowCases) {
  run_suite_under_xvfb("ScanLayersOnDisplay");
}

// The surface type every 0.05 degree over the view, centred on the radar:
// snow (3) west of kScanLayersSnowEast; east of it mix (6, ice pellets)
// north of kScanLayersMixSouth and rain (1) south of it.
constexpr double kScanLayersStep = 0.05, kScanLayersWest = kScanLon - 1.5, kScanLayersNorth = kScanLat + 0.9;
constexpr std::uint32_t kScanLayersNi = 61, kScanLayersNj = 37;
constexpr double kScanLayersSnowEast = -88.1, kScanLayersMixSouth = 41.6;
constexpr const char* kScanLayersKey =
    "CONUS/PrecipFlag_00.00/20261215/MRMS_PrecipFlag_00.00_20261215-175840.grib2.gz";

std::string scan_layers_flag_file() {
  test_support::MosaicSpec spec;
  spec.ni = kScanLayersNi;
  spec.nj = kScanLayersNj;
  spec.la1 = kScanLayersNorth;
  spec.lo1 = kScanLayersWest + 360;
  spec.step = kScanLayersStep;
  spec.decimals = 0;
  spec.time =
      std::chrono::floor<std::chrono::seconds>(base::parse_rfc3339_strict("2026-12-15T17:58:40Z").value());
  std::vector<double> values(std::size_t{spec.ni} * spec.nj);
  for (std::uint32_t j = 0; j < spec.nj; ++j)
    for (std::uint32_t i = 0; i < spec.ni; ++i) {
      const double lon = kScanLayersWest + i * kScanLayersStep, lat = kScanLayersNorth - j * kScanLayersStep;
      values[std::size_t{j} * spec.ni + i] = lon < kScanLayersSnowEast ? 3 : lat > kScanLayersMixSouth ? 6 : 1;
    }
  const auto gz = test_support::pack(test_support::Packing::gzip, test_support::mrms_mosaic(spec, values));
  return std::string(gz.begin(), gz.end());
}

// The colours of one row of the radar layer's table over `ground`, as the
// framebuffer blends them: what the echo of each code looks like.
std::vector<gustline::Rgba> scan_layers_row_on(const gustline::Lut256& row, const std::uint8_t* ground) {
  std::vector<gustline::Rgba> out;
  for (std::size_t code = 2; code < 256; ++code) {
    const std::uint8_t* e = &row[4 * code];
    if (e[3] == 0) continue;
    const auto c = grids_blend(ground, e, e[3] / 255.0);
    out.push_back({c[0], c[1], c[2], 255});
  }
  return out;
}

// The map's own colour where nothing is drawn: the commonest of a sparse
// grid of the shot's pixels.
std::array<std::uint8_t, 3> scan_layers_ground(const gustline::RgbaImage& im) {
  std::map<std::array<std::uint8_t, 3>, int> seen;
  for (int y = 100; y < kScanH - 120; y += 7)
    for (int x = 20; x < kScanW - 100; x += 7) {
      const std::uint8_t* p = scan_px(im, x, y);
      ++seen[{p[0], p[1], p[2]}];
    }
  return std::ranges::max_element(seen, {}, [](const auto& kv) { return kv.second; })->first;
}

std::vector<gustline::Rgba> scan_layers_joined(std::vector<gustline::Rgba> a, const std::vector<gustline::Rgba>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The tint over the scan at zoom 9, where the volume's echoes spread round
// the radar: the surface type's file waits behind a gate, so the screen is
// seen untinted first. Once it comes, the echo west of the snow line is in
// the snow row's blues, north-east of the radar (mix) in the mix row's
// pinks, and south-east (rain) exactly as it was; the warnings stay on top.
TEST(ScanLayersOnDisplay, ThePrecipitationTypeTintColoursTheScanWhereTheGridSaysSnowOrMix) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  test_support::ObjectStoreServer mrms{{"noaa-mrms-pds"}};
  const std::string file = scan_layers_flag_file();
  mrms.put("noaa-mrms-pds", kScanLayersKey, file, *base::parse_rfc3339("2026-12-15T17:59:00Z"));
  const auto gate = std::make_shared<GridsGate>();
  mrms.server().route("GET", std::string("/noaa-mrms-pds/") + kScanLayersKey,
                      [gate, file](const test_support::FixtureRequest&) {
                        gate->wait();
                        return test_support::FixtureResponse{
                            200, {{"Content-Type", "application/octet-stream"}}, file};
                      });
  const struct GateOpener {
    std::shared_ptr<GridsGate> gate;
    ~GateOpener() { gate->open(); }
  } opener{gate};
  gustline::Settings settings = gustline::default_settings();
  settings.precip_tint = true;
  ScanWindow w(klot, settings, {}, {grids_bucket(mrms, "noaa-mrms-pds")}, {kScanLon, kScanLat, 9});
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  const gustline::Pane view = w.pane();
  const auto at = [&](double lon, double lat) { return grids_at(view, lon, lat); };
  // Boxes of each kind, a grid step clear of the lines, over the radar's
  // echoes and left of the toasts' column.
  const double m = kScanLayersStep;
  const int snow_x1 = at(kScanLayersSnowEast - m, kScanLat)[0], east_x0 = at(kScanLayersSnowEast + m, kScanLat)[0];
  const int mix_y1 = at(kScanLon, kScanLayersMixSouth + m)[1], rain_y0 = at(kScanLon, kScanLayersMixSouth - m)[1];
  const std::array<int, 4> snow{330, 120, snow_x1, 640}, mix{east_x0, 120, 850, mix_y1},
      rain{east_x0, rain_y0, 850, 640};
  for (const auto& box : {snow, mix, rain}) ASSERT_TRUE(box[0] < box[2] && box[1] < box[3]);

  const auto before = w.settled("tint-before.png", {330, 120, 850, 640});
  ASSERT_TRUE(before) << "the scan and the warnings never settled on screen\n" << slurp(w.window.err);
  const auto ground = scan_layers_ground(*before);
  const gustline::ColorTable& table = [] -> const gustline::ColorTable& {
    static const auto tables = gustline::builtin_color_tables();
    for (const auto& t : tables)
      if (t.name == "REF") return t.table;
    return tables.front().table;
  }();
  const auto [lo, hi] = dezova::value_range(dezova::Moment::Reflectivity);
  const gustline::Lut256 row = gustline::radar_lut_row(table, lo, hi, std::nullopt);
  const auto [snow_row, mix_row] = gustline::precip_tint_rows(row);
  const auto plain_on = scan_layers_row_on(row, ground.data()), snow_on = scan_layers_row_on(snow_row, ground.data()),
             mix_on = scan_layers_row_on(mix_row, ground.data());
  const auto echo = [&](const gustline::RgbaImage& im, const std::vector<gustline::Rgba>& mine,
                        const std::vector<gustline::Rgba>& other, const std::array<int, 4>& box) {
    return own_colours(im, mine, other, box);
  };
  const std::size_t snow_echo = echo(*before, plain_on, scan_layers_joined(snow_on, mix_on), snow);
  const std::size_t mix_echo = echo(*before, plain_on, scan_layers_joined(snow_on, mix_on), mix);
  ASSERT_GT(snow_echo, 100u) << "the scan has echoes where the grid will say snow";
  ASSERT_GT(mix_echo, 30u) << "the scan has echoes where the grid will say mix";
  ASSERT_EQ(echo(*before, snow_on, scan_layers_joined(plain_on, mix_on), snow), 0u) << "snow's blues before the grid";

  gate->open();
  std::size_t snow_after = 0, mix_after = 0;
  const auto after = screenshot_when(
      w.dir(), "tint-after.png",
      [&](const gustline::RgbaImage& im) {
        snow_after = echo(im, snow_on, scan_layers_joined(plain_on, mix_on), snow);
        mix_after = echo(im, mix_on, scan_layers_joined(plain_on, snow_on), mix);
        return snow_after > snow_echo / 2 && mix_after > mix_echo / 2;
      },
      90s);
  ASSERT_TRUE(after);
  EXPECT_GT(snow_after, snow_echo / 2) << "the echo where the grid says snow is not in the snow tint's colours";
  EXPECT_GT(mix_after, mix_echo / 2) << "the echo where the grid says mix is not in the mix tint's colours";
  EXPECT_LT(echo(*after, plain_on, scan_layers_joined(snow_on, mix_on), snow), snow_echo / 4)
      << "the echo where the grid says snow is still in the plain table's colours";
  EXPECT_EQ(scan_changed(*before, *after, rain[0], rain[1], rain[2], rain[3]), 0u)
      << "the echo where the grid says rain changed";
  EXPECT_TRUE(w.scan_and_warnings(*after) || scan_tornado_outlined(*after, view)) << "the warnings left the screen";

  EXPECT_TRUE(ends_on_sigterm(w.window));
}

// The hail size grid's legend switched on over the scan while the pill
// names the feeds this window cannot reach on a line of its own (amber, at
// the pill's second row): the legend's whole colour bar is seen.
TEST(ScanLayersOnDisplay, AFieldsLegendStandsClearOfThePillsNoticeLine) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  gustline::Settings settings = gustline::default_settings();
  gustline::Binding hail;
  hail.shortcut.logical_key = gustline::LogicalKey::F6;
  hail.action = gustline::binding_action::Palette{gustline::palette_action::ToggleField{gustline::GridOverlayKind::Mesh}};
  settings.keybinds = {hail};
  ScanWindow w(klot, settings);
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  // The pill's notice line: amber (235, 170, 40) text under its first row.
  const auto notice = [](const gustline::RgbaImage& im) {
    return count_text_colour(im, {235, 170, 40}, {22, 24, 28}, 40, 14, 42, 306, 100) > 40;
  };
  const auto bare = w.settled("legend-bare.png", {20, 300, 300, 700});
  ASSERT_TRUE(bare) << "the scan and the warnings never settled on screen\n" << slurp(w.window.err);
  ASSERT_TRUE(screenshot_when(w.dir(), "legend-notice.png", notice, 60s)) << "the pill names no feed";

  // The legend's bar: 220 by 16 points running through the ramp's stops.
  const auto& ramp = std::get<gustline::ContinuousRamp>(gustline::field_ramp(gustline::GridOverlayKind::Mesh)->shape);
  std::vector<gustline::Rgba> bar;
  for (int i = 0; i <= 200; ++i) {
    const float t = i / 200.0f;
    std::size_t k = 0;
    while (k + 2 < ramp.stops.size() && ramp.stops[k + 1].position < t) ++k;
    const auto& a = ramp.stops[k];
    const auto& b = ramp.stops[k + 1];
    const float f = std::clamp((t - a.position) / std::max(b.position - a.position, 1e-6f), 0.0f, 1.0f);
    gustline::Rgba c{};
    for (int ch = 0; ch < 3; ++ch) c[ch] = static_cast<std::uint8_t>(std::lround(a.rgb[ch] + f * (b.rgb[ch] - a.rgb[ch])));
    c[3] = 255;
    bar.push_back(c);
  }
  const std::array<int, 4> corner{0, 40, 330, 420};
  ASSERT_LT(own_colours(*bare, bar, {}, corner), 220u * 16 / 10) << "the bar's colours before the legend";
  ASSERT_TRUE(press_key(w.dir(), "F6", 5, kScanH - 5)) << "xdotool is missing (scripts/setup installs it)";
  std::size_t seen = 0;
  const auto shown = screenshot_when(w.dir(), "legend.png", [&](const gustline::RgbaImage& im) {
    seen = own_colours(im, bar, {}, corner);
    return seen >= 220u * 16 / 2 && notice(im);
  });
  ASSERT_TRUE(shown);
  EXPECT_TRUE(notice(*shown)) << "the pill's notice line went";
  EXPECT_GE(seen, 220u * 16 / 2) << "the legend's colour bar is hidden in part (" << seen << " of its "
                                     << 220 * 16 << " pixels seen)";

  EXPECT_TRUE(ends_on_sigterm(w.window));
}

// The storm detectors on over the scan, on a light basemap (raster tiles of
// a pale grey from a loopback host): each detector that finds nothing says
// why on a line of the notes at the lower left, and each line reads as
// light words on a dark box, not grey on the light map, its box clear of
// the map's attribution and of the time bar, inside the window.
TEST(ScanLayersOnDisplay, TheDetectorsNotesReadOnADarkBoxClearOfTheAttributionAndTheTimeBar) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  constexpr std::uint8_t kPale = 232;
  const std::string tile = striped_tile_png(kPale, kPale, kPale);
  test_support::FixtureServer tiles;
  tiles.route_prefix("GET", "/", [&](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {{"Content-Type", "image/png"}}, tile};
  });
  test_support::TempDir texts;
  const auto drawn = texts.path() / "drawn.txt";
  KlotWarningsWindow w(klot);
  gustline::Settings settings = KlotWarningsWindow::settings();
  settings.overlays_on = {"Alerts", "Tds", "Couplets", "Tbss"};
  ASSERT_TRUE(w.save(settings));
  add_rewrite(w.env, "https://tile.openstreetmap.org", tiles.base_url());
  w.env["GUSTLINE_TEST_UI_TEXT"] = drawn.string();
  std::string why;
  ASSERT_TRUE(w.open(why, {std::string(kKlotViewLink) + ",bm:osm"})) << why;
  const Reaper reaper{w.window.pid};

  // The notes' lines, the attribution and the time bar as the window drew them.
  std::vector<DrawnItem> notes;
  std::optional<DrawnItem> credit, bar;
  const auto read = [&] {
    notes.clear();
    credit = bar = std::nullopt;
    for (DrawnItem& item : drawn_items(drawn)) {
      if (item.window == "map" && (item.label.starts_with("TBSS: ") || item.label.starts_with("TDS: ") ||
                                   item.label.starts_with("Rotation: ")))
        notes.push_back(item);
      else if (item.window == "map" && item.label.find("OpenStreetMap") != std::string::npos)
        credit = item;
      else if (item.window == "timeline scrubber" && item.label == item.window)
        bar = item;
    }
    // The time bar's first frame is laid out unseen at the top left.
    return notes.size() == 3 && credit && bar && bar->min_y > kScreenH / 2;
  };
  ASSERT_TRUE(test_support::wait_until(read, 180s))
      << notes.size() << " of the three detectors' notes, " << (credit ? "" : "no ") << "attribution and "
      << (bar ? "" : "no ") << "time bar drawn\n"
      << slurp(drawn) << slurp(w.window.err);
  const DrawnItem screen{"", "", 0, 0, static_cast<float>(kScreenW), static_cast<float>(kScreenH)};
  for (const DrawnItem& line : notes) {
    SCOPED_TRACE(line.label);
    EXPECT_TRUE(line.min_x >= 0 && line.min_y >= 0 && line.max_x <= screen.max_x && line.max_y <= screen.max_y)
        << "off the window";
    EXPECT_FALSE(line.meets(*credit)) << "over the attribution";
    EXPECT_FALSE(line.meets(*bar)) << "cut by the time bar";
    EXPECT_GT(line.min_y, screen.max_y / 2) << "out of the lower corner";
  }

  // On the screen each line's ground is the box's dark fill, and its words
  // are light on it, where the map around stays pale.
  const auto box_of = [](const DrawnItem& line) {
    return std::array<int, 4>{static_cast<int>(line.min_x), static_cast<int>(line.min_y),
                              static_cast<int>(line.max_x), static_cast<int>(line.max_y)};
  };
  const auto dark_share = [](const gustline::RgbaImage& im, const std::array<int, 4>& b) {
    std::size_t dark = 0, all = 0;
    for (int y = std::max(b[1], 0); y < std::min<int>(b[3], im.height); ++y)
      for (int x = std::max(b[0], 0); x < std::min<int>(b[2], im.width); ++x, ++all) {
        const auto* p = &im.pixels[(static_cast<std::size_t>(y) * im.width + static_cast<std::size_t>(x)) * 4];
        dark += std::max({p[0], p[1], p[2]}) < 90;
      }
    return all ? static_cast<double>(dark) / static_cast<double>(all) : 0.0;
  };
  // The box's fill, (12, 13, 16) at 215 of 255 over the pale tile.
  const std::uint8_t ground = static_cast<std::uint8_t>(12 + kPale * 40 / 255);
  const auto readable = [&](const gustline::RgbaImage& im) {
    return std::ranges::all_of(notes, [&](const DrawnItem& line) {
      const auto b = box_of(line);
      return dark_share(im, b) > 0.5 &&
             count_text_colour(im, {236, 238, 242}, {ground, ground, static_cast<std::uint8_t>(ground + 3)}, 40, b[0],
                               b[1], b[2], b[3]) > 40;
    });
  };
  const auto shot = screenshot_when(w.dir(), "notes.png", readable, 60s);
  ASSERT_TRUE(shot);
  // The pale map itself: the tiles are on screen above the notes.
  EXPECT_GT(count_colour(*shot, kPale, kPale, kPale, 6, 0, 80, 300, 300), 20000u) << "no pale basemap";
  for (const DrawnItem& line : notes) {
    const auto b = box_of(line);
    EXPECT_GT(dark_share(*shot, b), 0.5) << line.label << ": no dark box behind the words";
    EXPECT_GT(count_text_colour(*shot, {236, 238, 242}, {ground, ground, static_cast<std::uint8_t>(ground + 3)}, 40,
                                b[0], b[1], b[2], b[3]),
              40u)
        << line.label << ": no light words on the box";
  }
  ASSERT_EQ(::kill(w.window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(w.window, 60s), 0) << slurp(w.window.err);
}

}  // namespace
