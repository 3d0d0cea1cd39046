// Decoding a real Level II volume from memory, beside the floor it cannot beat:
// bzip2-decompressing the same records on all cores.

#include <benchmark/benchmark.h>
#include <oneapi/tbb/parallel_for.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "radar-archive/volume/decode.hpp"
#include "test-support/data.hpp"

namespace {

const std::optional<radar_archive::Bytes>& klot_volume() {
  static const std::optional<radar_archive::Bytes> bytes = []() -> std::optional<radar_archive::Bytes> {
    const auto path = test_support::shared_data("level2/KLOT20220317_000842_V06");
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
  for (auto _ : state) {
    auto scan = radar_archive::decode_archive_volume(*volume);
    if (!scan) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(scan);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * volume->size()));
}
BENCHMARK(BM_DecodeArchiveVolume)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    tbb::parallel_for(std::size_t{0}, records->size(), [&](std::size_t i) {
      auto bytes = radar_archive::decompress_record((*records)[i]);
      benchmark::DoNotOptimize(bytes);
    });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * volume->size()));
}
BENCHMARK(BM_Bzip2RecordsParallel)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
