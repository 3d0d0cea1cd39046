// The decode share of the live job's catch-up on the real chunks-KLOT volume:
// the chunks up to the twentieth decoded and merged into the base volume, as
// the stream's first update does. The render share is BM_HeadlessSweepImage
// (offscreen_render_bench.cpp) in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "dezova/analysis/sweep_image.hpp"
#include "dezova/radar/live_merge.hpp"
#include "radar-archive/volume/decode.hpp"
#include "test-support/data.hpp"
#include "test-support/run_program.hpp"

namespace {

// Null when the directory is absent. The chunks are read once, and the pointer leads into a
// static, so it stays valid for every later call.
const std::vector<radar_archive::ChunkData>* klot_chunks() {
  static const std::optional<std::vector<radar_archive::ChunkData>> chunks =
      []() -> std::optional<std::vector<radar_archive::ChunkData>> {
    const auto dir = test_support::shared_data("level2/chunks-KLOT");
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(*dir))
      names.push_back(e.path().filename().string());
    // The position in this list is the order of the stream: catch_up takes the first `count`
    // entries, so unsorted names would give it an arbitrary set of chunks.
    std::sort(names.begin(), names.end());
    std::vector<radar_archive::ChunkData> out;
    for (const auto& n : names) {
      const std::string body = test_support::slurp(*dir / n);
      radar_archive::Bytes bytes(body.begin(), body.end());
      // The name alone decides the kind: a file ending in "-S" becomes the start chunk, any other
      // a record.
      out.push_back(n.ends_with("-S") ? radar_archive::ChunkData::start(std::move(bytes))
                                      : radar_archive::ChunkData::record(std::move(bytes)));
    }
    return out;
  }();
  return chunks ? &*chunks : nullptr;
}

// Needs at least `count` chunks and skips otherwise, so a directory of 30 would run the benchmark
// of 20 and skip the one of 55.
void catch_up(benchmark::State& state, std::size_t count) {
  const auto* chunks = klot_chunks();
  if (!chunks || chunks->size() < count) {
    state.SkipWithError("shared data level2/chunks-KLOT not found");
    return;
  }
  // An empty scan stands for what is on display. It is const and outside the loop, so nothing
  // merged in one iteration carries into the next.
  const radar_archive::RadarScan shown;
  for (auto _ : state) {
    auto decoded = radar_archive::decode_volume_records_to_scan(std::span(*chunks).first(count));
    if (!decoded) {
      state.SkipWithError("decode failed");
      return;
    }
    // The merge consumes the decoded scan, so each iteration has to decode again. The sweep image
    // built next is inside the timed loop as well.
    auto merged = dezova::merge_live_scan(shown, std::move(*decoded));
    auto image = dezova::build_sweep_image(merged.scan, dezova::Moment::Reflectivity, 0, nullptr);
    benchmark::DoNotOptimize(image);
  }
}

void BM_LiveCatchUpDecodeTwentyChunks(benchmark::State& state) {
  catch_up(state, 20);
}
BENCHMARK(BM_LiveCatchUpDecodeTwentyChunks)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LiveDecodeWholeVolume(benchmark::State& state) {
  // Takes exactly the first 55 chunks; further files in the directory would be left out.
  catch_up(state, 55);
}
BENCHMARK(BM_LiveDecodeWholeVolume)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
