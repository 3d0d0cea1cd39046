#pragma once
// Small routines the pane's layers and popups share.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/pane/shape_list.hpp"

namespace dezova {
struct SweepImage;
using SweepImageRefs = std::span<const SweepImage* const>;  // dezova/analysis/sweep_image.hpp
struct DetectorTuning;
}

namespace gustline {

struct Pane;
struct PaneScan;

// Where a label's box (half sizes `hw` x `hh`) stands beside a line from
// `a` to `b` so the line never runs through it: the line's unit normal on
// its upper side (straight up for a line too short to have one) and how far
// along it the box's centre stands to clear the line by `gap`.
struct BoxOffLine {
  float nx = 0, ny = -1, reach = 0;
};
BoxOffLine box_off_line(ScreenPoint a, ScreenPoint b, float hw, float hh, float gap);

// Great-circle distance in km on the sphere of diameter 12742.0176 km.
double haversine_km(double lat1, double lon1, double lat2, double lon2);

// Initial great-circle bearing from the first point to the second, degrees
// clockwise from north in [0, 360).
double initial_bearing_deg(double lat1, double lon1, double lat2, double lon2);

// Great-circle distance from the radar of panes[index]; 0 with no pane, no
// site, or a site the tables do not know.
double distance_from_pane_radar_km(std::span<const Pane> panes, std::size_t index, double lat, double lon);

// Whether quiet hours hold at `local_hour` (0..23): from start to end hour
// (each taken mod 24), across midnight when start > end; equal hours never.
bool within_quiet_hours(bool enabled, std::uint32_t start_hour, std::uint32_t end_hour, int local_hour);

// Drops every entry of the per-place maps whose key is not a current place.
template <class A, class B, class C>
void prune_place_state(A& first, B& second, C& third, std::span<const std::string> names) {
  const auto gone = [&](const auto& entry) {
    for (const std::string& n : names)
      if (n == entry.first) return false;
    return true;
  };
  std::erase_if(first, gone);
  std::erase_if(second, gone);
  std::erase_if(third, gone);
}

// Ascending by the first value; stable.
void sort_by_first_value(std::vector<std::array<double, 4>>& rows);

// Appends a vertical gradient over [left, right] from y_a (colour_a) up to
// y_b (colour_b); nothing unless y_a > y_b.
void push_gradient_band(ShapeMesh& mesh, float left, float right, float y_a, float y_b, ShapeColour colour_a,
                        ShapeColour colour_b);

// The sweeps whose elevation lies within [2, 10] degrees, in order.
std::vector<const dezova::SweepImage*> sweeps_between_2_and_10_degrees(dezova::SweepImageRefs sweeps);

}  // namespace gustline
