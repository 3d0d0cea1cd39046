#pragma once
// The tile disk cache: one file per tile holding exactly the response body,
// the cache keys that keep sources apart, and pruning of a cache folder to
// its size cap (shared by every cache folder of the program).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/tiles/basemap.hpp"
#include "base/result.hpp"

namespace base {
class HttpClient;
}

namespace gustline {

// 500 MiB, when the setting is 0 or there is no settings record.
inline constexpr std::uint64_t kDefaultTileCacheCap = 524'288'000;

// The tile cache cap in bytes from the `tile_disk_cache_mb` setting.
std::uint64_t tile_cache_cap(std::uint64_t tile_disk_cache_mb);

// Whether a downloaded body may be kept on disk; a failure says why not.
using TileBodyCheck = std::function<base::Status(std::string_view body)>;

struct TileBytes {
  std::string body;
  bool from_cache = false;
};

// The cache file's bytes when it is a regular file that can be read whole
// (at most kTileBodyCap); nothing otherwise.
std::optional<std::string> read_tile_cache_file(const std::filesystem::path& cache_path);

// The cache file's bytes when it can be read whole (an empty file too),
// otherwise a GET of `url`; a status of 400 to 599 is an error. Writes nothing.
base::Result<TileBytes> fetch_tile_bytes(const base::HttpClient& client, std::string_view url,
                                         const std::optional<std::filesystem::path>& cache_path);

// The tiles of one picture, fetched side by side with no cache: a silent
// server costs the picture one time-out, not one per tile. A 1000-pixel
// picture covers at most 36 tiles, so all but the largest are asked at once
// (kTileFetchThreads). Results in the order of `urls`.
inline constexpr std::size_t kTileFetchThreads = 32;
std::vector<base::Result<TileBytes>> fetch_tiles_side_by_side(const base::HttpClient& client,
                                                              std::span<const std::string> urls);

// Creates the parent folders and replaces the file atomically, so a reader
// (or a crash) never leaves half a tile behind.
base::Status store_tile_bytes(const std::filesystem::path& cache_path, std::string_view body);

// fetch_tile_bytes, and a downloaded body is written to `cache_path` when
// `keep` accepts it (no check: always). Write failures are ignored.
base::Result<std::string> fetch_tile_bytes_cached(const base::HttpClient& client, std::string_view url,
                                                  const std::optional<std::filesystem::path>& cache_path,
                                                  const TileBodyCheck& keep = {});

// 32-bit FNV-1a (offset basis 0x811c9dc5, prime 16777619).
std::uint32_t fnv1a_32(std::string_view bytes);

// The folder name of a basemap's tiles in the tile folder: 512-pixel Mapbox
// and MapTiler tiles, double-resolution CARTO tiles and each custom template
// get folders of their own.
std::string basemap_tile_cache_key(BasemapKind kind, bool high_dpi, std::string_view custom_template);

// folder / z / x / y, without extension.
std::filesystem::path tile_cache_file(const std::filesystem::path& folder, std::uint8_t z, std::uint32_t x,
                                      std::uint32_t y);

// Deletes the oldest files below `folder` until the total is at most `cap`
// bytes, and logs one line with `label` when it had to. Symbolic links count
// as files and are not followed.
void prune_cache_folder(const std::filesystem::path& folder, std::string_view label, std::uint64_t cap);

}  // namespace gustline
