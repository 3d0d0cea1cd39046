/*
 * Gets tile bodies from disk or the network, names the files they are kept in and holds cache
 * folders to a size. fetch_tile_bytes_cached is the full path: fetch_tile_bytes reads the file or
 * downloads, and store_tile_bytes writes what was downloaded. fetch_tiles_side_by_side spreads
 * downloads over threads and bypasses the disk. prune_cache_folder goes by modification time,
 * which a cache hit does not renew here, so files leave by age and not by last use.
 */
#include "app/tiles/cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "app/tiles/tile_store.hpp"
#include "base/fs.hpp"
#include "base/http.hpp"
#include "base/log.hpp"

namespace gustline {
namespace {

constexpr std::string_view kTileCacheLog = "gustline::tiles";

// The whole regular file, or nothing (missing, unreadable, a folder, a pipe
// or device put in its place, or more than any tile reply can be).
std::optional<std::string> read_cache_file(const std::filesystem::path& path) {
  auto bytes = base::read_regular_file(path, kTileBodyCap);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

struct PruneEntry {
  std::int64_t mtime_ns;
  std::uint64_t size;
  std::filesystem::path path;
};

// Depth first, entries in the order the folder lists them. Folders that cannot
// be opened and entries that cannot be read are passed over.
void walk_cache_folder(const std::filesystem::path& dir, std::vector<PruneEntry>& entries) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec), end;
  // An error while stepping ends this folder's walk, but the entries gathered so far stay in the
  // list.
  for (; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path& p = it->path();
    struct stat st {};
    // lstat looks at the link itself, so a link to a folder is not entered and pruning stays
    // inside the tree.
    if (::lstat(p.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      walk_cache_folder(p, entries);
      continue;
    }
    const std::int64_t ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    entries.push_back({ns, static_cast<std::uint64_t>(st.st_size), p});
  }
}

}  // namespace

std::uint64_t tile_cache_cap(std::uint64_t tile_disk_cache_mb) {
  if (tile_disk_cache_mb == 0) return kDefaultTileCacheCap;
  constexpr std::uint64_t mib = 1'048'576;
  // A product too large for 64 bits becomes the largest cap instead of wrapping round to a small
  // one, which would empty the cache.
  if (tile_disk_cache_mb > UINT64_MAX / mib) return UINT64_MAX;
  return tile_disk_cache_mb * mib;
}

std::optional<std::string> read_tile_cache_file(const std::filesystem::path& cache_path) {
  return read_cache_file(cache_path);
}

base::Result<TileBytes> fetch_tile_bytes(const base::HttpClient& client, std::string_view url,
                                         const std::optional<std::filesystem::path>& cache_path) {
  // A file that is missing or can't be read is no error; the download below takes its place.
  if (cache_path) {
    if (auto cached = read_cache_file(*cache_path)) return TileBytes{std::move(*cached), true};
  }
  auto response = client.get(std::string(url));
  if (!response) return base::fail(std::move(response.error()));
  // basemap_failure finds the number by the words "HTTP status ", so the two texts must change
  // together.
  if (response->status >= 400 && response->status <= 599)
    return base::fail(fmt::format("HTTP status {} for {}", response->status, loggable_tile_url(url)));
  return TileBytes{std::move(response->body), false};
}

base::Status store_tile_bytes(const std::filesystem::path& cache_path, std::string_view body) {
  std::error_code ec;
  if (cache_path.has_parent_path()) std::filesystem::create_directories(cache_path.parent_path(), ec);
  // A folder that exists already leaves ec clear, so only a real failure ends here.
  if (ec)
    return base::fail(fmt::format("cannot create {}: {}", cache_path.parent_path().string(), ec.message()));
  return base::write_file_atomic(cache_path, body);
}

base::Result<std::string> fetch_tile_bytes_cached(const base::HttpClient& client, std::string_view url,
                                                  const std::optional<std::filesystem::path>& cache_path,
                                                  const TileBodyCheck& keep) {
  auto bytes = fetch_tile_bytes(client, url, cache_path);
  if (!bytes) return base::fail(std::move(bytes.error()));
  // A cache hit is not written back, which also leaves its modification time alone. A body that
  // `keep` turns down is still returned, just not stored, so the caller must judge it for itself.
  if (cache_path && !bytes->from_cache && (!keep || keep(bytes->body))) {
    if (auto stored = store_tile_bytes(*cache_path, bytes->body); !stored)
      base::log_debug(kTileCacheLog, "tile cache write: {}", stored.error());
  }
  return std::move(bytes->body);
}

std::vector<base::Result<TileBytes>> fetch_tiles_side_by_side(const base::HttpClient& client,
                                                              std::span<const std::string> urls) {
  // Every slot exists before a thread starts, so the vector never grows while others write to it.
  std::vector<base::Result<TileBytes>> out(urls.size(), base::fail("not fetched"));
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // fetch_add hands each index to one thread only, so no two write the same slot and no lock is
    // needed.
    for (std::size_t i; (i = next.fetch_add(1)) < urls.size();)
      out[i] = fetch_tile_bytes(client, urls[i], std::nullopt);
  };
  {
    // Leaving this block joins the threads, so `out` is complete before it is returned and
    // outlives everyone writing to it.
    std::vector<std::jthread> threads;
    const std::size_t helpers = std::min(urls.size(), kTileFetchThreads);
    // Counting starts at 1 because the calling thread works as well: 5 URLs start 4 threads, and
    // 100 start 31.
    for (std::size_t k = 1; k < helpers; ++k) threads.emplace_back(work);
    work();
  }
  return out;
}

