#pragma once
// Place names of the vector basemap's label lists, placed so no two overlap
// (the ones that stood last frame first), and the attribution lines of the
// data a pane shows.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/pane/label_register.hpp"
#include "app/pane/overlays/warning_emphasis.hpp"
#include "app/pane/shape_list.hpp"
#include "app/tiles/basemap.hpp"
#include "app/tiles/vector_tile.hpp"

namespace gustline {

struct PlaceLabelStyle {
  ShapeColour text, halo;
  float size = 13;
};

// By the effective basemap ("auto" already resolved).
PlaceLabelStyle place_label_style(BasemapKind kind);

// Places and draws the labels of the view (with the vector-data line when
// there are any).
ShapeList place_label_shapes(const Pane& pane, const PaneRect& rect, BasemapKind kind,
                             std::span<const VectorLabel> places, const MeasureText& measure,
                             LabelRegister& labels);

// The attribution lines stand in one column this far in from the pane's
// left edge, their bottoms on the pane's lower edge.
inline constexpr float kAttributionInset = 6;

// The basemap's attribution text; empty for the kinds that need none.
std::string basemap_attribution(BasemapKind kind, std::string_view custom_attribution);
ShapeList attribution_shapes(const PaneRect& rect, BasemapKind kind, std::string_view custom_attribution);
// The boxes of the attribution lines among `shapes` (the texts written in
// their column), by `measure`.
std::vector<PaneRect> attribution_boxes(const PaneRect& rect, std::span<const Shape> shapes,
                                        const MeasureText& measure);

}  // namespace gustline
