// The pane camera, the view bounds and tile zoom ranges, and the count of
// tiles over a box.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/pane/camera.hpp"
#include "app/pane/view_bounds.hpp"
#include "app/render/mercator.hpp"
#include "app/tests/pane/pane_at.hpp"

namespace gustline {
namespace {

// Exercises a camera held as a centre in the unit Mercator square plus a zoom, where the world is
// 256 * 2^zoom points wide. Projection to the screen and back must agree, and panning, zooming and
// the range check must keep the centre and zoom within limits even for NaN or infinite input. The
// later tests take the box seen by such a camera, the tile zooms a basemap needs and the number of
// tiles over a box.
constexpr double kCameraNaN = std::numeric_limits<double>::quiet_NaN();
const PaneRect kCameraRect{100, 50, 900, 650};  // 800 x 600, centre (500, 350)

TEST(PaneCamera, ProjectionRoundTripsAndCentres) {
  const Pane p = pane_at(-88.0847, 41.6044, 7.25);
  const ScreenPoint c = project_to_screen(p, kCameraRect, -88.0847, 41.6044);
  EXPECT_NEAR(c.x, 500, 1e-3);
  EXPECT_NEAR(c.y, 350, 1e-3);
  // One degree of longitude east at zoom 7.25 is 256 * 2^7.25 / 360 points.
  const ScreenPoint e = project_to_screen(p, kCameraRect, -87.0847, 41.6044);
  EXPECT_NEAR(e.x - c.x, 256 * std::exp2(7.25) / 360, 1e-3);
  for (const auto& [x, y] : {std::pair{120.0f, 60.0f}, {880.0f, 640.0f}, {500.0f, 350.0f}}) {
    const LonLatPoint ll = screen_to_lonlat(p, kCameraRect, x, y);
    const ScreenPoint back = project_to_screen(p, kCameraRect, ll.lon, ll.lat);
    EXPECT_NEAR(back.x, x, 1e-3);
    EXPECT_NEAR(back.y, y, 1e-3);
  }
  // Latitudes beyond the Mercator square land on its edge.
  Pane world = pane_at(0, 0, 2);
  EXPECT_FLOAT_EQ(project_to_screen(world, kCameraRect, 0, 89.9).y,
                  project_to_screen(world, kCameraRect, 0, 85.05112878).y);
}

TEST(PaneCamera, PanWrapsEastWestAndStopsAtThePoles) {
  Pane p = pane_at(-179.99, 0, 4);
  const double s = world_points(4);
  pan_view(p, 10, 0);  // the map follows the pointer east: the view moves west
  EXPECT_GT(p.center_x, 0.99);
  // Ten points of a 4096-point world are 0.00244 of its width, more than the 0.00003 between the
  // start and the west edge, so the centre wraps to about 0.9976.
  EXPECT_NEAR(p.center_x, 1.0 - (10 / s - mercator_x(-179.99)), 1e-12);
  p.center_y = 0.001;
  // North to south the centre is clamped instead of wrapped, so a huge drag ends exactly on the
  // edge.
  pan_view(p, 0, 1e6);
  EXPECT_EQ(p.center_y, 0.0);
  pan_view(p, 0, -1e9);
  EXPECT_EQ(p.center_y, 1.0);
  const Pane before = p;
  // One non-finite delta cancels the whole pan: the 3 points down would otherwise move the centre
  // off 1.0.
  pan_view(p, kCameraNaN, 3);
  pan_view(p, std::numeric_limits<double>::infinity(), 0);
  EXPECT_EQ(p.center_x, before.center_x);
  EXPECT_EQ(p.center_y, before.center_y);
}

TEST(PaneCamera, ZoomKeepsThePointUnderTheAnchorAndHoldsTheRange) {
  Pane p = pane_at(-97.2778, 35.3331, 8);
  const ScreenPoint anchor{700, 200};
  // Read before the zoom changes, since this is the place that must still be under the anchor
  // afterwards.
  const LonLatPoint under = screen_to_lonlat(p, kCameraRect, anchor.x, anchor.y);
  // A wheel step of 120 points: 0.6 of a level.
  zoom_view_about(p, kCameraRect, p.zoom + 0.005 * 120, anchor.x, anchor.y);
  EXPECT_DOUBLE_EQ(p.zoom, 8.6);
  const ScreenPoint still = project_to_screen(p, kCameraRect, under.lon, under.lat);
  EXPECT_NEAR(still.x, anchor.x, 1e-3);
  EXPECT_NEAR(still.y, anchor.y, 1e-3);

  for (const double edge : {2.0, 20.0}) {
    Pane q = pane_at(10, 50, edge);
    const Pane before = q;
    // The request goes one level past the limit. The centre has to be worked out from the held
    // zoom, or the map would creep at each further wheel step.
    zoom_view_about(q, kCameraRect, edge == 20.0 ? 21.0 : 1.0, 300, 300);
    EXPECT_EQ(q.zoom, edge);
    EXPECT_DOUBLE_EQ(q.center_x, before.center_x);
    EXPECT_DOUBLE_EQ(q.center_y, before.center_y);
  }
  Pane q = pane_at(10, 50, 9);
  zoom_view_about(q, kCameraRect, kCameraNaN, 300, 300);
  zoom_view_about(q, kCameraRect, 10, std::numeric_limits<float>::quiet_NaN(), 300);
  EXPECT_EQ(q.zoom, 9);
  // Unlike NaN, an infinite zoom is taken as a very large one and held to 20.
  zoom_view_about(q, kCameraRect, std::numeric_limits<double>::infinity(), 500, 350);
  EXPECT_EQ(q.zoom, 20);
}

TEST(PaneCamera, CamerasFromOutsideAreBroughtIntoRange) {
  struct Case {
    double x, y, zoom;
    double want_x, want_y, want_zoom;
  };
  // A non-finite coordinate sends both to the middle, and a NaN zoom becomes 8. Finite x wraps
  // (1.25 to 0.25) while y and zoom are clamped (7 to 1, -3 to 2). An x of exactly 1.0 stays and
  // does not wrap to 0.
  const Case cases[] = {
      {kCameraNaN, 0.3, 5, 0.5, 0.5, 5},
      {0.25, std::numeric_limits<double>::infinity(), 5, 0.5, 0.5, 5},
      {1.25, 0.3, kCameraNaN, 0.25, 0.3, 8},
      {-0.25, -4, 1e300, 0.75, 0, 20},
      {0.4, 7, -3, 0.4, 1, 2},
      {1.0, 0.0, 20, 1.0, 0.0, 20},
  };
  for (const Case& c : cases) {
    Pane p;
    p.center_x = c.x;
    p.center_y = c.y;
    p.zoom = c.zoom;
    keep_camera_in_range(p);
    EXPECT_DOUBLE_EQ(p.center_x, c.want_x) << c.x;
    EXPECT_DOUBLE_EQ(p.center_y, c.want_y) << c.y;
    EXPECT_DOUBLE_EQ(p.zoom, c.want_zoom) << c.zoom;
  }
}

TEST(ViewBounds, BoxOfTheView) {
  const Pane p = pane_at(-88, 41.6, 6);
  const ViewBounds b = pane_view_bounds(p, 1024, 512);
  // 1024 points at zoom 6 are 1024 / 16384 of the world: 22.5 degrees.
  EXPECT_NEAR(b.west, -88 - 11.25, 1e-9);
  EXPECT_NEAR(b.east, -88 + 11.25, 1e-9);
  EXPECT_LT(b.south, 41.6);
  EXPECT_GT(b.north, 41.6);
  // Latitude is not evenly spaced on the screen, so the height is compared in Mercator units,
  // which grow southward.
  EXPECT_NEAR((mercator_y(b.south) - mercator_y(b.north)) * 16384, 512, 1e-6);
  const ViewBounds point = pane_view_bounds(p, 0, 0);
  EXPECT_NEAR(point.west, -88, 1e-9);
  EXPECT_EQ(point.west, point.east);
  EXPECT_EQ(point.south, point.north);
  // Wider than the world: not clamped.
  EXPECT_LT(pane_view_bounds(pane_at(0, 0, 2), 4096, 100).west, -180);
}

TEST(ViewBounds, TileZoomRanges) {
  struct Case {
    BasemapKind kind;
    double zoom;
    std::uint8_t lo, hi;
  };
  using enum BasemapKind;
  // The low end is the zoom rounded down, held between 2 and a limit of the basemap. The high end
  // either equals it or lies up to four levels above, again within the map's limit: osm gives
  // 12..16 for 12.2 but 17..19 for 17.9. NaN counts as the lowest zoom.
  const Case cases[] = {
      {osm, 17.9, 17, 19},  {osm, 12.2, 12, 16},     {esri_ocean, 12, 10, 10},  {liberty, 9.5, 9, 9},
      {dark, 16, 14, 14},   {automatic, 16, 14, 14}, {goes_east_ir, 9, 6, 6},   {goes_east_ir, 2, 2, 6},
      {osm, 0.7, 2, 6},     {osm, 25, 18, 19},       {osm, std::nan(""), 2, 6}, {mapbox_dark, 19, 18, 20},
      {none, 11.9, 11, 11}, {satellite, 14, 14, 16}, {osm_hot, 18.5, 18, 18},
  };
  for (const Case& c : cases) {
    const auto [lo, hi] = tile_zoom_range(c.kind, c.zoom, 19);
    EXPECT_EQ(lo, c.lo) << basemap_key(c.kind) << " " << c.zoom;
    EXPECT_EQ(hi, c.hi) << basemap_key(c.kind) << " " << c.zoom;
  }
  // For a custom map the last argument is its highest zoom; 0 is raised to 1, and 30 still leaves
  // the span at four levels.
  EXPECT_EQ(tile_zoom_range(custom, 12, 0), (std::pair<std::uint8_t, std::uint8_t>{1, 1}));
  EXPECT_EQ(tile_zoom_range(custom, 12, 30), (std::pair<std::uint8_t, std::uint8_t>{12, 16}));
  EXPECT_EQ(tile_zoom_range(custom, 12, 13), (std::pair<std::uint8_t, std::uint8_t>{12, 13}));
}

TEST(ViewBounds, TilesCoveringABox) {
  EXPECT_EQ(count_tiles_in_bounds(-180, -85.05112878, 180, 85.05112878, 0, 0), 1u);
  EXPECT_EQ(count_tiles_in_bounds(-180, -85.05112878, 180, 85.05112878, 1, 1), 4u);
  // One tile, then 4, then 16: the count is summed over the zooms.
  EXPECT_EQ(count_tiles_in_bounds(-180, -85.05112878, 180, 85.05112878, 0, 2), 21u);
  EXPECT_EQ(count_tiles_in_bounds(-180, -90, 180, 90, 3, 3), 64u);  // poles held to the square
  // A low zoom above the high one is an empty range.
  EXPECT_EQ(count_tiles_in_bounds(-10, 40, 10, 50, 3, 2), 0u);
  // A box wider than the world counts columns beyond it.
  EXPECT_EQ(count_tiles_in_bounds(-360, -85.05112878, 360, 85.05112878, 1, 1), 8u);
  // Illinois at zoom 6: columns 15..16, rows 23..24.
  EXPECT_EQ(count_tiles_in_bounds(-91.5, 37.0, -87.5, 42.5, 6, 6), 4u);
}

}  // namespace
}  // namespace gustline
