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

inline constexpr int kScanW = kScreenW, kScanH = kScreenH;
// The view: the radar in the middle; the volume's echoes stand near it, the
// window's top-left corner (the pill and the product row) over bare map.
inline constexpr double kScanLon = kKlotViewLon, kScanLat = kKlotViewLat, kScanZoom = kKlotViewZoom;

// The tornado warning's ring, and the middle of its box (where a chosen
// warning centres the map).
inline constexpr const auto& kScanTornado = kKlotTornado;
inline constexpr double kScanTornadoLon = -88.29, kScanTornadoLat = 41.45;

const std::uint8_t* scan_px(const gustline::RgbaImage& im, int x, int y);
// Pixels of [x0, x1) x [y0, y1) that differ between two shots.
inline std::size_t scan_changed(const gustline::RgbaImage& a, const gustline::RgbaImage& b, int x0, int y0, int x1,
                                int y1) {
  return screen_changed(a, b, x0, y0, x1, y1);
}
inline bool scan_tornado_outlined(const gustline::RgbaImage& im, const gustline::Pane& view) {
  return klot_tornado_outlined(im, view);
}

// Where a deep link to KLOT centres the window, at what zoom.
struct ScanView {
  double lon = kScanLon, lat = kScanLat, zoom = kScanZoom;
};

// The storm-day window opened at once: `settings` with the warnings layer
// on, `rewrites` sending more services to loopback fixtures, `extra_env`
// added, at `at`; the pointer parked in a corner.
struct ScanWindow : KlotWarningsWindow {
  ScanWindow(const std::optional<std::filesystem::path>& klot, const gustline::Settings& settings,
             const std::map<std::string, std::string>& extra_env = {},
             const std::vector<std::pair<std::string, std::string>>& rewrites = {}, const ScanView& at = {});
  bool scan_and_warnings(const gustline::RgbaImage& im) const { return KlotWarningsWindow::scan_and_warnings(im); }
};

}  // namespace window_test
