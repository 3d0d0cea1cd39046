// The real KLOT lowest reflectivity sweep drawn off screen at 1000 x 1000 on
// whatever GL the machine has (llvmpipe without a GPU): the steady frame
// (camera write, paint, read-back) and the whole headless image (context,
// renderer, upload, paint, read-back, PNG).

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

#include "app/headless/gpu_device.hpp"
#include "app/headless/offscreen.hpp"
#include "app/render/colormap.hpp"
#include "app/render/gl.hpp"
#include "app/render/mercator.hpp"
#include "app/render/radar_lut.hpp"
#include "bench/klot_bench_frame.hpp"
#include "radar-archive/volume/decode.hpp"
#include "test-support/data.hpp"

namespace gustline {
namespace {

// Edge in pixels of the square target. The camera scale, the texture, the pass and the read-back
// all have to agree on it.
constexpr std::uint32_t kEdge = 1000;

// The frame is built once and shared by all three benchmarks, so decoding the sweep and building
// its lookup table are not timed. It is empty when the sweep could not be loaded.
const std::optional<MapFrame>& klot_frame() {
  static const std::optional<MapFrame> frame = []() -> std::optional<MapFrame> {
    const auto image = bench::klot_reflectivity_sweep();
    if (!image) return std::nullopt;
    MapFrame f;
    f.radar = build_radar_uniform_and_lut(*image, builtin_color_tables()[0].table, std::nullopt, false,
                                          std::nullopt, nullptr);
    f.draw_radar = true;
    // Works out to 512 * 128 / 1000 = 65.536. Dividing by the edge keeps the ground covered per
    // pixel constant, so a larger image would show more of the map. The y scale below is negated,
    // which flips the vertical axis.
    const double scale = 2 * 256 * std::exp2(7.0) / kEdge;  // the inner 460 km of the disk
    f.camera = {static_cast<float>(mercator_x(image->radar_lon)),
                static_cast<float>(mercator_y(image->radar_lat)), static_cast<float>(scale),
                static_cast<float>(-scale)};
    return f;
  }();
  return frame;
}

void run_steady(benchmark::State& state, bool smoothing) {
  const auto& base = klot_frame();
  // Passes on whether the frame exists. The uses of `base` below rely on `dev` being empty when it
  // does not.
  const auto dev = bench::open_bench_gpu(state, base.has_value());
  if (!dev) return;
  {
    // The renderer, texture and framebuffer live in this inner block, so they are released while
    // `dev` still holds the GL context they belong to.
    auto renderer = build_map_renderer(TargetFormat::rgba8_srgb);
    if (!renderer) {
      state.SkipWithError(renderer.error().c_str());
      return;
    }
    MapFrame first = *base;
    // Both variants set the flag explicitly, so neither depends on what the shared frame holds.
    first.radar->radar.smoothing = smoothing ? 1.0f : 0.0f;
    // The one upload of radar data, done before the loop so that it stays out of the steady
    // frame's time.
    prepare_map_frame(*renderer, first);
    const gl::Handle target =
        gl::make_texture_2d(GL_SRGB8_ALPHA8, kEdge, kEdge, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    const gl::Handle fb = gl::make_framebuffer(target);
    // Its radar data is left unset: the loop relies on the renderer keeping what was uploaded from
    // `first`. Copying the whole base frame here would bring the upload into each iteration.
    MapFrame steady;
    steady.camera = base->camera;
    steady.draw_radar = true;
    for (auto _ : state) {
      steady.camera.center_x += 1e-7f;  // a pan: one camera write per frame
      prepare_map_frame(*renderer, steady);
      // Neither the pass nor the read-back is handed the framebuffer, so it has to be bound before
      // them.
      glBindFramebuffer(GL_FRAMEBUFFER, fb.id());
      encode_headless_pass(*renderer, kEdge, 0, kHeadlessClear);
      auto px = read_back_frame(kEdge);
      benchmark::DoNotOptimize(px);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  // The library divides the count by the elapsed time, which is wall time here: 500 frames in 2
  // seconds show as 250.
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_OffscreenSweepFrameNearest(benchmark::State& state) {
  run_steady(state, false);
}
void BM_OffscreenSweepFrameSmoothed(benchmark::State& state) {
  run_steady(state, true);
}
BENCHMARK(BM_OffscreenSweepFrameNearest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OffscreenSweepFrameSmoothed)->Unit(benchmark::kMillisecond)->UseRealTime();

// Unlike the steady frames, this opens no device of its own, so it has to check the shared frame
// itself. Set-up and teardown recur in every iteration.
void BM_HeadlessSweepImage(benchmark::State& state) {
  const auto& base = klot_frame();
  if (!base) {
    state.SkipWithError("shared data level2/KLOT20220317_000842_V06 not found or not decodable");
    return;
  }
  for (auto _ : state) {
    auto px = render_offscreen_pixels(*base, kEdge);
    if (!px) state.SkipWithError(px.error().c_str());
    // Each iteration writes the same path again, so the time includes encoding and file output,
    // and only the last image remains.
    auto png = encode_png(test_support::generated_dir("bench") / "klot.png", *px, kEdge, kEdge);
    benchmark::DoNotOptimize(png);
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessSweepImage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace gustline
