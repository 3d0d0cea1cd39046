#pragma once
// What the off-screen benchmarks share: the real KLOT lowest reflectivity
// sweep image, and a GL context that skips the benchmark when it cannot be had.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "app/headless/gpu_device.hpp"
#include "dezova/analysis/sweep_image.hpp"
#include "radar-archive/volume/decode.hpp"
#include "test-support/data.hpp"

namespace gustline::bench {

inline std::optional<dezova::SweepImage> klot_reflectivity_sweep() {
  const auto path = test_support::shared_data("level2/KLOT20220317_000842_V06");
  if (!path) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  const radar_archive::Bytes bytes{std::istreambuf_iterator<char>(in), {}};
  const auto scan = radar_archive::decode_archive_volume(bytes);
  if (!scan) return std::nullopt;
  auto image = dezova::build_sweep_image(*scan, dezova::Moment::Reflectivity, 0, nullptr);
  if (!image) return std::nullopt;
  return std::move(*image);
}

// Skips the benchmark (with the reason) when `ready` is false or no context can be made.
inline std::optional<HeadlessGpuDevice> open_bench_gpu(benchmark::State& state, bool ready) {
  if (!ready) {
    state.SkipWithError("shared data level2/KLOT20220317_000842_V06 not found or not decodable");
    return std::nullopt;
  }
  auto dev = create_headless_gpu_device();
  if (!dev) {
    state.SkipWithError(dev.error().c_str());
    return std::nullopt;
  }
  state.SetLabel(dev->adapter_name());
  return std::move(*dev);
}

}  // namespace gustline::bench
