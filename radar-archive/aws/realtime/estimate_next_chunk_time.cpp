/*
 * Predicts the wait for the next chunk in two stages: an interval measured from the newest chunk's
 * upload, then what is left of it now. The interval comes from the first source that can answer,
 * with measured history tried before the rotation model, and fixed values per waveform used once
 * the mapper has no slot for the next chunk. The helpers dereference the mapper and the coverage
 * pattern unchecked, so they may run only after next_chunk_interval has tested both pointers.
 */
#include "radar-archive/aws/realtime/estimate_next_chunk_time.hpp"

#include <cmath>

#include "base/log.hpp"
#include "base/numeric.hpp"

namespace radar_archive {

namespace {

using std::chrono::milliseconds;

constexpr std::string_view kEstimateNextChunkTimeLog =
    "radar_archive::aws::realtime::estimate_next_chunk_time";

// The first record chunk follows the volume's metadata after about this long.
constexpr milliseconds kAfterVolumeStart{8'500};
constexpr double kDegreesPerRotation = 360.0;
// The part of each rotation that is not spent collecting radials.
constexpr double kRotationOverheadS = 0.67;
constexpr double kClimbSPerDegree = 0.08;
constexpr double kClimbSettleS = 0.7;
constexpr double kUnknownRateS = 4.0;

milliseconds to_millis(double seconds) {
  return milliseconds(base::sat_cast<std::int64_t>(seconds * 1000.0));
}

// Ranges and cuts are parallel lists, so an index from one selects from the other. The size check
// covers a mapper that holds more ranges than the pattern has cuts. Sequence 1 lies in no range
// and gives null.
const ElevationCut* latest_cut(const ChunkIterator& it, std::uint64_t sequence) {
  auto index = it.elevation_chunk_mapper->elevation_index(sequence);
  if (!index || *index >= it.coverage_pattern->elevation_cuts.size()) return nullptr;
  return &it.coverage_pattern->elevation_cuts[*index];
}

std::optional<milliseconds> history_rule(const ChunkIterator& it, const ChunkId& latest) {
  const ElevationCut* cut = latest_cut(it, latest.sequence);
  if (!cut) return std::nullopt;
  const auto* records =
      it.timing_stats.find(ChunkTimingKey{latest.position, cut->channel_configuration, cut->waveform});
  // An empty record list has to leave here, because the averages below divide by its size.
  if (!records || records->empty()) return std::nullopt;
  std::int64_t sum_ms = 0;
  double sum_attempts = 0.0;
  for (const auto& r : *records) {
    sum_ms += r.interval.count();
    sum_attempts += static_cast<double>(r.attempts);
  }
  const auto n = static_cast<std::int64_t>(records->size());
  const std::int64_t average_ms = sum_ms / n;
  const double average_attempts = sum_attempts / static_cast<double>(n);
  // Each retry a chunk needed on average costs one more second of waiting.
  const auto extra = std::chrono::seconds(base::sat_cast<std::int64_t>(average_attempts) - 1);
  // Averages of 4500 ms and 3 attempts give 4500 ms plus 2 s, so 6500 ms.
  const milliseconds interval = milliseconds(average_ms) + extra;
  base::log_debug(kEstimateNextChunkTimeLog,
                  "Using historical average timing of {}ms and {} attempts for {}ms", average_ms,
                  average_attempts, interval.count());
  return interval;
}

milliseconds physical_model(const ChunkSlot& next, const ChunkSlot* current) {
  if (next.volume_start) {
    base::log_debug(kEstimateNextChunkTimeLog,
                    "Using physics model: interval={}ms (az_rate={:.1f} dps, first_in_sweep={})",
                    kAfterVolumeStart.count(), next.azimuth_rate_dps, next.first_in_elevation);
    return kAfterVolumeStart;
  }
  // The start slot keeps the default elevation of 0, so the first cut of a volume is modelled as a
  // climb from the horizon.
  const double current_elevation = current ? current->elevation_deg : 0.0;
  const double climb = std::abs(next.elevation_deg - current_elevation) * kClimbSPerDegree + kClimbSettleS;
  double seconds;
  // The test keeps both divisors away from zero. At 20 degrees per second and six chunks, a chunk
  // takes (18 - 0.67) / 6, about 2.89 s; if it also opens a cut one degree higher, the climb adds
  // 0.78 s.
  if (next.azimuth_rate_dps > 0.0 && next.chunk_count != 0) {
    seconds = (kDegreesPerRotation / next.azimuth_rate_dps - kRotationOverheadS) /
              static_cast<double>(next.chunk_count);
    if (next.first_in_elevation) seconds += climb;
  } else if (next.first_in_elevation) {
    seconds = climb + kUnknownRateS;
  } else {
    seconds = kUnknownRateS;
  }
  const milliseconds interval = to_millis(seconds);
  base::log_debug(kEstimateNextChunkTimeLog,
                  "Using physics model: interval={}ms (az_rate={:.1f} dps, first_in_sweep={})",
                  interval.count(), next.azimuth_rate_dps, next.first_in_elevation);
  return interval;
}

std::optional<milliseconds> legacy_rule(const ChunkIterator& it, const ChunkId& latest) {
  const ElevationCut* cut = latest_cut(it, latest.sequence);
  if (!cut) return std::nullopt;
  milliseconds interval{4'000};
  // Contiguous surveillance is tested first, so it decides the interval whatever the channel
  // configuration is.
  if (cut->waveform == Waveform::ContiguousSurveillance) {
    interval = milliseconds{11'000};
  } else if (cut->channel_configuration == ChannelConfiguration::ConstantPhase) {
    interval = milliseconds{7'000};
  }
  base::log_debug(kEstimateNextChunkTimeLog, "No metadata available, using legacy static estimation of {}ms",
                  interval.count());
  return interval;
}

}  // namespace

std::optional<milliseconds> next_chunk_interval(const ChunkIterator& it) {
  const ChunkId* latest = it.latest();
  if (!latest || !it.coverage_pattern || !it.elevation_chunk_mapper) return std::nullopt;
  if (latest->position == ChunkPosition::Start) return kAfterVolumeStart;

  const auto& slots = it.elevation_chunk_mapper->slots;
  const std::uint64_t s = latest->sequence;
  // The slot of the next chunk is at index s, so this holds when the newest chunk is the last one
  // mapped or lies beyond. For the last one legacy_rule still finds a cut; beyond it there is none
  // and the result is empty.
  if (slots.size() < s + 1) {
    if (s == 1) return std::nullopt;
    return legacy_rule(it, *latest);
  }
  const ChunkSlot& next = slots[s];
  const ChunkSlot* current = s >= 1 ? &slots[s - 1] : nullptr;
  // Sequence 1 belongs to no cut, so history has no key to look up and the model is used directly.
  if (s == 1) return physical_model(next, current);
  if (auto history = history_rule(it, *latest)) return history;
  if (!current) return legacy_rule(it, *latest);
  return physical_model(next, current);
}

std::optional<milliseconds> estimate_next_chunk_time(const ChunkIterator& it, const base::Clock& clock) {
  auto interval = next_chunk_interval(it);
  if (!interval) return std::nullopt;
  // A present interval proves that latest() was not null, so it is dereferenced without another
  // test.
  const ChunkId* latest = it.latest();
  // Without an upload time the interval counts from now and is returned almost whole. With one, a
  // chunk uploaded 3 s ago and an interval of 4 s leave 1 s.
  const base::SysTime base_time = latest->upload_time ? *latest->upload_time : clock.now();
  const base::SysTime expected = base_time + *interval;
  const base::SysTime now = clock.now();
  if (now >= expected) return std::nullopt;
  return std::chrono::duration_cast<milliseconds>(expected - now);
}

}  // namespace radar_archive
