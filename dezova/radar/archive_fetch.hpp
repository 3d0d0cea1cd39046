#pragma once
// The Level II archive as the rest of the system reads it: a site's volumes
// around a day, one volume by name turned into a scan (through an optional
// volume cache folder), and the newest volume of a day. Calls block; run them
// on the runtime.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/result.hpp"
#include "base/runtime.hpp"
#include "dezova/radar/volume_cache.hpp"
#include "radar-archive/scan.hpp"
#include "radar-archive/volume/decode.hpp"

namespace dezova::level2 {

// A day's listing that failed reads "listing KLOT volumes of 2022-03-22: <cause>".
inline constexpr std::string_view kListingFailedPrefix = "listing ";

// The day's volume names in scan-time order, without the model-data files;
// identical requests within 20 s are answered from memory, and one made while
// the same day is being listed waits for that listing's answer.
base::Result<std::vector<std::string>> list_archive_day(std::string_view site, std::chrono::sys_days date,
                                                        const base::Clock& clock = base::clock());

// The user asked again: the next listing of the site's day goes to the
// store, whatever the memory holds or is being asked.
void forget_archive_day(std::string_view site, std::chrono::sys_days date);

// The day's volumes; for today with fewer than 24, topped up to 24 with the
// newest of yesterday.
base::Result<std::vector<std::string>> list_level2_volumes(std::string_view site, std::chrono::sys_days date,
                                                           const base::Clock& clock = base::clock());

// What a volume's download failed with when a web page came back in its place.
inline constexpr std::string_view kPageNotVolume = "an HTML page, not a volume";

// How a download uses the disk cache: read it first and store what was
// downloaded, or only store (a caller that must see the store's own copy).
enum class VolumeCacheUse : std::uint8_t { ReadAndStore, StoreOnly };

// One volume, from `cache_dir`/volumes/NAME when present, else downloaded (and
// stored there), decoded on the calling thread. With `first_cuts` alone, only
// the cuts it picks are decoded (archive_first_sweep_job), for a caller that
// draws one sweep; with `first_sweep` too, the whole volume is decoded and
// `first_sweep` is handed those cuts before it (archive_decode_job's
// handover: on a decoding thread while the other records decode on), for a
// caller that shows them while the rest decodes. Once the runtime's shutdown began,
// nothing more is read, downloaded or decoded.
base::Result<radar_archive::RadarScan> download_level2_volume(
    base::Runtime& runtime, std::string_view name, const std::optional<std::filesystem::path>& cache_dir,
    const radar_archive::WantedElevations& first_cuts = {},
    VolumeCacheUse use = VolumeCacheUse::ReadAndStore,
    const std::function<void(const radar_archive::RadarScan&)>& first_sweep = {});

// The volumes of a loop or a day, each as download_level2_volume gives it
// (no first sweep), downloaded and decoded side by side: as many at once as
// the cores this process may run on, at most kVolumesSideBySide. `each` gets
// every answer on the calling thread in the order of `names`, each as soon
// as it and those before it are ready.
inline constexpr std::size_t kVolumesSideBySide = 6;
void download_level2_volumes(
    base::Runtime& runtime, std::span<const std::string> names, const std::optional<std::filesystem::path>& cache_dir,
    const std::function<void(std::size_t, base::Result<radar_archive::RadarScan>)>& each);

// The number of volumes decoded at once for a batch of `n`.
std::size_t volumes_side_by_side(std::size_t n);

// The newest volume that list_level2_volumes names, always downloaded; a
// failed download or decode reads "NAME: why".
base::Result<radar_archive::RadarScan> fetch_latest_level2_volume(base::Runtime& runtime,
                                                                  std::string_view site,
                                                                  std::chrono::sys_days date,
                                                                  const base::Clock& clock = base::clock(),
                                                                  const radar_archive::WantedElevations& first_cuts = {});

// The same two without a disk cache: the volume's bytes come from `cache`
// (one download per volume however many callers ask, a caller asking during
// a download waits for it), for renders that draw one sweep each.
base::Result<radar_archive::RadarScan> download_level2_volume_shared(
    base::Runtime& runtime, std::string_view name, const radar_archive::WantedElevations& first_cuts = {},
    VolumeCache& cache = shared_volume_cache());
base::Result<radar_archive::RadarScan> fetch_latest_level2_volume_shared(
    base::Runtime& runtime, std::string_view site, std::chrono::sys_days date,
    const base::Clock& clock = base::clock(), const radar_archive::WantedElevations& first_cuts = {},
    VolumeCache& cache = shared_volume_cache());

}  // namespace dezova::level2
