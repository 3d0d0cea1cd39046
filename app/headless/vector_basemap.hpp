#pragma once
// The vector basemap of command images: the covering tiles of the view (at
// most zoom 14) fetched one after another with the tile set's template, and
// handed to the frame as meshes.

#include <cstdint>
#include <string>
#include <vector>

#include "app/headless/view.hpp"
#include "app/render/map_frame.hpp"
#include "app/tiles/vector_source.hpp"
#include "base/result.hpp"

namespace base {
class HttpClient;
}

namespace gustline {

struct HeadlessVectorBasemap {
  std::string tile_template;
  std::vector<VectorTileUpload> uploads;  // tiles that arrived, in covering order
  std::vector<VectorTileKey> draw_list;   // every covering tile
  std::vector<VectorLabel> labels;
};

// A decoded tile's geometry as the renderer's mesh record (same layout).
VectorTileUpload vector_tile_upload(VectorTileGeometry&& geometry);

// The template comes from the per-user cache folder's "vector/tilejson.txt"
// or the TileJSON document; none fails with "no tilejson template".
base::Result<HeadlessVectorBasemap> fetch_headless_vector_basemap(const base::HttpClient& client,
                                                                  VectorStyle style, const HeadlessView& view,
                                                                  std::uint32_t edge);

}  // namespace gustline
