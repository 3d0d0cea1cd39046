/*
 * Opens the warnings window at a chosen view as soon as it is constructed. Settings and
 * environment are put in place first, because the launch comes last.
 */
#include "app/tests/window/scan_window.hpp"

#include <fmt/core.h>

namespace window_test {

const std::uint8_t* scan_px(const gustline::RgbaImage& im, int x, int y) {
  return &im.pixels[(static_cast<std::size_t>(y) * im.width + static_cast<std::size_t>(x)) * 4];
}

ScanWindow::ScanWindow(const std::optional<std::filesystem::path>& klot, const gustline::Settings& settings,
                       const std::map<std::string, std::string>& extra_env,
                       const std::vector<std::pair<std::string, std::string>>& rewrites, const ScanView& at)
    : KlotWarningsWindow(klot) {
  view_lon = at.lon;
  view_lat = at.lat;
  view_zoom = at.zoom;
  // The base's name is spelled out because the parameter `settings` hides the member function. A
  // failed save marks the test but construction goes on.
  EXPECT_TRUE(save(KlotWarningsWindow::settings(settings)));
  for (const auto& [from, to] : rewrites) add_rewrite(env, from, to);
  // Set after the rewrites, so an extra variable wins over an equal name.
  for (const auto& [k, v] : extra_env) env[k] = v;
  std::string why;
  EXPECT_TRUE(open(why, {fmt::format("gustline://goto/KLOT,{},{},{}", at.lon, at.lat, at.zoom)})) << why;
}

}  // namespace window_test
