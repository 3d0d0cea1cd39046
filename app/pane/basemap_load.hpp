#pragma once
// The pane's basemap load state: what keeps the basemap it shows from
// loading, for the lasting line on the pane (the toast says it once; the
// line stays while the tiles fail and goes when they load).

#include <optional>

#include "app/tiles/basemap.hpp"
#include "app/tiles/basemap_failure.hpp"

namespace gustline {

struct TileStore;
struct VectorTilePipeline;

// The failure standing for the tiles `basemap` (resolved, never `automatic`)
// is drawn from: the raster store's for its source, the vector pipeline's for
// a vector style; a hybrid's imagery first. None for no basemap or none failing.
std::optional<BasemapFailure> pane_basemap_failure(BasemapKind basemap, const TileStore* raster,
                                                   const VectorTilePipeline* vector);

}  // namespace gustline
