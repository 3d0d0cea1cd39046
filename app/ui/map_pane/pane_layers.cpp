/*
 * Expands one list file three times, into the makers' declarations, each layer's switches and the
 * ordered table, then runs that table over a pane with the layers kept for its index.
 */
#include "app/ui/map_pane/pane_layers.hpp"

#include <array>
#include <memory>


namespace gustline {

// Declared outside the unnamed namespace below, so these link to the makers defined in
// pane_layer_adapters.cpp.
#define GUSTLINE_PANE_LAYER(name, ...) std::unique_ptr<PaneLayer> make_##name##_layer();
#include "app/pane/overlays/pane_layer_list.inc"
#undef GUSTLINE_PANE_LAYER

namespace {

using O = OverlayKind;

// The size follows the argument count, so a layer listed without kinds gets a valid empty array.
template <class... Kinds>
constexpr std::array<OverlayKind, sizeof...(Kinds)> layer_switches(Kinds... kinds) {
  return {kinds...};
}

#define GUSTLINE_PANE_LAYER(name, label, ...) constexpr auto k##name##Switches = layer_switches(__VA_ARGS__);
#include "app/pane/overlays/pane_layer_list.inc"
#undef GUSTLINE_PANE_LAYER

const PaneLayerEntry kPaneLayers[] = {
#define GUSTLINE_PANE_LAYER(name, label, ...) {label, k##name##Switches, make_##name##_layer},
#include "app/pane/overlays/pane_layer_list.inc"
#undef GUSTLINE_PANE_LAYER
};

}  // namespace

std::span<const PaneLayerEntry> map_pane_layers() {
  return kPaneLayers;
}

void run_pane_layers(std::shared_ptr<MapPaneLayerCache>& kept, PaneLayerInputs& in, PaneDrawList& draw,
                     std::vector<PaneHover>& hovers) {
  if (!kept) kept = std::make_shared<MapPaneLayerCache>();
  auto& panes = kept->panes;
  // Only grows: index 2 on an empty cache makes three entries, and later runs reuse them.
  if (panes.size() <= in.index) panes.resize(in.index + 1);
  panes[in.index].run(kPaneLayers, in, draw, hovers);
}

}  // namespace gustline
