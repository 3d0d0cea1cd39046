#pragma once
// The real-time feed's addressing: a site's 999 volume folders used as a
// ring, chunk names SITE/VOL/YYYYMMDD-HHMMSS-NNN-T, the listing and download
// of chunks, and the search for the volume a site is writing now.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "radar-archive/error.hpp"
#include "radar-archive/volume/decode.hpp"
#include "radar-archive/volume/records.hpp"

namespace radar_archive {

inline constexpr std::uint64_t kVolumeRing = 999;

enum class ChunkPosition : std::uint8_t { Start = 0, Intermediate = 1, End = 2 };
char chunk_position_letter(ChunkPosition p);

struct ChunkId {
  std::string site;
  std::string name;
  std::uint64_t volume = 0;
  std::uint64_t sequence = 0;
  std::chrono::sys_seconds date_time{};  // the volume's start time
  std::optional<base::SysTime> upload_time;
  ChunkPosition position = ChunkPosition::Start;

  bool operator==(const ChunkId&) const = default;
};

// What a payload's bytes say it is: a whole volume file or one bare record.
enum class ChunkPayloadKind : std::uint8_t { Start, Record };

struct DownloadedChunk {
  ChunkId id;
  ChunkData data;
};

RadarResult<ChunkId> parse_chunk_name(std::string site, std::uint64_t volume, std::string name,
                                      std::optional<base::SysTime> upload_time);
ChunkId make_chunk_id(std::string site, std::uint64_t volume, std::chrono::sys_seconds date_time,
                      std::uint64_t sequence, ChunkPosition position,
                      std::optional<base::SysTime> upload_time = std::nullopt);

std::string chunk_key(std::string_view site, std::uint64_t volume, std::string_view name);
std::string volume_prefix(std::string_view site, std::uint64_t volume);

// The payload's class from its bytes: "AR2" leads a start chunk, "BZ" at
// offset 4 marks a record.
RadarResult<ChunkPayloadKind> classify_chunk_payload(ByteView bytes);

RadarResult<std::vector<ChunkId>> list_chunks_in_volume(std::string_view site, std::uint64_t volume,
                                                        std::uint64_t max_keys);
RadarResult<DownloadedChunk> download_chunk(std::string_view site, const ChunkId& id);

// Values compare with an absent value below every present one.
using SearchValue = std::optional<base::SysTime>;
using SearchProbe = std::function<RadarResult<SearchValue>(std::size_t index)>;
// Of the indices 0..count-1 probed while bisecting towards `target`, the one
// whose value is the greatest not above `target`; none when every probe was absent.
RadarResult<std::optional<std::size_t>> search(std::size_t count, base::SysTime target,
                                               const SearchProbe& probe);

// The volume number (1..999) whose first chunk is the newest; none when the
// site has no chunks. One listing of the site's folders, then a bisection
// of those folders in ring order, one listing each, at most
// latest_volume_probe_budget(folders) of them.
RadarResult<std::optional<std::uint64_t>> get_latest_volume(std::string_view site);
// 4 + the bits of `folders` (14 for a full ring of 999): the bisection's
// ceil(log2(folders + 1)) halvings, its first probe, its first folder found,
// the probe at the low end it restarts from, and one for a folder emptied
// while it is searched.
std::size_t latest_volume_probe_budget(std::size_t folders);
// The most listings a live start makes before its first chunk download:
// the folders, the search, and the newest folder's chunks.
inline constexpr std::size_t kMostLiveStartListings = 1 + 14 + 1;

}  // namespace radar_archive
