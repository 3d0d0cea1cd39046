#include "app/tests/window/scan_window.hpp"

#include <algorithm>
#include <cstdlib>

#include <fmt/core.h>

#include "app/render/colormap.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tests/window/klot_echo.hpp"
#include "base/rfc3339.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/alerts_service.hpp"

namespace window_test {

const std::uint8_t* scan_px(const gustline::RgbaImage& im, int x, int y) {
  return &im.pixels[(static_cast<std::size_t>(y) * im.width + static_cast<std::size_t>(x)) * 4];
}

std::size_t scan_changed(const gustline::RgbaImage& a, const gustline::RgbaImage& b, int x0, int y0, int x1,
                         int y1) {
  std::size_t n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, kScanH); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, kScanW); ++x) {
      const std::uint8_t *p = scan_px(a, x, y), *q = scan_px(b, x, y);
      n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 12;
    }
  return n;
}

bool scan_tornado_outlined(const gustline::RgbaImage& im, const gustline::Pane& view) {
  const gustline::PaneRect rect{0, 0, kScanW, kScanH};
  int on_edge = 0, looked = 0;
  for (std::size_t e = 0; e + 1 < kScanTornado.size(); ++e)
    for (int k = 1; k < 5; ++k) {
      const double t = k / 5.0;
      const auto& a = kScanTornado[e];
      const auto& b = kScanTornado[e + 1];
      const auto p = gustline::project_to_screen(view, rect, a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]));
      ++looked;
      const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
      on_edge += count_colour(im, 255, 0, 0, 60, x - 2, y - 2, x + 3, y + 3) > 0;
    }
  return on_edge * 10 >= looked * 6;
}

ScanWindow::ScanWindow(const std::optional<std::filesystem::path>& klot, gustline::Settings settings,
                       const std::map<std::string, std::string>& extra_env,
                       const std::vector<std::pair<std::string, std::string>>& rewrites, const ScanView& at)
    : view(at) {
  if (klot) {
    volume = slurp(*klot);
    store.put("unidata-nexrad-level2", "2026/12/15/KLOT/KLOT20261215_175842_V06", volume,
              *base::parse_rfc3339("2026-12-15T17:59:30Z"));
  }
  test_support::serve_text(web, "/alerts/active", test_support::alerts_fixture("klot-warnings.geojson"));
  settings.setup_done = true;  // no welcome window over the map
  settings.seeded_workspaces = true;
  settings.overlays_on = {"Alerts"};
  EXPECT_TRUE(gustline::try_save_settings_in(config_dir(home.path()), settings));
  auto env = window_env_without_basemap(home.path());
  add_rewrite(env, "https://unidata-nexrad-level2.s3.amazonaws.com",
              store.server().base_url() + "/unidata-nexrad-level2");
  add_rewrite(env, std::string(dezova::service::kNwsApi), web.base_url());
  for (const auto& [from, to] : rewrites) add_rewrite(env, from, to);
  env["GUSTLINE_TEST_NOW"] = "2026-12-15T18:00:00Z";
  for (const auto& [k, v] : extra_env) env[k] = v;
  std::string why;
  const std::string link = fmt::format("gustline://goto/KLOT,{},{},{}", view.lon, view.lat, view.zoom);
  window = open_window({gustline_exe().string(), link}, env, home.path(), why);
  EXPECT_NE(window.pid, -1) << why;
  if (window.pid != -1) move_pointer(home.path(), 5, kScanH - 5);
}

gustline::Pane ScanWindow::pane() const {
  return klot_view(view.lon, view.lat, view.zoom);
}

bool ScanWindow::scan_and_warnings(const gustline::RgbaImage& im) const {
  static const auto ref = table_colours("REF"), vel = table_colours("VEL");
  if (!volume.empty() && own_colours(im, ref, vel, {340, 150, 940, 650}) < 200) return false;
  return scan_tornado_outlined(im, pane());
}

std::optional<gustline::RgbaImage> ScanWindow::settled(const std::string& name,
                                                       const std::array<int, 4>& region) const {
  std::optional<gustline::RgbaImage> previous;
  auto shot = screenshot_when(
      dir(), name,
      [&](const gustline::RgbaImage& im) {
        const bool still = previous && scan_changed(*previous, im, region[0], region[1], region[2], region[3]) == 0;
        previous = im;
        return still && scan_and_warnings(im);
      },
      180s);
  if (shot && !scan_and_warnings(*shot)) return std::nullopt;
  return shot;
}

}  // namespace window_test
