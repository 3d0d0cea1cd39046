#pragma once
// Warning, watch and outlook polygons as one overlay mesh: each feature's
// rings filled together (even-odd, so inner rings cut holes) in its fill
// colour, then outlined in its stroke colour with mitred corners. Outline
// width and curve tolerance are fixed in pixels of the zoom the mesh is built
// for, so the window rebuilds it when the zoom moves by half a level.

#include <vector>

#include "app/render/map_frame.hpp"
#include "dezova/features/geo_feature.hpp"

namespace gustline {

// Outline width in pixels of the build zoom.
inline constexpr double kFeatureOutlinePx = 1.6;
// A mitre longer than this many half widths is cut off square (bevelled).
inline constexpr double kFeatureMiterLimit = 4.0;

// A new mesh of every feature in order, in normalized Web-Mercator with
// latitudes clamped to the projection's limit. Never fails; no features give
// an empty mesh, and a ring of fewer than two distinct places no triangles.
OverlayGeometry tessellate_polygon_features(const std::vector<dezova::GeoFeature>& features, double zoom);

}  // namespace gustline
