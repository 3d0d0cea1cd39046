#pragma once
// The real window over the real KLOT volume as the newest scan of the test
// day, from a loopback archive bucket, with two warnings around the radar
// (the tornado warning south-west of it, a severe thunderstorm warning over
// the city) from a loopback alerts service: what the window cases of what
// the screen says and of the keys over a scan share.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/settings/settings.hpp"
#include "app/tests/window_support.hpp"
#include "test-support/http_server.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/temp_home.hpp"

namespace window_test {

inline constexpr int kScanW = 1280, kScanH = 800;
// The view: the radar in the middle; the volume's echoes stand near it, the
// window's top-left corner (the pill and the product row) over bare map.
inline constexpr double kScanLon = -88.08, kScanLat = 41.6, kScanZoom = 7;

// The tornado warning's ring, and the middle of its box (where a chosen
// warning centres the map).
inline constexpr std::array<std::array<double, 2>, 5> kScanTornado{
    {{-88.45, 41.45}, {-88.25, 41.56}, {-88.13, 41.46}, {-88.33, 41.34}, {-88.45, 41.45}}};
inline constexpr double kScanTornadoLon = -88.29, kScanTornadoLat = 41.45;

const std::uint8_t* scan_px(const gustline::RgbaImage& im, int x, int y);
// Pixels of [x0, x1) x [y0, y1) that differ between two shots.
std::size_t scan_changed(const gustline::RgbaImage& a, const gustline::RgbaImage& b, int x0, int y0, int x1,
                         int y1);
// The tornado warning's red outline on `im` at three in five of the points
// looked at (four along each edge), the map seen as `view` in a pane
// filling the window.
bool scan_tornado_outlined(const gustline::RgbaImage& im, const gustline::Pane& view);

// Where a deep link to KLOT centres the window, at what zoom.
struct ScanView {
  double lon = kScanLon, lat = kScanLat, zoom = kScanZoom;
};

struct ScanWindow {
  test_support::ObjectStoreServer store{{"unidata-nexrad-level2"}};
  test_support::FixtureServer web;
  test_support::TempDir home;
  std::string volume;
  ScanView view;
  Child window;

  // No volume: the archive lists an empty day, and the timeline stays empty.
  // `rewrites` sends more services to loopback fixtures; the window at KLOT
  // as `at` with the warnings layer on and `settings` otherwise; the pointer
  // parked in a corner.
  ScanWindow(const std::optional<std::filesystem::path>& klot, gustline::Settings settings,
             const std::map<std::string, std::string>& extra_env = {},
             const std::vector<std::pair<std::string, std::string>>& rewrites = {}, const ScanView& at = {});
  // The pane as the window shows it.
  gustline::Pane pane() const;
  const std::filesystem::path& dir() const { return home.path(); }

  // The scan's reflectivity around the radar (when the store has the
  // volume) and the tornado warning's red outline along the polygon's
  // edges, both on screen (at the view's zoom, where the warning is in view).
  bool scan_and_warnings(const gustline::RgbaImage& im) const;

  // Shots until the scan and the warnings are on screen and two shots in a
  // row agree over `region` (x0, y0, x1, y1).
  std::optional<gustline::RgbaImage> settled(const std::string& name, const std::array<int, 4>& region) const;
};

}  // namespace window_test
