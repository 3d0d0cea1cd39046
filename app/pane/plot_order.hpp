#pragma once
// Two selections the point layers make before they draw: the tornado and
// severe thunderstorm warnings among the active ones (the cameras inside
// them are marked), and the order in which station plots claim their space.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "app/pane/label_register.hpp"

namespace dezova {
struct GeoFeature;
}

namespace gustline {

// A warning with an alert whose event (ASCII case folded) holds "tornado"
// or "severe thunderstorm".
bool is_severe_warning(const dezova::GeoFeature& feature);

// The next severe warning at or after `cursor`, which it moves past it;
// nothing at the end.
const dezova::GeoFeature* next_severe_warning(std::span<const dezova::GeoFeature> features,
                                              std::size_t& cursor);

std::vector<const dezova::GeoFeature*> severe_warnings(std::span<const dezova::GeoFeature> features);

struct StationPlotEntry {
  std::string_view id;
  float wind_speed = 0;   // NaN when not reported
  std::size_t index = 0;  // into the caller's station list
};

// Stations the register kept last frame first, then the strongest wind; a
// speed that is not a number counts lowest; equal keys keep list order.
void order_station_plots(std::vector<StationPlotEntry>& plots, const LabelRegister& reg);

}  // namespace gustline
