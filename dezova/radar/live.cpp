#include "dezova/radar/live.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <future>
#include <optional>
#include <utility>

#include "base/log.hpp"
#include "dezova/radar/decode_tasks.hpp"
#include "dezova/radar/live_merge.hpp"
#include "radar-archive/aws/realtime/estimate_next_chunk_time.hpp"

namespace dezova {

namespace {

using radar_archive::ChunkData;
using radar_archive::ChunkId;
using radar_archive::ChunkIterator;
using radar_archive::ChunkPosition;
using radar_archive::DownloadedChunk;
using radar_archive::SharedScan;

constexpr std::string_view kLiveLog = "dezova::live";
constexpr std::chrono::milliseconds kNoEstimateWait{2'000};
constexpr std::chrono::milliseconds kShortestWait{1'000};
constexpr std::chrono::milliseconds kLongestWait{15'000};
// Waits are slept in steps of at most this, so a stop is seen within a step.
constexpr std::chrono::milliseconds kSleepStep{1'000};

// The payloads of the volume being received, in the order they were taken
// in, and how many of them the last decode saw.
struct LiveChunkList {
  std::vector<ChunkData> chunks;
  std::size_t decoded = 0;
  // Which volume the list holds: one decode never mixes two volumes.
  std::uint64_t volume = 0;
  std::chrono::sys_seconds date_time{};

  bool holds(const ChunkId& id) const { return id.volume == volume && id.date_time == date_time; }
  void reset(const ChunkId& id) {
    chunks.clear();
    decoded = 0;
    volume = id.volume;
    date_time = id.date_time;
  }
};

// The chunks of `newest`'s volume before it, from sequence 2, downloaded a
// batch at a time. A failed download stands in its place as a chunk without
// bytes: the decode says the volume lacks it rather than close over the gap.
std::vector<ChunkData> backfill(const std::string& site, const ChunkId& newest, std::stop_token stop) {
  std::vector<ChunkData> out;
  for (std::uint64_t first = 2; first < newest.sequence && !stop.stop_requested();
       first += kLiveBackfillBatch) {
    const std::uint64_t last = std::min<std::uint64_t>(first + kLiveBackfillBatch, newest.sequence);
    std::vector<std::future<std::optional<ChunkData>>> batch;
    for (std::uint64_t sequence = first; sequence < last; ++sequence) {
      batch.push_back(
          std::async(std::launch::async, [&site, &newest, sequence]() -> std::optional<ChunkData> {
            auto id = radar_archive::make_chunk_id(site, newest.volume, newest.date_time, sequence,
                                                   ChunkPosition::Intermediate);
            auto chunk = radar_archive::download_chunk(site, id);
            if (!chunk) return std::nullopt;
            return std::move(chunk->data);
          }));
    }
    for (std::uint64_t sequence = first; auto& f : batch) {
      if (auto data = f.get())
        out.push_back(std::move(*data));
      else
        out.push_back(ChunkData{ChunkData::Record{nullptr}, sequence});
      ++sequence;
    }
  }
  return out;
}

// Fills the list with a volume entered mid-way: its start chunk, the chunks
// before `newest`, then `newest`.
void catch_up(LiveChunkList& list, const std::string& site, DownloadedChunk newest,
              std::optional<DownloadedChunk> start_chunk, std::stop_token stop) {
  list.reset(newest.id);
  if (start_chunk) list.chunks.push_back(std::move(start_chunk->data));
  for (auto& data : backfill(site, newest.id, stop)) list.chunks.push_back(std::move(data));
  list.chunks.push_back(std::move(newest.data));
}

bool closes_elevation(const ChunkIterator& it, const ChunkId& id) {
  if (id.position == ChunkPosition::End) return true;
  const auto& mapper = it.elevation_chunk_mapper;
  if (!mapper || id.sequence < 1 || id.sequence > mapper->slots.size()) return false;
  return mapper->slots[id.sequence - 1].last_in_elevation;
}

// The whole list at a volume's first decode, else its first entry (the start
// chunk) and the entries since the previous decode.
std::vector<ChunkData> decode_list(const LiveChunkList& list) {
  if (list.decoded == 0 || list.chunks.empty()) return list.chunks;
  std::vector<ChunkData> out{list.chunks.front()};
  out.insert(out.end(),
             list.chunks.begin() + static_cast<std::ptrdiff_t>(std::min(list.decoded, list.chunks.size())),
             list.chunks.end());
  return out;
}

bool sleep_in_steps(base::Clock& clock, std::chrono::milliseconds wait, std::stop_token stop) {
  while (wait > std::chrono::milliseconds::zero()) {
    const auto step = std::min(wait, kSleepStep);
    if (!clock.sleep_for(step, stop)) return false;
    wait -= step;
  }
  return !stop.stop_requested();
}

bool nothing_listed_yet(const radar_archive::RadarDataError& e) {
  const auto* aws = e.get_if<radar_archive::RadarDataError::AWS>();
  return aws && (aws->error.is<radar_archive::AwsError::LatestVolumeNotFound>() ||
                 aws->error.is<radar_archive::AwsError::ExpectedChunkNotFound>());
}

// The walk's start, asked again while the site lists nothing, for
// `patience`: after the wait of no estimate, doubled per empty answer up to
// the longest wait. Each ask is one listing of the site's folder (see
// get_latest_volume), so an empty bucket costs about a dozen listings before
// the stream gives up and leaves the next try to its owner's poll. A stop
// returns the last answer; the caller looks at the stop first.
radar_archive::RadarResult<radar_archive::ChunkIteratorStart> start_when_listed(
    const std::string& site, base::Clock& clock, std::stop_token stop, std::chrono::milliseconds patience) {
  const auto first_ask = clock.now();
  auto wait = kNoEstimateWait;
  for (;;) {
    auto started = radar_archive::chunk_iterator_start(site);
    if (started || !nothing_listed_yet(started.error()) || clock.now() - first_ask >= patience)
      return started;
    base::log_debug(kLiveLog, "nothing listed for {} yet; asking again in {} ms", site, wait.count());
    if (!sleep_in_steps(clock, wait, stop)) return started;
    wait = std::min(wait * 2, kLongestWait);
  }
}

}  // namespace

void decode_live_chunks_blocking(const ChunkIterator& iterator, std::span<const ChunkData> chunks,
                                 SharedScan& published, base::Channel<LiveUpdate>& out,
                                 const base::Clock& clock) {
  // The chunks that could not be fetched are named, not decoded.
  std::vector<ChunkData> present;
  std::vector<std::uint64_t> missing;
  for (const auto& c : chunks) {
    if (c.bytes().empty() && !c.is_start())
      missing.push_back(c.number);
    else
      present.push_back(c);
  }
  auto decoded = radar_archive::decode_volume_records_to_scan(present);
  if (!decoded) {
    base::log_warn(kLiveLog, "live chunks not decoded: {}", decode_error_text(decoded.error()));
    return;
  }
  if (!missing.empty()) {
    std::string list;
    for (const auto n : missing) list += fmt::format("{}{}", list.empty() ? "" : ", ", n);
    const std::string lost =
        missing.size() == 1 ? fmt::format("chunk {} could not be fetched; its radials are missing", list)
                            : fmt::format("chunks {} could not be fetched; their radials are missing", list);
    decoded->partial = true;
    decoded->warning += (decoded->warning.empty() ? "" : "; ") + lost;
  }
  static const radar_archive::RadarScan kNothingShown;
  const radar_archive::RadarScan& shown = published ? *published : kNothingShown;
  auto merged = merge_live_scan(shown, std::move(*decoded));
  // A decode whose new chunks were all lost changes no sweep, but the volume
  // on screen is now missing them: that is said, not dropped.
  const bool newly_lost = merged.scan.warning != shown.warning && !merged.scan.sweeps.empty();
  if (merged.tilts.empty() && !newly_lost) return;
  published = std::make_shared<const radar_archive::RadarScan>(std::move(merged.scan));
  LiveUpdate update;
  if (const ChunkId* latest = iterator.latest()) {
    update.label = latest->name;
    update.time = latest->upload_time ? *latest->upload_time : clock.now();
  } else {
    update.label = "live";
    update.time = clock.now();
  }
  update.tilts = std::move(merged.tilts);
  update.scan = published;
  out.send(std::move(update));
}

std::chrono::milliseconds live_poll_wait(std::optional<std::chrono::milliseconds> estimate) {
  if (!estimate) return kNoEstimateWait;
  if (*estimate < kShortestWait) return kShortestWait;
  if (*estimate >= kLongestWait) return kLongestWait;
  return *estimate;
}

base::Status run_live_stream(std::string site, SharedScan base_scan, LiveSender out, base::Clock& clock,
                             std::stop_token stop, LiveDecodeStep decode,
                             std::chrono::milliseconds start_patience) {
  if (!decode) {
    decode = [&clock](const ChunkIterator& it, std::span<const ChunkData> chunks, SharedScan& published,
                      base::Channel<LiveUpdate>& channel) {
      decode_live_chunks_blocking(it, chunks, published, channel, clock);
    };
  }
  auto started = start_when_listed(site, clock, stop, start_patience);
  if (stop.stop_requested()) return {};
  if (!started) return base::fail(describe(started.error()));
  ChunkIterator iterator = std::move(started->iterator);
  SharedScan published = std::move(base_scan);
  LiveChunkList list;
  catch_up(list, site, std::move(started->newest), std::move(started->start_chunk), stop);
  if (stop.stop_requested()) return {};
  decode(iterator, list.chunks, published, *out);
  list.decoded = list.chunks.size();

  while (true) {
    const auto wait = live_poll_wait(radar_archive::estimate_next_chunk_time(iterator, clock));
    if (!sleep_in_steps(clock, wait, stop)) return {};
    auto next = radar_archive::chunk_iterator_try_next(iterator, clock);
    if (!next) return base::fail("chunk stream: " + describe(next.error()));
    if (!*next) continue;
    DownloadedChunk chunk = std::move(**next);

    if (chunk.id.position == ChunkPosition::Start) {
      list.reset(chunk.id);
    } else if (!list.holds(chunk.id)) {
      // The walker moved into a volume it found under way: take in what that
      // volume published before, as at the start, rather than let its chunks
      // join the previous volume's.
      auto start_id =
          radar_archive::make_chunk_id(site, chunk.id.volume, chunk.id.date_time, 1, ChunkPosition::Start);
      std::optional<DownloadedChunk> start_chunk;
      if (auto fetched = radar_archive::download_chunk(site, start_id)) {
        radar_archive::chunk_iterator_adopt_start_chunk(iterator, fetched->data);
        start_chunk = std::move(*fetched);
      }
      catch_up(list, site, std::move(chunk), std::move(start_chunk), stop);
      if (stop.stop_requested()) return {};
      decode(iterator, list.chunks, published, *out);
      list.decoded = list.chunks.size();
      continue;
    }
    const bool closes = closes_elevation(iterator, chunk.id);
    list.chunks.push_back(std::move(chunk.data));
    if (!closes) continue;
    auto chunks = decode_list(list);
    decode(iterator, chunks, published, *out);
    list.decoded = list.chunks.size();
  }
}

}  // namespace dezova
