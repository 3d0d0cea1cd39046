#pragma once
// What the map area shows over its panes besides their maps: where each pane
// stands, each pane's row of moments and, with more than one pane, their
// outlines (the active one in the accent, drawn wider).

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/settings/settings.hpp"
#include "app/ui/map_pane/moment_row.hpp"

namespace gustline {

struct AppMapState;

struct MapPaneView {
  struct Outline {
    PaneRect rect;  // the pane's; the stroke lies inside it
    std::array<std::uint8_t, 4> colour{};
    float width = 1;
    bool operator==(const Outline&) const = default;
  };
  std::vector<PaneRect> rects;             // one per laid-out pane, in pane order
  std::vector<MomentRowView> moment_rows;  // one per laid-out pane
  std::vector<Outline> outlines;           // none for a single pane
};

// The panes laid out over the area `width` x `height` at the origin.
MapPaneView map_pane_view(const AppMapState& map, const Settings& settings, float width, float height);

}  // namespace gustline
