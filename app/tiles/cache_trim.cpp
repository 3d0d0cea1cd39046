/*
 * Trims the cache folders in the background at start and measures what they hold.
 * start_cache_trims only queues jobs that call prune_cache_folder, while measure_cache_usage does
 * its walking on the calling thread, with folder_size for the subfolders.
 */
#include "app/tiles/cache_trim.hpp"

#include <sys/stat.h>

#include <system_error>

#include "app/background/spawn.hpp"
#include "app/tiles/cache.hpp"

namespace gustline {

std::uint64_t cache_cap_bytes(std::uint32_t setting_mb, std::uint64_t default_cap) {
  // Widened before multiplying, since a setting of 4096 already gives 2^32, too much for 32 bits.
  return setting_mb == 0 ? default_cap : std::uint64_t{setting_mb} * kMiB;
}

void start_cache_trims(base::Runtime& runtime, const std::filesystem::path& cache_folder, CacheCaps caps) {
  // The jobs capture paths and caps by value, because they may run after this function has
  // returned.
  spawn_blocking_detached(runtime, [folder = cache_folder / "volumes", cap = caps.volumes] {
    prune_cache_folder(folder, "volume cache", cap);
  });
  spawn_blocking_detached(runtime, [cache_folder] {
    static constexpr std::pair<std::string_view, std::string_view> kSmall[] = {
        {"zones", "zone cache"},
        {"raob", "RAOB cache"},
        {"snapshots", "snapshot cache"},
        {"pficons", "placefile icon cache"},
    };
    // The cap applies to each folder separately, not to the four together.
    for (const auto& [name, label] : kSmall) prune_cache_folder(cache_folder / name, label, kSmallCacheCap);
  });
  spawn_blocking_detached(runtime, [folder = cache_folder / "vector", cap = caps.vector_tiles] {
    prune_cache_folder(folder, "tile cache", cap);
  });
}

std::uint64_t folder_size(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::uint64_t total = 0;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    // An error code of its own lets one unreadable entry be skipped without ending the loop, which
    // stops on ec.
    std::error_code e;
    const auto status = it->symlink_status(e);
    if (e) continue;
    if (fs::is_directory(status)) {
      total += folder_size(it->path());
    } else if (fs::is_symlink(status)) {
      // A link counts with its own size; what it points to is not walked.
      struct stat st {};
      if (::lstat(it->path().c_str(), &st) == 0) total += static_cast<std::uint64_t>(st.st_size);
    } else {
      const auto size = it->file_size(e);
      if (!e) total += size;
    }
  }
  return total;
}

std::vector<CacheUsageRow> measure_cache_usage(const std::optional<std::filesystem::path>& cache_folder,
                                               CacheCaps caps) {
  namespace fs = std::filesystem;
  if (!cache_folder) return {};
  const fs::path& c = *cache_folder;
  // The order is relied on below: rows 0 to 5 are measured as whole trees and row 6 takes the
  // loose files. A row put in between means changing both the loop bound and that index.
  std::vector<CacheUsageRow> rows = {
      {caps.vector_tiles, c / "tiles", "Map tiles", 0},
      {caps.vector_tiles, c / "vector", "Vector tiles", 0},
      {caps.volumes, c / "volumes", "Radar volumes", 0},
      {kSmallCacheCap, c / "zones", "Zone geometry", 0},
      {kSmallCacheCap, c / "raob", "Soundings (RAOB)", 0},
      {kSmallCacheCap, c / "snapshots", "Server snapshots", 0},
      {std::nullopt, c, "Other cached files", 0},
  };
  for (std::size_t i = 0; i < 6; ++i) rows[i].size_bytes = folder_size(rows[i].folder);
  std::error_code ec;
  // Row 6 names the cache folder itself, so folder_size would count the other rows again; only
  // regular entries directly inside it are added.
  for (fs::directory_iterator it(c, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e;
    const auto status = it->symlink_status(e);
    if (e || fs::is_directory(status) || fs::is_symlink(status)) continue;
    const auto size = it->file_size(e);
    if (!e) rows[6].size_bytes += size;
  }
  return rows;
}

}  // namespace gustline
