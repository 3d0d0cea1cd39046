#pragma once
// The real volume of chunks-KLOT as a live feed: each chunk uploaded two
// seconds after its last radial was collected (as the radar's feed does),
// published on a loopback object store as a virtual clock passes that time.

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "radar-archive/aws/object_store.hpp"
#include "radar-archive/aws/realtime/chunk_iterator.hpp"
#include "radar-archive/volume/decode.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/run_program.hpp"

namespace real_chunks {

struct RealLiveVolume {
  std::vector<std::string> names;  // YYYYMMDD-HHMMSS-NNN-T, in sequence
  std::vector<std::string> bodies;
  std::vector<radar_archive::ChunkData> chunks;
  std::vector<base::SysTime> uploaded;  // per chunk
  std::chrono::sys_seconds volume_start;

  // Volume 42 of KLOT, with four older volumes (five minutes apart) in the
  // folders before it, each holding only its start chunk.
  void publish(test_support::ObjectStoreServer& store) const {
    const std::string bucket{radar_archive::kChunksBucket};
    for (std::uint64_t v = 38; v < 42; ++v) {
      const auto older = volume_start - std::chrono::minutes(5 * (42 - v));
      store.put(bucket, fmt::format("KLOT/{}/{:%Y%m%d-%H%M%S}-001-S", v, older), bodies[0],
                base::SysTime(older) + std::chrono::seconds(1));
    }
    for (std::size_t k = 0; k < names.size(); ++k)
      store.put(bucket, "KLOT/42/" + names[k], bodies[k], uploaded[k], uploaded[k]);
  }
};

inline std::int64_t last_collection_ms(const radar_archive::RadarScan& scan) {
  std::int64_t last = 0;
  for (const auto& s : scan.sweeps)
    for (const auto& r : s.radials) last = std::max(last, r.collection_time_ms);
  return last;
}

// Nothing (with a test failure) when the folder does not hold a readable volume.
inline std::optional<RealLiveVolume> load_real_live_volume(const std::filesystem::path& dir) {
  using namespace std::chrono;
  RealLiveVolume v;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    v.names.push_back(e.path().filename().string());
  std::sort(v.names.begin(), v.names.end());
  for (const auto& n : v.names) {
    v.bodies.push_back(test_support::slurp(dir / n));
    radar_archive::Bytes bytes(v.bodies.back().begin(), v.bodies.back().end());
    v.chunks.push_back(n.ends_with("-S") ? radar_archive::ChunkData::start(std::move(bytes))
                                         : radar_archive::ChunkData::record(std::move(bytes)));
  }
  if (v.names.empty()) {
    ADD_FAILURE() << "no chunks in " << dir;
    return std::nullopt;
  }
  const auto start_id = radar_archive::parse_chunk_name("KLOT", 42, v.names[0], std::nullopt);
  if (!start_id) {
    ADD_FAILURE() << "not a chunk name: " << v.names[0];
    return std::nullopt;
  }
  v.volume_start = start_id->date_time;
  v.uploaded.push_back(base::SysTime(v.volume_start) + 1s);
  for (std::size_t k = 1; k < v.chunks.size(); ++k) {
    auto part = radar_archive::decode_volume_records_to_scan(
        std::vector<radar_archive::ChunkData>{v.chunks[0], v.chunks[k]});
    if (!part) {
      ADD_FAILURE() << v.names[k] << ": " << describe(part.error());
      return std::nullopt;
    }
    v.uploaded.push_back(ceil<seconds>(base::SysTime(milliseconds(last_collection_ms(*part)))) + 2s);
  }
  return v;
}

// Moves the virtual clock to the next deadline its sleepers wait for, once
// they all sleep; returns false when nobody waits on it.
inline bool step_to_next_deadline(base::VirtualClock& clock) {
  auto deadline = clock.next_deadline();
  if (clock.sleepers() == 0 || !deadline || *deadline <= clock.now()) return false;
  clock.set(*deadline);
  return true;
}

}  // namespace real_chunks
