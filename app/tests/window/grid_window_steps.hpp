#pragma once
// The steps every window case of a gridded layer takes: the window opened at
// a deep link with the field bound to F6 and its services sent to loopback
// fixtures, the screen let settle, the field switched on (and off again),
// and the screenshots read where the field has values, in its own colours,
// and where it has none.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/pane/pane.hpp"
#include "app/render/colormap.hpp"
#include "app/render/uploads.hpp"
#include "app/settings/grid_overlay_kind.hpp"
#include "app/settings/records.hpp"
#include "app/tests/window_support.hpp"
#include "test-support/object_store_server.hpp"

namespace window_test {

// Answers wait here until the test opens it (or a minute passes, so a
// failed case never holds the server's thread for good): a layer's file held
// back until the screen was seen without it.
class GridsGate {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    opened_.wait_for(lock, std::chrono::seconds(60), [&] { return open_; });
  }
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

inline constexpr int kGridsW = 1280, kGridsH = 800;

std::string grids_file(const std::filesystem::path& p);
const std::uint8_t* grids_px(const gustline::RgbaImage& im, int x, int y);

// `after` is `colour` at `alpha` laid over `before`, blended in linear light
// as the map's framebuffer blends, within `tolerance` in every channel.
bool grids_blended(const std::uint8_t* before, const std::uint8_t* after, const std::uint8_t* colour,
                   double alpha, double tolerance);
// `colour` at `alpha` over `before`, as the framebuffer blends it.
std::array<std::uint8_t, 3> grids_blend(const std::uint8_t* before, const std::uint8_t* colour, double alpha);
// The pixel (x, y) shows entry `code` of `lut` over what `before` had there;
// an entry with no alpha leaves the pixel as it was.
bool grids_shows_entry(const gustline::RgbaImage& before, const gustline::RgbaImage& after, int x, int y,
                       const gustline::Lut256& lut, std::size_t code);

// The rewrite of a public bucket to its loopback copy.
std::pair<std::string, std::string> grids_bucket(test_support::ObjectStoreServer& store,
                                                 const std::string& bucket);

// The window at `link` with `field` bound to F6, `rewrites` sending services
// to loopback fixtures, on the clock `now`; the pointer parked in a corner.
// The child, or pid -1 with the reason in `why`.
Child grids_window(const std::filesystem::path& home, gustline::GridOverlayKind field,
                   const std::vector<std::pair<std::string, std::string>>& rewrites, const std::string& link,
                   std::string& why, const std::string& now = "2026-12-15T18:00:00Z");
// The same with any palette action bound to F6; with `default_keys` the
// window's own shortcuts (Ctrl+K to the search) stay beside it.
Child grids_window(const std::filesystem::path& home, const gustline::PaletteAction& action,
                   const std::vector<std::pair<std::string, std::string>>& rewrites, const std::string& link,
                   std::string& why, const std::string& now = "2026-12-15T18:00:00Z", bool default_keys = false);

// The pane as a deep link to (lon, lat, zoom) leaves it, to project map points as the window does.
gustline::Pane grids_view(const char* site, double lon, double lat, double zoom);
// Where (lon, lat) stands on the screen of a pane filling the window.
std::array<int, 2> grids_at(const gustline::Pane& view, double lon, double lat);

// The map area clear of the chrome: the pill and chips at the top (a line
// taller when a failing feed's next try is named), the time bar at the
// bottom, the colour bar on the right.
bool grids_in_map(int x, int y);
// The error toasts of the feeds the window cannot reach stack at the right,
// a radar error's over the time bar, and come and go on their own clock: a
// region that changes on its own.
bool grids_in_toasts(int x, int y);

// Pixels of the map area inside [x0, x1) x [y0, y1) that differ between the shots.
std::size_t grids_changed(const gustline::RgbaImage& a, const gustline::RgbaImage& b, int x0 = 0, int y0 = 0,
                          int x1 = kGridsW, int y1 = kGridsH);

// The changed pixels of the map area inside [x0, x1) x [y0, y1), and how many
// of them are some colour of `lut` at its alpha over the pixel before.
std::pair<std::size_t, std::size_t> grids_explained(const gustline::RgbaImage& before,
                                                    const gustline::RgbaImage& after,
                                                    const gustline::Lut256& lut, int x0, int y0, int x1,
                                                    int y1);

// The screen settled: two shots alike, and `ready` when given. The second,
// none when it never settled.
std::optional<gustline::RgbaImage> grids_settled(const std::filesystem::path& home, const std::string& name,
                                                 const std::function<bool(const gustline::RgbaImage&)>& ready = nullptr);

// The screen settled (two shots alike, and `ready` when given), then the
// field switched on with F6 and the screen waited for until more than
// `enough` pixels of `region` changed. Both shots, none when one never came.
using GridsRegion = std::array<int, 4>;  // x0, y0, x1, y1
struct GridsSwitch {
  std::optional<gustline::RgbaImage> before, after;
  std::size_t changed = 0;
};
GridsSwitch grids_switch_on(const std::filesystem::path& home, const std::string& name,
                            const GridsRegion& region, std::size_t enough,
                            const std::function<bool(const gustline::RgbaImage&)>& ready = nullptr);
// F6 again: the field switched off, and the screen waited for until `region`
// is as `before` had it. The pixels of the region still changed at the end.
std::size_t grids_switch_off(const std::filesystem::path& home, const std::string& name,
                             const gustline::RgbaImage& before, const GridsRegion& region);

}  // namespace window_test
