#include "app/tiles/region.hpp"

#include "app/tiles/cache.hpp"

namespace gustline {

BasemapTileRequests::BasemapTileRequests(BasemapKind kind, std::string mapbox_token, std::string maptiler_key,
                                         std::string custom_template, std::vector<TileId> tiles,
                                         std::filesystem::path folder)
    : kind_(kind),
      mapbox_token_(std::move(mapbox_token)),
      maptiler_key_(std::move(maptiler_key)),
      custom_template_(std::move(custom_template)),
      tiles_(std::move(tiles)),
      folder_(std::move(folder)) {}

std::optional<TileDownloadRequest> BasemapTileRequests::next() {
  while (at_ < tiles_.size()) {
    const TileId t = tiles_[at_++];
    auto url = tile_url_for(kind_, t.z, t.x, t.y, false, mapbox_token_, maptiler_key_, custom_template_);
    if (!url) continue;
    return TileDownloadRequest{std::move(*url), tile_cache_file(folder_, t.z, t.x, t.y)};
  }
  return std::nullopt;
}

BasemapTileRequests basemap_tile_requests(BasemapKind kind, std::string mapbox_token,
                                          std::string maptiler_key, std::string custom_template,
                                          std::vector<TileId> tiles, std::filesystem::path folder) {
  return BasemapTileRequests(kind, std::move(mapbox_token), std::move(maptiler_key),
                             std::move(custom_template), std::move(tiles), std::move(folder));
}

std::vector<TileDownloadRequest> collect_requests(BasemapTileRequests requests) {
  std::vector<TileDownloadRequest> out;
  while (auto r = requests.next()) out.push_back(std::move(*r));
  return out;
}

}  // namespace gustline
