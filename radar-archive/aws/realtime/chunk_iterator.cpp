/*
 * Walks a site's real-time feed by working out the name of the chunk that should come next and
 * trying to download it. chunk_iterator_start picks the volume and its newest chunk and tries to
 * get a layout from the start chunk. chunk_iterator_try_next then steps by sequence, or turns to
 * the next volume when the layout's final sequence is reached or the uploads stall. Chunks it
 * accepts pass through take_chunk, which updates the ChunkIterator that later calls read. Stepping
 * within a volume needs the mapper, so a walk begun mid-volume depends on a start chunk having
 * been adopted.
 */
#include "radar-archive/aws/realtime/chunk_iterator.hpp"

#include <utility>

#include "base/http.hpp"
#include "base/log.hpp"
#include "radar-archive/aws/archive.hpp"
#include "radar-archive/volume/decode.hpp"
#include "radar-archive/volume/records.hpp"

namespace radar_archive {

namespace {

constexpr std::string_view kChunkIteratorLog = "radar_archive::aws::realtime::chunk_iterator";
// Enough for the longest pattern: the newest chunk is the last one listed.
constexpr std::uint64_t kNewestChunkListing = 100;

// The newest chunk of a volume; none when the volume lists no chunk.
RadarResult<std::optional<DownloadedChunk>> fetch_latest_chunk_in_volume(std::string_view site,
                                                                         std::uint64_t volume) {
  auto listed = list_chunks_in_volume(site, volume, kNewestChunkListing);
  if (!listed) return std::unexpected(std::move(listed.error()));
  if (listed->empty()) return std::optional<DownloadedChunk>{};
  auto chunk = download_chunk(site, listed->back());
  if (!chunk) return std::unexpected(std::move(chunk.error()));
  return std::optional<DownloadedChunk>(std::move(*chunk));
}

void adopt_pattern(ChunkIterator& it, CoveragePattern pattern) {
  // The mapper is built first because the next line moves the cuts away with the pattern.
  it.elevation_chunk_mapper = build_elevation_chunk_mapper(pattern.elevation_cuts);
  it.coverage_pattern = std::move(pattern);
}

// The bookkeeping of a chunk taken in: a start chunk brings the volume's
// layout, and the interval since the previous upload joins the history.
DownloadedChunk take_chunk(ChunkIterator& it, DownloadedChunk chunk) {
  if (chunk.id.position == ChunkPosition::Start) chunk_iterator_adopt_start_chunk(it, chunk.data);
  // The pause between two volumes stays out of the history, because record_chunk_timing drops
  // sequence 1.
  if (chunk.id.upload_time && it.last_upload_time) {
    record_chunk_timing(it.timing_stats, it.coverage_pattern, it.elevation_chunk_mapper, chunk.id.position,
                        chunk.id.sequence, *chunk.id.upload_time - *it.last_upload_time, 1);
  }
  // Assigned even when absent: the next chunk then records no interval instead of one that spans
  // two chunks, and stalled() stays false until a time is known again.
  it.last_upload_time = chunk.id.upload_time;
  it.latest_chunk = chunk.id;
  return chunk;
}

// One attempt at the newest chunk of `volume`; every failure is "not yet"
// but a cancelled request (the program is closing: every later one fails at
// once too). With `newer_than`, a chunk uploaded no later than it is old and
// not taken.
RadarResult<std::optional<DownloadedChunk>> fetch_next_volume_start(ChunkIterator& it, std::uint64_t volume,
                                                                    std::optional<base::SysTime> newer_than) {
  auto newest = fetch_latest_chunk_in_volume(it.site, volume);
  // Cancellation is tested before the general failure branch, which would turn it into "not yet"
  // and keep the caller asking.
  if (!newest && base::http_requests_cancelled()) return std::unexpected(std::move(newest.error()));
  if (!newest) {
    base::log_debug(kChunkIteratorLog, "Error fetching volume start: {}", debug_string(newest.error()));
    return std::optional<DownloadedChunk>{};
  }
  if (!*newest) return std::optional<DownloadedChunk>{};
  // An absent upload time compares below any present one, so a chunk without a time counts as old
  // here.
  if (newer_than && !((*newest)->id.upload_time > newer_than)) return std::optional<DownloadedChunk>{};
  return std::optional<DownloadedChunk>(take_chunk(it, std::move(**newest)));
}

// Without an upload time there is nothing to measure from, so the volume never counts as stalled.
// The limit is inclusive: exactly 120 seconds is a stall.
bool stalled(const ChunkIterator& it, const base::Clock& clock) {
  return it.last_upload_time && clock.now() - *it.last_upload_time >= kVolumeStallAfter;
}

}  // namespace

std::uint64_t ChunkIterator::volume() const {
  if (const auto* id = latest()) return id->volume;
  return std::get<std::uint64_t>(latest_chunk);
}

std::uint64_t next_volume(std::uint64_t volume) {
  // 998 gives 999, and 999 wraps to 1, as the ring has no volume 0.
  return volume >= kVolumeRing ? 1 : volume + 1;
}

RadarResult<ChunkIteratorStart> chunk_iterator_start(std::string_view site) {
  if (!is_site_identifier(site))
    return std::unexpected(RadarDataError(AwsError::InvalidSiteIdentifier{std::string(site)}));
  auto volume = get_latest_volume(site);
  if (!volume) return std::unexpected(std::move(volume.error()));
  if (!*volume) return std::unexpected(RadarDataError(AwsError::LatestVolumeNotFound{}));
  base::log_debug(kChunkIteratorLog, "ChunkIterator initialized for site {} at volume {}", site, **volume);

  ChunkIterator it;
  it.site = std::string(site);
  it.latest_chunk = **volume;

  auto newest = fetch_latest_chunk_in_volume(site, **volume);
  if (!newest) return std::unexpected(std::move(newest.error()));
  // The folder had a chunk when get_latest_volume probed it but lists none now.
  if (!*newest) return std::unexpected(RadarDataError(AwsError::ExpectedChunkNotFound{}));
  DownloadedChunk chunk = std::move(**newest);
  // Set directly rather than through take_chunk: there is no earlier upload to time against, and
  // the layout is handled below.
  it.last_upload_time = chunk.id.upload_time;
  it.latest_chunk = chunk.id;

  std::optional<DownloadedChunk> start_chunk;
  if (chunk.id.position == ChunkPosition::Start) {
    chunk_iterator_adopt_start_chunk(it, chunk.data);
  } else {
    // All chunks of a volume share the date and time in their names, so the start chunk's name
    // follows from any of them: 20240501-120000-007-I leads to 20240501-120000-001-S.
    auto start_id = make_chunk_id(it.site, chunk.id.volume, chunk.id.date_time, 1, ChunkPosition::Start);
    // Without it the start still succeeds; the walker then has no layout.
    if (auto start = download_chunk(site, start_id)) {
      chunk_iterator_adopt_start_chunk(it, start->data);
      start_chunk = std::move(*start);
    }
  }
  return ChunkIteratorStart{std::move(chunk), std::move(start_chunk), std::move(it)};
}

RadarResult<std::optional<DownloadedChunk>> chunk_iterator_try_next(ChunkIterator& it,
                                                                    const base::Clock& clock) {
  const ChunkId* latest = it.latest();
  if (!latest) return fetch_next_volume_start(it, it.volume(), std::nullopt);
  // Without a layout the final sequence is unknown, so this error repeats until
  // chunk_iterator_adopt_start_chunk succeeds.
  if (!it.elevation_chunk_mapper)
    return std::unexpected(RadarDataError(AwsError::FailedToDetermineNextChunk{}));

  const std::uint64_t final_sequence = it.elevation_chunk_mapper->final_sequence();
  if (latest->sequence == final_sequence)
    return fetch_next_volume_start(it, next_volume(latest->volume), std::nullopt);

  if (stalled(it, clock)) {
    // Only a volume begun after our newest chunk counts: the next folder of
    // the ring may still hold a volume of the previous lap.
    auto moved = fetch_next_volume_start(it, next_volume(latest->volume), it.last_upload_time);
    // Returns a cancelled request or a chunk of the newer volume. An absent result left the
    // iterator untouched, so `latest` still points at the same chunk and the current volume is
    // asked once more.
    if (!moved || *moved) return moved;
  }

  const std::uint64_t sequence = latest->sequence + 1;
  auto next = make_chunk_id(it.site, latest->volume, latest->date_time, sequence,
                            sequence == final_sequence ? ChunkPosition::End : ChunkPosition::Intermediate);
  auto chunk = download_chunk(it.site, next);
  if (!chunk) {
    // Only a missing object means "not yet"; other failures go to the caller. Either way
    // take_chunk has not run, so the next call asks for the same sequence.
    if (auto aws = chunk.error().get_if<RadarDataError::AWS>();
        aws && aws->error.is<AwsError::S3ObjectNotFound>()) {
      base::log_debug(kChunkIteratorLog, "Chunk {} not yet available", next.name);
      return std::optional<DownloadedChunk>{};
    }
    base::log_debug(kChunkIteratorLog, "Error downloading chunk: {}", debug_string(chunk.error()));
    return std::unexpected(std::move(chunk.error()));
  }
  return std::optional<DownloadedChunk>(take_chunk(it, std::move(*chunk)));
}

void record_chunk_timing(ChunkTimingStats& stats, const std::optional<CoveragePattern>& pattern,
                         const std::optional<ElevationChunkMapper>& mapper, ChunkPosition position,
                         std::uint64_t sequence, std::chrono::milliseconds interval, std::uint64_t attempts) {
  if (!pattern || !mapper || sequence == 1) return;
  auto index = mapper->elevation_index(sequence);
  // The mapper's index is checked against the pattern before use, since the two arrive as separate
  // arguments.
  if (!index || *index >= pattern->elevation_cuts.size()) return;
  const auto& cut = pattern->elevation_cuts[*index];
  // Cuts with the same position, channel configuration and waveform share one history, whatever
  // their elevation.
  stats.add(ChunkTimingKey{position, cut.channel_configuration, cut.waveform},
            ChunkTiming{interval, attempts});
}

RadarResult<CoveragePattern> read_start_chunk_coverage_pattern(const ChunkData& chunk) {
  if (!chunk.is_start()) return std::unexpected(RadarDataError::MissingCoveragePattern{});
  const ByteView bytes = chunk.bytes();
  if (bytes.size() < kVolumeHeaderBytes)
    return std::unexpected(RadarDataError::TruncatedRecord{kVolumeHeaderBytes, bytes.size()});
  auto records = volume_records(bytes);
  if (!records) return std::unexpected(std::move(records.error()));
  // Records are decoded in order only until one yields a pattern, so a bad record after it does no
  // harm, while one before it fails the call.
  for (const auto& record : *records) {
    auto decoded = decode_volume_record(record, /*keep_legacy=*/false);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    if (decoded->coverage_pattern) return std::move(*decoded->coverage_pattern);
  }
  return std::unexpected(RadarDataError::MissingCoveragePattern{});
}

void chunk_iterator_adopt_start_chunk(ChunkIterator& it, const ChunkData& start) {
  // The error is dropped on purpose of the interface: the function returns nothing, and a caller
  // can tell a missing layout by an empty elevation_chunk_mapper.
  if (auto pattern = read_start_chunk_coverage_pattern(start)) adopt_pattern(it, std::move(*pattern));
}

}  // namespace radar_archive
