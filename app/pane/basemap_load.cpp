#include "app/pane/basemap_load.hpp"

#include "app/tiles/tile_store.hpp"
#include "app/tiles/vector_pipeline.hpp"

namespace gustline {

std::optional<BasemapFailure> pane_basemap_failure(BasemapKind basemap, const TileStore* raster,
                                                   const VectorTilePipeline* vector) {
  if (basemap == BasemapKind::none) return std::nullopt;
  const bool vector_style = is_vector_style(basemap);
  // A hybrid draws its vector roads over raster imagery; a plain vector
  // style has no raster source.
  if (raster && (!vector_style || basemap == BasemapKind::hybrid_satellite)) {
    const auto f = raster->failures.find(basemap_source_index(basemap));
    if (f != raster->failures.end()) return f->second;
  }
  if (vector_style && vector && vector->failure) return vector->failure;
  return std::nullopt;
}

}  // namespace gustline
