#pragma once
// Spotters near the pane's radar, river gauges by flood category and
// tropical storms with their forecast tracks.

#include <chrono>
#include <optional>
#include <span>
#include <string_view>

#include "app/pane/camera.hpp"
#include "app/pane/label_register.hpp"
#include "app/pane/shape_list.hpp"
#include "dezova/feeds/reports/spotters.hpp"
#include "dezova/feeds/river/river.hpp"
#include "dezova/feeds/tropical/tropical.hpp"

namespace date {
class time_zone;
}

namespace gustline {

// How strongly each layer is drawn: 1, or less for a layer whose feed is
// stale.
struct ObserverStrengths {
  float spotters = 1, gauges = 1, storms = 1;
};

struct FieldObserverInput {
  const Pane* pane = nullptr;
  PaneRect rect{};
  bool hovered = false;                  // the pane's item is hovered
  std::optional<ScreenPoint> pointer{};  // where the pointer is
  std::optional<ScreenPoint> click{};    // a primary click on the pane this frame
  std::chrono::sys_seconds now{};
  const date::time_zone* zone = nullptr;  // of the active pane's radar; none: UTC

  bool spotters_on = false;
  double spotter_range_km = 0;  // 0 or below: no limit
  std::span<const dezova::Spotter> spotters{};
  bool gauges_on = false;
  std::span<const dezova::RiverGauge> gauges{};
  bool tropical_on = false;
  std::span<const dezova::TropicalStorm> storms{};  // empty while no product is loaded
  ObserverStrengths strength{};
};

struct FieldObserverView {
  ShapeList shapes;
  std::vector<HoverText> hovers;
  std::optional<std::size_t> picked_spotter;  // index into the spotter list
};

FieldObserverView field_observer_view(const FieldObserverInput& in, LabelRegister& labels);

// A flood category's words ("minor flooding", "no current reading") and the
// colour its gauge symbol is filled with.
struct RiverFloodLook {
  std::string_view text;
  ShapeColour colour;
};
const RiverFloodLook& river_flood_look(dezova::FloodCategory category);

// Whether the spotter lies within the range box and circle around the site.
bool spotter_within_range(double site_lat, double site_lon, double range_km, double lat, double lon);

}  // namespace gustline
