#pragma once
// Place names of the vector basemap's label lists, placed so no two overlap
// (the ones that stood last frame first) and clear of the marks that outrank
// them, and the attribution lines of the data a pane shows.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/pane/label_register.hpp"
#include "app/pane/overlays/warning_emphasis.hpp"
#include "app/pane/shape_list.hpp"
#include "app/tiles/basemap.hpp"
#include "app/tiles/vector_pipeline.hpp"
#include "app/tiles/vector_tile.hpp"

namespace gustline {

struct PlaceLabelStyle {
  ShapeColour text, halo;
  float size = 13;
};

// By the effective basemap ("auto" already resolved).
PlaceLabelStyle place_label_style(BasemapKind kind);

// The place labels of one tile laid out at one zoom: the tile's labels
// shown at that zoom, each tile's own collisions settled once (in world
// points, which a pan only shifts). Held while the tile stays in view and the
// zoom and text scale stay, so a pan over dense names costs the names kept,
// not every name of the tiles.
struct TileLabelLayout {
  struct Placed {
    const VectorLabel* label = nullptr;  // in the held tile
    std::uint64_t id = 0;
    double x = 0, y = 0;  // the anchor in world points
    ScreenPoint extent;
    float size = 0;
  };
  HeldVectorTile tile;
  std::vector<Placed> placed;  // in the tile's placing order
};
struct PlaceLabelCache {
  double zoom = -1;
  float size = 0;
  ScreenPoint probe;  // a text's extent as measured: another interface scale lays out anew
  std::vector<TileLabelLayout> tiles;  // the tiles of the last frame's view
  std::uint64_t layouts_built = 0;     // tiles laid out, over the cache's life
};

// Places and draws the labels of the view's tiles (with the vector-data
// line when there are any), each clear of the `keep_clear` boxes (radar-site
// marks, the attribution lines) and of the labels the register holds.
ShapeList place_label_shapes(const Pane& pane, const PaneRect& rect, BasemapKind kind,
                             std::span<const HeldVectorTile> tiles, const MeasureText& measure,
                             LabelRegister& labels, PlaceLabelCache& cache, std::span<const LabelBox> keep_clear = {});

// The attribution lines stand in one column this far in from the pane's
// left edge, their bottoms on the pane's lower edge.
inline constexpr float kAttributionInset = 6;

// The basemap's attribution text; empty for the kinds that need none.
std::string basemap_attribution(BasemapKind kind, std::string_view custom_attribution);
ShapeList attribution_shapes(const PaneRect& rect, BasemapKind kind, std::string_view custom_attribution);
// The box the basemap's attribution line covers, which labels keep clear of;
// none for the kinds that need no line.
std::optional<LabelBox> attribution_box(const PaneRect& rect, BasemapKind kind, std::string_view custom_attribution,
                                        const MeasureText& measure);
// The boxes of the attribution lines among `shapes` (the texts written in
// their column), by `measure`.
std::vector<PaneRect> attribution_boxes(const PaneRect& rect, std::span<const Shape> shapes,
                                        const MeasureText& measure);

}  // namespace gustline
