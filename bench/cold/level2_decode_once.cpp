// One decode of a Level II volume in a fresh process, for the cold-start
// benchmark: prints the decode's wall time in nanoseconds and the minor page
// faults it took, on one line. With --bzip2 it only decompresses the records
// on all cores, the floor a fresh process cannot beat; with --first-sweep
// the time is until the lowest tilt's cuts are handed over (the rest of the
// volume then decodes, outside the time). With --loop it decodes the volume
// six times over as a loop of six would be, one after another, and with
// --loop-side the six side by side, each decode on every core still.

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>

#include <oneapi/tbb/task_arena.h>

#include "base/side_by_side.hpp"
#include "bench/level2_bzip2_floor.hpp"
#include "radar-archive/volume/decode.hpp"

int main(int argc, char** argv) {
  const bool bzip2_only = argc == 3 && std::string_view(argv[1]) == "--bzip2";
  const bool first_sweep = argc == 3 && std::string_view(argv[1]) == "--first-sweep";
  const bool loop = argc == 3 && std::string_view(argv[1]) == "--loop";
  const bool loop_side = argc == 3 && std::string_view(argv[1]) == "--loop-side";
  if (argc != 2 && !bzip2_only && !first_sweep && !loop && !loop_side) {
    std::fprintf(stderr, "usage: level2_decode_once [--bzip2|--first-sweep|--loop|--loop-side] VOLUME\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  std::ifstream in(path, std::ios::binary);
  const radar_archive::Bytes bytes(std::istreambuf_iterator<char>(in), {});
  if (!in.is_open() || bytes.empty()) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 1;
  }
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  auto end = start;
  std::atomic<bool> ok = true;
  if (bzip2_only) {
    const auto records = radar_archive::volume_records(bytes);
    ok = records.has_value();
    if (records) ok = level2_bench::decompress_records_in_parallel(*records);
  } else if (first_sweep) {
    bool handed = false;
    ok = radar_archive::decode_archive_volume_sweep_first(
             bytes, [](const radar_archive::CoveragePattern& p) { return radar_archive::first_cuts_at_tilt(p, 0); },
             [&](const radar_archive::RadarScan&) {
               end = std::chrono::steady_clock::now();
               getrusage(RUSAGE_SELF, &after);
               handed = true;
               return radar_archive::AfterFirstSweep::Continue;
             })
             .has_value();
    ok = ok && handed;
  } else if (loop || loop_side) {
    constexpr std::size_t kLoop = 6;
    const auto cores = static_cast<std::size_t>(tbb::this_task_arena::max_concurrency());
    std::vector<radar_archive::RadarScan> frames;
    base::for_each_side_by_side(
        kLoop, loop_side ? std::min(kLoop, cores) : 1,
        [&](std::size_t) { return radar_archive::decode_archive_volume(bytes); },
        [&](std::size_t, auto scan) {
          if (scan) frames.push_back(std::move(*scan));
          else ok = false;
        });
  } else {
    ok = radar_archive::decode_archive_volume(bytes).has_value();
  }
  if (!first_sweep) {
    end = std::chrono::steady_clock::now();
    getrusage(RUSAGE_SELF, &after);
  }
  if (!ok) return 1;
  std::printf("%lld %ld\n", static_cast<long long>(std::chrono::nanoseconds(end - start).count()),
              after.ru_minflt - before.ru_minflt);
  return 0;
}
