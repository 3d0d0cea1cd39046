#pragma once
// The offline pack of the view: the tile lists of a box (the basemap's own
// raster tiles, the vector street tiles, the terrain tiles), the start that
// joins them and hands them to the download workers, the cancel, and the
// drain that counts the workers' outcomes each frame.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/pane/view_bounds.hpp"
#include "app/state/app_parts.hpp"
#include "app/tiles/basemap.hpp"
#include "app/tiles/prefetch.hpp"
#include "app/ui/panel/startup_pack.hpp"

namespace gustline {

struct TileStore;

// More tiles than this (2000 MB at 25 kB a tile) is no pack: refused before
// any list is built.
inline constexpr std::uint64_t kMaxPackTiles = 80'000;

// The raster tiles of `kind` over the box for zooms lo..min(hi, the kind's
// limit); none without a cache folder or for the satellite loops.
std::vector<TileDownloadRequest> basemap_pack_requests(const TileStore& store, BasemapKind kind,
                                                       const ViewBounds& box, std::uint8_t lo, std::uint8_t hi);
// The vector tiles over the box for zooms lo..min(hi, 14); none without the
// template or the folder.
std::vector<TileDownloadRequest> vector_pack_requests(const std::optional<std::string>& tile_template,
                                                      const std::optional<std::filesystem::path>& folder,
                                                      const ViewBounds& box, std::uint8_t lo, std::uint8_t hi);
// The terrain tiles over the box at the current terrain zoom.
std::vector<TileDownloadRequest> terrain_pack_requests(const std::optional<std::filesystem::path>& tile_folder,
                                                       const ViewBounds& box);

enum class TilePackStart : std::uint8_t {
  started,
  running,       // a pack runs already: the ask is dropped
  nothing,       // every tile is on disk already (or none can be had)
  too_large,     // more than kMaxPackTiles
};

// The pack of the active pane's view. `config` is for tests (rewrites).
TilePackStart start_offline_pack(AppUi& app, AppMapState& map, AppSettings& settings, AppServices& services,
                                 PrefetchConfig config = {});
void cancel_offline_pack(AppMapState& map);
// Takes the outcomes that arrived. The job ends when every tile answered, or
// when the workers ended without answering all (the rest count as failed).
// True while it still runs (the caller asks for a frame in 250 ms).
bool drain_offline_pack(AppMapState& map);

// What the "Startup & offline" body asked for: the startup view saved from
// the active pane or cleared, the pack options, a download or its cancel.
void apply_startup_pack_outcome(AppUi& app, AppMapState& map, AppSettings& settings, AppServices& services,
                                const StartupPackOutcome& outcome);

}  // namespace gustline
