#pragma once
// The radar overlays of one pane frame, gathered from the record in the
// pane frame's order of sections: the nowcast and the detections with the
// alerts raised from them, the readout, the labels and lightning, then the
// wind, fronts, contours and storm cells; the map items and the
// model-difference readout; the colour bar and the field legend.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/map_pane/map_pane_input.hpp"
#include "app/ui/map_pane/map_pane_parts.hpp"
#include "app/pane/field_legend.hpp"
#include "app/pane/overlays/warning_emphasis.hpp"
#include "app/pane/shape_list.hpp"

namespace gustline {

struct App;

// What floats over the panes, as the toolkit drew it the frame before (the
// pill and the panel, the drawer's page and header, the chase card, the error
// chip, the time bars), and this frame's floating controls: what the pane's own notes and
// lines keep clear of.
std::vector<PaneRect> map_floating_boxes(const App& app);

// The radar overlays of pane `index` this frame, one section at a time in
// the layers' order; made, it has raised the alerts and run the rules pass
// of the active pane.
std::unique_ptr<RadarOverlayFrame> radar_overlay_frame(App& app, std::size_t index, const PaneRect& rect,
                                                       BasemapKind basemap, const PaneInput& input,
                                                       const MeasureText& measure);

// Every section of it, in order, at once.
RadarOverlaySections radar_overlay_sections(App& app, std::size_t index, const PaneRect& rect, BasemapKind basemap,
                                            const PaneInput& input, const MeasureText& measure);

// The map items' shapes and hovers and the model-difference readout.
PaneItemsSection pane_items_section(const App& app, std::size_t index, const PaneRect& rect, const PaneInput& input);

// The colour bar and the field legend, under the pane's legend switch; the
// field legend's boxes stand clear of the pill and the side panel as the
// toolkit drew them the frame before.
ShapeList pane_legend_shapes(const App& app, std::size_t index, const PaneRect& rect,
                             const LegendTextWidth& text_width = nullptr);

}  // namespace gustline
