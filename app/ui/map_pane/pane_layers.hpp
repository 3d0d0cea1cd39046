#pragma once
// The map pane's overlays as layers over the record, in one ordered list:
// the order they are drawn in, their legends and hovers follow, and the
// switches each draws under.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/pane/overlays/map_layer.hpp"
#include "app/settings/enums.hpp"
#include "app/ui/map_pane/map_pane_input.hpp"
#include "app/ui/map_pane/map_pane_parts.hpp"

namespace gustline {

// What a pane hands every layer this frame: the record's parts the pane
// frame holds, the frame's pieces, the pane and its input.
struct PaneLayerInputs {
  const MapPaneParts& parts;
  const MapPaneHooks& hooks;
  std::size_t index = 0;
  const Pane& pane;
  PaneRect rect;
  BasemapKind basemap{};
  const PaneInput& input;
  // What the frame's radar overlays and map items worked out for the layers
  // after them: the box of the detectors' notes at the pane's lower left
  // (the status lines stand above it), the cursor readout and the model
  // difference's value under the pointer.
  std::optional<PaneRect> notes_box;
  // The radar overlays of this pane frame, made by the first radar layer and
  // asked for their sections by the layers after it.
  std::unique_ptr<RadarOverlayFrame> radar;
  std::optional<std::string> readout;
  std::optional<std::string> model_diff;
};

using PaneLayer = MapLayer<PaneLayerInputs>;
using PaneLayerEntry = MapLayerEntry<PaneLayerInputs>;

// The list, in draw order.
std::span<const PaneLayerEntry> map_pane_layers();

// Each pane's layers by index, kept in the record across frames.
struct MapPaneLayerCache {
  std::vector<PaneLayers<PaneLayerInputs>> panes;
};

// Text sizes as the painter lays them out: at `points`, and at the
// interface's zoom of `size`.
ScreenPoint pane_text_size_at(std::string_view text, float points);
ScreenPoint pane_overlay_text_size(std::string_view text, float size);

// Runs the list over pane `in.index` with the layers `kept` holds (made on
// the first run): its draw list and hovers.
void run_pane_layers(std::shared_ptr<MapPaneLayerCache>& kept, PaneLayerInputs& in, PaneDrawList& draw,
                     std::vector<PaneHover>& hovers);

}  // namespace gustline
