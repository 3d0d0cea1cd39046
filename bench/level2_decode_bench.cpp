// Decoding a real Level II volume from memory, warm (the same process again
// and again) and cold (a fresh process each time, as the first volume a user
// opens), beside the floor it cannot beat: bzip2-decompressing the same
// records on all cores, warm and in a fresh process.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/side_by_side.hpp"
#include "bench/level2_bzip2_floor.hpp"
#include "dezova/radar/archive_fetch.hpp"
#include "radar-archive/volume/decode.hpp"
#include "test-support/data.hpp"

namespace {

std::optional<std::filesystem::path> klot_path() {
  return test_support::shared_data("level2/KLOT20220317_000842_V06");
}

const std::optional<radar_archive::Bytes>& klot_volume() {
  static const std::optional<radar_archive::Bytes> bytes = []() -> std::optional<radar_archive::Bytes> {
    const auto path = klot_path();
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    return radar_archive::Bytes(std::istreambuf_iterator<char>(in), {});
  }();
  return bytes;
}

void BM_DecodeArchiveVolume(benchmark::State& state) {
  const auto& volume = klot_volume();
  if (!volume) {
    state.SkipWithError("shared data level2/KLOT20220317_000842_V06 not found");
    return;
  }
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  for (auto _ : state) {
    auto scan = radar_archive::decode_archive_volume(*volume);
    if (!scan) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(scan);
  }
  getrusage(RUSAGE_SELF, &after);
  state.counters["minor_faults"] = benchmark::Counter(static_cast<double>(after.ru_minflt - before.ru_minflt),
                                                      benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * volume->size()));
}
BENCHMARK(BM_DecodeArchiveVolume)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs the decode-once program on the volume (with its mode option, if any:
// the bzip2 pass alone, or the first sweep); its report line is
// "<nanoseconds> <minor faults>", nothing when it failed.
std::optional<std::pair<double, double>> decode_in_fresh_process(const std::string& volume, const char* mode) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv = {const_cast<char*>(GUSTLINE_DECODE_ONCE)};
  if (mode) argv.push_back(const_cast<char*>(mode));
  argv.push_back(const_cast<char*>(volume.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, GUSTLINE_DECODE_ONCE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string line;
  char buf[128];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) line.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  long long ns = 0;
  long faults = 0;
  if (std::sscanf(line.c_str(), "%lld %ld", &ns, &faults) != 2) return std::nullopt;
  return std::pair{static_cast<double>(ns), static_cast<double>(faults)};
}

// range(0) = 1 runs only the bzip2 pass in the fresh process: the cold peer;
// 2 times the first sweep of the lowest tilt handed over.
void BM_DecodeArchiveVolumeCold(benchmark::State& state) {
  const char* mode = state.range(0) == 1 ? "--bzip2" : state.range(0) == 2 ? "--first-sweep" : nullptr;
  const auto path = klot_path();
  if (!path) {
    state.SkipWithError("shared data level2/KLOT20220317_000842_V06 not found");
    return;
  }
  double faults = 0;
  for (auto _ : state) {
    const auto run = decode_in_fresh_process(path->string(), mode);
    if (!run) {
      state.SkipWithError("the decode-once program failed");
      return;
    }
    state.SetIterationTime(run->first / 1e9);
    faults += run->second;
  }
  state.counters["minor_faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(*path)));
}
BENCHMARK(BM_DecodeArchiveVolumeCold)
    ->ArgName("mode")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8);

// A loop of six frames made ready: the volume decoded six times, one after
// another (range(0) = 0) or side by side as the loop and the day's replay
// take them (1), every frame kept until the loop is whole.
void BM_LoopOfSixVolumes(benchmark::State& state) {
  const auto& volume = klot_volume();
  if (!volume) {
    state.SkipWithError("shared data level2/KLOT20220317_000842_V06 not found");
    return;
  }
  constexpr std::size_t kLoop = 6;
  const std::size_t width = state.range(0) == 0 ? 1 : dezova::level2::volumes_side_by_side(kLoop);
  for (auto _ : state) {
    std::vector<radar_archive::RadarScan> frames;
    base::for_each_side_by_side(
        kLoop, width, [&](std::size_t) { return radar_archive::decode_archive_volume(*volume); },
        [&](std::size_t, auto scan) {
          if (!scan) state.SkipWithError("decode failed");
          else frames.push_back(std::move(*scan));
        });
    benchmark::DoNotOptimize(frames);
  }
  state.counters["side_by_side"] = static_cast<double>(width);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLoop * volume->size()));
}
BENCHMARK(BM_LoopOfSixVolumes)->ArgName("side")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Bzip2RecordsParallel(benchmark::State& state) {
  const auto& volume = klot_volume();
  if (!volume) {
    state.SkipWithError("shared data level2/KLOT20220317_000842_V06 not found");
    return;
  }
  const auto records = radar_archive::volume_records(*volume);
  if (!records) {
    state.SkipWithError("volume does not split");
    return;
  }
  for (auto _ : state) {
    if (!level2_bench::decompress_records_in_parallel(*records)) state.SkipWithError("a record failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * volume->size()));
}
BENCHMARK(BM_Bzip2RecordsParallel)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first sweep before the volume: the time from the call until the scan
// of the asked tilt's cuts is handed over (range(0) the tilt), the rest of
// the volume still to decode. Set against BM_Bzip2RecordsParallel, the
// floor of a whole-volume decode on the same cores.
void BM_FirstSweepHandedOver(benchmark::State& state) {
  const auto& volume = klot_volume();
  if (!volume) {
    state.SkipWithError("shared data level2/KLOT20220317_000842_V06 not found");
    return;
  }
  const auto tilt = static_cast<std::size_t>(state.range(0));
  const auto wanted = [tilt](const radar_archive::CoveragePattern& p) {
    return radar_archive::first_cuts_at_tilt(p, tilt);
  };
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> handed;
    auto scan = radar_archive::decode_archive_volume_sweep_first(*volume, wanted, [&](const auto&) {
      handed = std::chrono::steady_clock::now();
      return radar_archive::AfterFirstSweep::Continue;
    });
    if (!scan || !handed) {
      state.SkipWithError("no first sweep");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(*handed - start).count());
    benchmark::DoNotOptimize(scan);
  }
}
BENCHMARK(BM_FirstSweepHandedOver)
    ->ArgName("tilt")
    ->Arg(0)
    ->Arg(3)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
