#pragma once
// The point windows' bodies: the "Forecast Discussion", "Tropical products"
// and "Point Sounding" pages in the side drawer, and the "Forecast" popover
// beside the click, each drawn while open from its view; what the user did
// in each comes back for the apply.

#include <optional>

#include "app/ui/widgets/window_stacks.hpp"
#include "app/ui/point_windows/point_windows_state.hpp"
#include "app/ui/point_windows/point_windows_view.hpp"

namespace gustline {

inline constexpr float kDiscussionWidth = 560;
inline constexpr float kTropicalProductsWidth = 600;
inline constexpr float kPointForecastSide = 460;

struct PointWindowsOutcome {
  std::optional<DiscussionOutcome> discussion;
  std::optional<TropicalPanelOutcome> tropical;
  std::optional<PointSoundingOutcome> sounding;
};

// A close writes only the windows' open flags in `state`.
PointWindowsOutcome draw_point_windows(const PointWindowsView& view, PointWindowsState& state, DrawerState& drawer);

}  // namespace gustline