std::uint32_t fnv1a_32(std::string_view bytes) {
  std::uint32_t h = 0x811c9dc5u;
  // Unsigned bytes matter: a signed char of 0x80 or more would be sign-extended and change the
  // upper bits of the hash.
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

std::string basemap_tile_cache_key(BasemapKind kind, bool high_dpi, std::string_view custom_template) {
  // Hashing the template gives a changed template another folder, so tiles of the old one are not
  // shown for it.
  if (kind == BasemapKind::custom) return fmt::format("custom-{:08x}", fnv1a_32(custom_template));
  const std::string key(basemap_key(kind));
  if (is_mapbox_kind(kind) || is_maptiler_kind(kind)) return key + "-512";
  if (is_carto_kind(kind) && high_dpi) return key + "-2x";
  return key;
}

std::filesystem::path tile_cache_file(const std::filesystem::path& folder, std::uint8_t z, std::uint32_t x,
                                      std::uint32_t y) {
  return folder / std::to_string(z) / std::to_string(x) / std::to_string(y);
}

void prune_cache_folder(const std::filesystem::path& folder, std::string_view label, std::uint64_t cap) {
  std::vector<PruneEntry> entries;
  walk_cache_folder(folder, entries);
  std::uint64_t total = 0;
  for (const auto& e : entries) total += e.size;
  if (total <= cap) return;

  // Files with equal times keep the order in which the walk found them.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const PruneEntry& a, const PruneEntry& b) { return a.mtime_ns < b.mtime_ns; });
  std::uint64_t freed = 0;
  // With a total of 120, a cap of 100 and files of 15 each, the first deletion leaves 105 and the
  // second 90, where the loop stops.
  for (const auto& e : entries) {
    if (total - freed <= cap) break;
    // A file already gone (another pruning pass over the same folder got
    // there first) no longer takes room either; counting it keeps two passes
    // from deleting past the cap between them.
    if (::unlink(e.path.c_str()) == 0 || errno == ENOENT) freed += e.size;
  }
  base::log_info(kTileCacheLog, "{}: {:.0f} MB over cap, freed {:.0f} MB", label,
                 static_cast<double>(total - cap) / 1'000'000.0, static_cast<double>(freed) / 1'000'000.0);
}

}  // namespace gustline
