/*
 * Turns a headless view into the vector tiles that cover it, ready for the frame to draw. The tile
 * template is resolved first, the covering range is worked out from the view, and the fetched
 * geometry is then converted tile by tile into uploads. Only a missing template fails the call.
 */
#include "app/headless/vector_basemap.hpp"

#include "app/pane/pane_vector_tiles.hpp"
#include "app/platform/folders.hpp"
#include "app/tiles/tile_range.hpp"
#include "app/tiles/vector_pipeline.hpp"

namespace gustline {

// This compares sizes only. A change to the field order of either vertex type passes it unnoticed.
static_assert(sizeof(VectorVertex) == sizeof(ColorVertex));

VectorTileUpload vector_tile_upload(VectorTileGeometry&& g) {
  return make_vector_tile_upload(g.tile, g.vertices, std::move(g.indices));
}

base::Result<HeadlessVectorBasemap> fetch_headless_vector_basemap(const base::HttpClient& client,
                                                                  VectorStyle style, const HeadlessView& view,
                                                                  std::uint32_t edge) {
  std::optional<std::filesystem::path> folder;
  // Without a cache folder the path stays empty and the template is still asked for.
  if (auto cache = app_dir("cache")) folder = *cache / "vector";
  // The index's own failure: its host, the status, or that it is no index.
  auto tmpl = fetch_vector_tile_template(client, folder);
  if (!tmpl) return base::fail("vector basemap: " + tmpl.error());
  HeadlessVectorBasemap out;
  out.tile_template = std::move(*tmpl);
  const auto px = static_cast<float>(edge);
  const auto covering = visible_tile_range(view.x, view.y, view.zoom, px, px, kMaxVectorTileZoom, 0.0);
  // The keys are listed from the covering range before any fetch, so a tile that fails to arrive
  // keeps its place here.
  for (const VisibleTile& t : covering)
    out.draw_list.push_back(
        VectorTileKey{t.z, static_cast<std::int32_t>(t.x), static_cast<std::int32_t>(t.y)});
  VectorTileBatch batch = fetch_vector_tiles(client, out.tile_template, covering, style, view.zoom);
  for (VectorTileGeometry& g : batch.geometries) out.uploads.push_back(vector_tile_upload(std::move(g)));
  out.labels = std::move(batch.labels);
  return out;
}

}  // namespace gustline
