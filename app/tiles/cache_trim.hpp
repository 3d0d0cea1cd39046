#pragma once
// The disk caches under the cache folder: their caps, the trims a start runs
// on the runtime's blocking pool (the window never waits for them; the
// record's shutdown does), and the usage list of the settings window's
// storage section.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace base {
class Runtime;
}

namespace gustline {

inline constexpr std::uint64_t kMiB = 1'048'576;
inline constexpr std::uint64_t kDefaultVolumeCacheCap = 2'147'483'648;    // 2 GiB
inline constexpr std::uint64_t kDefaultVectorTileCacheCap = 524'288'000;  // 500 MiB
inline constexpr std::uint64_t kSmallCacheCap = 52'428'800;               // 50 MiB

// A cap setting in MiB as bytes; 0 gives the default.
std::uint64_t cache_cap_bytes(std::uint32_t setting_mb, std::uint64_t default_cap);

struct CacheCaps {
  std::uint64_t volumes = kDefaultVolumeCacheCap;
  std::uint64_t vector_tiles = kDefaultVectorTileCacheCap;
};

// Queues the three trims of a start, each a job of its own on the blocking
// pool: `volumes`; `zones`, `raob`, `snapshots` and `pficons` (50 MiB each);
// `vector`.
void start_cache_trims(base::Runtime& runtime, const std::filesystem::path& cache_folder, CacheCaps caps);

struct CacheUsageRow {
  std::optional<std::uint64_t> limit_bytes;  // none: the row has no cap
  std::filesystem::path folder;
  std::string_view label;
  std::uint64_t size_bytes = 0;
};

// Bytes below a folder; links count with their own size and are not
// followed; what cannot be read counts nothing.
std::uint64_t folder_size(const std::filesystem::path& folder);

// The seven rows of the storage section, in their fixed order; empty
// without a cache folder. Walks whole trees: never call it on the UI thread.
std::vector<CacheUsageRow> measure_cache_usage(const std::optional<std::filesystem::path>& cache_folder,
                                               CacheCaps caps);

}  // namespace gustline
