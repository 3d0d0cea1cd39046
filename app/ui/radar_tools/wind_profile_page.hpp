#pragma once
// The "VAD wind profile" drawer page: the newest profile as a hodograph, or
// the profiles collected while the program runs as a time-height chart of
// barbs. The geometry is worked out without a window; the body paints it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/render/colormap.hpp"
#include "app/ui/widgets/window_stacks.hpp"
#include "base/clock.hpp"
#include "dezova/products/level3/wind_profile.hpp"

namespace gustline {

inline constexpr const char* kWindProfileTitle = "VAD wind profile";
inline constexpr float kWindProfileWidth = 420;
// No real wind or profile reaches these: a damaged level never asks for
// thousands of rings or grid lines.
inline constexpr float kWindProfileMostKnots = 300.0f;
inline constexpr float kWindProfileMostKft = 100.0f;

// Speed colour from blue (calm) over green, yellow and orange-red to magenta (95 kt on).
Rgba wind_speed_colour(float knots);

struct HodographGeometry {
  float top_kt = 10;            // the rim
  std::vector<float> rings_kt;  // 10, 20, ... up to the rim
  struct Point {
    float x = 0, y = 0;  // from the centre, pixels, north up (y down on screen)
    Rgba colour{};
  };
  std::vector<Point> trace;  // levels with finite winds, lowest first
};
// The levels' trace in a plot of `radius` pixels; levels whose wind or height
// is not a finite number are left out.
HodographGeometry hodograph_geometry(std::span<const dezova::level3::VwpLevel> levels, float radius);

struct WindProfileColumn {
  base::SysTime at{};
  std::vector<dezova::level3::VwpLevel> levels;
};
struct TimeHeightScale {
  float top_kft = 10;            // H
  std::vector<float> grid_kft;   // 0, 5, 10, ... up to H
};
TimeHeightScale time_height_scale(std::span<const WindProfileColumn> columns);

struct WindProfileWindowView {
  std::optional<std::string> site;
  std::vector<dezova::level3::VwpLevel> newest;
  std::vector<WindProfileColumn> columns;  // oldest first
  bool answered = false;                   // the site's last request has come back
  std::optional<std::string> error;        // what that request failed with
};
// The line the hodograph view shows instead of, or under, the plot: the wait,
// the failure of the last fetch, or a product without a usable profile. None
// while a profile is up to date.
std::optional<std::string> wind_profile_status_text(const WindProfileWindowView& view);
struct WindProfileOutcome {
  bool time_height = false;  // the view switch, which the window keeps between frames
};
WindProfileOutcome show_wind_profile_panel(const WindProfileWindowView& view);
// The page, 420 wide; no outcome while another page is on top.
std::optional<WindProfileOutcome> show_vad_profile_window(DrawerState& drawer, bool& open,
                                                          const WindProfileWindowView& view);

}  // namespace gustline
