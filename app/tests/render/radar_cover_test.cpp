// The sweep drawn over its cover (quads over the cells that can show a colour)
// against the same sweep drawn as one quad over its whole range: the same
// pixels, byte for byte, and drawn the cheaper way, fewer fragments where
// the view shows much of the range.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "app/render/colormap.hpp"
#include "app/render/mercator.hpp"
#include "app/render/radar_cover.hpp"
#include "app/render/radar_lut.hpp"
#include "app/tests/render/gl_fixture.hpp"
#include "base/numeric.hpp"
#include "radar-archive/volume/decode.hpp"
#include "test-support/data.hpp"

namespace gustline {
namespace {

// Fragments the shaders ran for while `paint` drew; nothing where the GL
// cannot count them.
template <class Paint>
std::optional<std::uint64_t> fragments_of(Paint&& paint) {
  if (!epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query")) {
    paint();
    return std::nullopt;
  }
  GLuint query = 0;
  glGenQueries(1, &query);
  glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, query);
  paint();
  glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
  GLuint64 n = 0;
  glGetQueryObjectui64v(query, GL_QUERY_RESULT, &n);
  glDeleteQueries(1, &query);
  return n;
}

struct Drawn {
  std::vector<std::uint8_t> pixels;
  std::optional<std::uint64_t> fragments;
};

Drawn draw(test::Offscreen& off, const MapFrame& f, MapRenderer::RadarQuads quads) {
  off.renderer().radar_quads = quads;
  off.prepare(f);
  Drawn d;
  d.fragments = fragments_of([&] { d.pixels = off.paint(f.view_id); });
  return d;
}

Camera camera_at(double lon, double lat, double zoom, std::uint32_t edge) {
  const double scale = 2 * 256 * std::exp2(zoom) / edge;
  return {static_cast<float>(mercator_x(lon)), static_cast<float>(mercator_y(lat)), static_cast<float>(scale),
          static_cast<float>(-scale)};
}

const radar_archive::RadarScan* klot_scan() {
  static const auto scan = [] {
    std::optional<radar_archive::RadarScan> out;
    const auto path = test_support::shared_data("level2/KLOT20220317_000842_V06");
    if (!path) return out;
    std::ifstream in(*path, std::ios::binary);
    const radar_archive::Bytes bytes{std::istreambuf_iterator<char>(in), {}};
    if (auto scan = radar_archive::decode_archive_volume(bytes)) out = std::move(*scan);
    return out;
  }();
  return scan ? &*scan : nullptr;
}

struct CoverCase {
  const char* name;
  dezova::Moment moment;
  std::size_t tilt;
  bool smoothing;
  std::optional<StormMotion> motion;
  std::optional<float> threshold;
  bool class_grid;
  double zoom;
  double east_km, north_km;  // the view's centre from the site
  // The most fragments the cover may cost, as a share of the whole quad's.
  double most_share;
};

// Zoom 6 shows the whole range, 9 the storms near the site, 11 one edge of
// them; velocity brings range-folded gates, storm-relative motion moves
// every code with data, the smoothed read colours next to such codes, the
// class grid picks a tint row per place.
const CoverCase kCases[] = {
    {"ReflectivityWholeRange", dezova::Moment::Reflectivity, 0, false, {}, {}, false, 6, 0, 0, 0.2},
    {"ReflectivityNearTheSite", dezova::Moment::Reflectivity, 0, false, {}, {}, false, 9, 0, 0, 0.85},
    {"ReflectivityAboveAThreshold", dezova::Moment::Reflectivity, 0, false, {}, 25.0f, false, 8, 0, 0, 0.1},
    {"ReflectivitySmoothedNearTheSite", dezova::Moment::Reflectivity, 0, true, {}, {}, false, 9, 0, 0, 1},
    {"ReflectivitySmoothedCloseUp", dezova::Moment::Reflectivity, 0, true, {}, {}, false, 11, 30, -20, 1},
    {"ReflectivitySmoothedWholeRange", dezova::Moment::Reflectivity, 0, true, {}, 10.0f, false, 7, 0, 0, 0.6},
    {"ReflectivityTintedByClass", dezova::Moment::Reflectivity, 0, false, {}, {}, true, 8, 0, 0, 0.4},
    {"Velocity", dezova::Moment::Velocity, 1, false, {}, {}, false, 7, 0, 0, 0.2},
    {"VelocityStormRelative", dezova::Moment::Velocity, 1, false, StormMotion{12, -7}, {}, false, 8, 0, 0, 0.35},
    {"VelocityStormRelativeSmoothed", dezova::Moment::Velocity, 1, true, StormMotion{-9, 4}, {}, false, 10, -15, 10, 1},
};

class RadarCoverOnKlot : public ::testing::TestWithParam<CoverCase> {};

TEST_P(RadarCoverOnKlot, DrawsWhatTheWholeRangeDrewForFewerFragments) {
  const CoverCase& c = GetParam();
  GUSTLINE_REQUIRE_DATA(path, "level2/KLOT20220317_000842_V06");
  const auto* scan = klot_scan();
  ASSERT_NE(scan, nullptr) << "the KLOT volume did not decode";
  const auto image = dezova::build_sweep_image(*scan, c.moment, c.tilt, nullptr);
  ASSERT_TRUE(image) << image.error();

  // A class grid of rain, snow and mixed cells over the site.
  PrecipFlagGrid grid;
  grid.classes = {0, 1, 2, 2, 0, 1, 1, 2, 0};
  grid.width = grid.height = 3;
  grid.west = image->radar_lon - 1.5f, grid.east = image->radar_lon + 1.5f;
  grid.north = image->radar_lat + 1.2f, grid.south = image->radar_lat - 1.2f;

  const auto& table = builtin_color_tables()[c.moment == dezova::Moment::Velocity ? 1 : 0].table;
  MapFrame f;
  f.radar = build_radar_uniform_and_lut(*image, table, c.threshold, c.smoothing, c.motion,
                                        c.class_grid ? &grid : nullptr);
  f.draw_radar = true;
  constexpr std::uint32_t kEdge = 600;
  const double lat = image->radar_lat + c.north_km / 111.2;
  const double lon = image->radar_lon + c.east_km / (111.2 * std::cos(image->radar_lat * base::kRadPerDeg));
  f.camera = camera_at(lon, lat, c.zoom, kEdge);

  GUSTLINE_OFFSCREEN(off, kEdge);
  using Quads = MapRenderer::RadarQuads;
  const Drawn whole = draw(off, f, Quads::whole);
  const Drawn cover = draw(off, f, Quads::cover);
  const Drawn cheaper = draw(off, f, Quads::cheaper);
  ASSERT_EQ(whole.pixels.size(), cover.pixels.size());
  EXPECT_EQ(cheaper.pixels, whole.pixels);

  std::size_t drawn = 0, differ = 0;
  std::string first;
  for (std::uint32_t y = 0; y < kEdge; ++y)
    for (std::uint32_t x = 0; x < kEdge; ++x) {
      const auto w = off.at(whole.pixels, x, y), v = off.at(cover.pixels, x, y);
      if (w != test::kBackground) ++drawn;
      if (w == v) continue;
      if (differ++ == 0) first = fmt::format("({}, {}): whole {} {} {} {}, cover {} {} {} {}", x, y, w[0], w[1], w[2],
                                             w[3], v[0], v[1], v[2], v[3]);
    }
  EXPECT_EQ(differ, 0u) << differ << " pixels differ, the first at " << first;
  // Not an empty view passing for an equal one.
  EXPECT_GT(drawn, 40u) << "only " << drawn << " pixels show the sweep";

  if (!whole.fragments || !cheaper.fragments) GTEST_SKIP() << "this GL cannot count fragments";
  // Where the cover fills most of the view, the whole quad is drawn for it.
  EXPECT_LE(*cheaper.fragments, *whole.fragments * c.most_share)
      << "drawn with " << *cheaper.fragments << " fragments, the whole range with " << *whole.fragments;
  EXPECT_GE(*cheaper.fragments, drawn);
}

INSTANTIATE_TEST_SUITE_P(Looks, RadarCoverOnKlot, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The cover's quads on a small synthetic sweep (360 rows of 1 degree, 200
// gates of 1 km: cells of 4 rows by 16 gates): a coloured gate lights its
// cell, a code the table leaves transparent none, the smoothed read lights
// the cells round a code with data too; lit cells side by side in a ring
// are joined, the wider near the site.
TEST(RadarCover, QuadsOverTheCellsOfCodesThatCanShowAColour) {
  RadarUpload up;
  up.rows = 360;
  up.gates = 200;
  up.codes.assign(std::size_t{up.rows} * up.gates, 0);
  up.lut.fill(0);
  for (int code = 30; code < 256; ++code) up.lut[4 * code + 3] = 255;  // below 30 transparent
  Radar& r = up.radar;
  r.radar_lat = 35, r.radar_lon = -97;
  r.first_gate_km = 2, r.gate_interval_km = 1;
  r.az_bins = 360, r.gate_count = 200;
  up.quad = radar_map_quad(2, 1, 200, 35, -97);
  using Cell = std::array<float, 4>;
  auto cells = [&] {
    std::vector<Cell> out;
    const auto v = radar_cover(up);
    for (std::size_t i = 0; i < v.size(); i += 6) out.push_back({v[i].cell[0], v[i].cell[1], v[i].cell[2], v[i].cell[3]});
    return out;
  };
  auto code = [&](int row, int gate) -> std::uint8_t& { return up.codes[std::size_t(row) * up.gates + gate]; };

  EXPECT_EQ(cells(), std::vector<Cell>{});
  code(100, 50) = 20;  // data, but transparent
  EXPECT_EQ(cells(), std::vector<Cell>{});
  code(100, 50) = 40;
  EXPECT_EQ(cells(), (std::vector<Cell>{{100, 104, 48, 64}}));
  // The tint rows count only where a class grid picks them.
  code(100, 50) = 20;
  up.lut[1024 + 4 * 20 + 3] = 255;
  EXPECT_EQ(cells(), std::vector<Cell>{});
  r.tint = 1;
  EXPECT_EQ(cells(), (std::vector<Cell>{{100, 104, 48, 64}}));
  r.tint = 0;
  code(100, 50) = 0;

  // Five lit cells side by side 190 km out: a 2 km bulge allows 16 degrees
  // of chord there, so four cells and one; 40 km out, one quad.
  for (int row = 200; row < 220; row += 4) code(row, 190) = 60, code(row, 40) = 60;
  EXPECT_EQ(cells(), (std::vector<Cell>{{200, 220, 32, 48}, {200, 216, 176, 192}, {216, 220, 176, 192}}));
  for (int row = 200; row < 220; row += 4) code(row, 190) = 0, code(row, 40) = 0;

  // Smoothed, a transparent code with data colours by its blend, and a gate
  // at a cell's corner lights the three cells beyond it.
  r.smoothing = 1;
  code(103, 63) = 20;
  EXPECT_EQ(cells(), (std::vector<Cell>{{100, 108, 48, 64}, {100, 108, 64, 80}}));
  // Range-folded gates take part in no blend.
  code(103, 63) = 1;
  EXPECT_EQ(cells(), std::vector<Cell>{});
  // Across north: row 0 lights the cells of the last rows, in a quad of their own.
  code(0, 100) = 50;
  EXPECT_EQ(cells(), (std::vector<Cell>{{0, 4, 96, 112}, {356, 360, 96, 112}}));
}

}  // namespace
}  // namespace gustline
