// A 24-frame 1000 x 1000 loop of the real KLOT sweep drawn off screen, each
// frame shifted a little so that none repeats: GIF encoding (NeuQuant at its
// best quality, giflib) and MP4 encoding (PNG frames and ffmpeg's libx264),
// against the peer of writing the same frames as PNG files.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <optional>

#include <fmt/core.h>

#include "app/headless/offscreen.hpp"
#include "app/render/colormap.hpp"
#include "app/render/mercator.hpp"
#include "app/render/radar_lut.hpp"
#include "app/serve/animation.hpp"
#include "bench/klot_bench_frame.hpp"

namespace gustline {
namespace {

constexpr std::uint32_t kEdge = 1000;
constexpr int kFrames = 24;

// Drawn once and shared by the three benchmarks. An empty result is kept too, so a failure is not
// tried again, and one frame that cannot be drawn gives up the whole loop.
const std::optional<std::vector<RgbaFrame>>& loop_frames() {
  static const std::optional<std::vector<RgbaFrame>> frames = []() -> std::optional<std::vector<RgbaFrame>> {
    const auto image = bench::klot_reflectivity_sweep();
    if (!image) return std::nullopt;
    std::vector<RgbaFrame> out;
    for (int i = 0; i < kFrames; ++i) {
      MapFrame f;
      f.radar = build_radar_uniform_and_lut(*image, builtin_color_tables()[0].table, std::nullopt, true,
                                            std::nullopt, nullptr);
      f.draw_radar = true;
      // Zoom 8 on the site, the view moving east a few kilometres a frame.
      const double scale = 2 * 256 * std::exp2(8.0) / kEdge;
      // The scale is 2 * 256 * 256 / 1000 = 131.072, negated for y to turn the vertical axis over.
      // The longitude grows by 0.02 degrees a frame, so the last frame, 23, lies 0.46 degrees east
      // of the site.
      f.camera = {static_cast<float>(mercator_x(image->radar_lon + 0.02 * i)),
                  static_cast<float>(mercator_y(image->radar_lat)), static_cast<float>(scale),
                  static_cast<float>(-scale)};
      auto pixels = render_offscreen_pixels(std::move(f), kEdge);
      if (!pixels) return std::nullopt;
      out.push_back(RgbaFrame{std::move(*pixels), kEdge, kEdge});
    }
    return out;
  }();
  return frames;
}

// The process id keeps two runs at once apart. Within one run the benchmarks get the same path,
// and each removes it when done, so it is created anew on each call.
std::filesystem::path bench_dir() {
  const auto dir = std::filesystem::temp_directory_path() / fmt::format("gustline-loop-bench-{}", ::getpid());
  std::filesystem::create_directories(dir);
  return dir;
}

// Must come first in each benchmark: the later uses of *loop_frames() rely on its check, and its
// first call draws the frames before any timing starts.
bool ready(benchmark::State& state) {
  if (!loop_frames()) {
    state.SkipWithError("the KLOT volume or an off-screen GL context is not available");
    return false;
  }
  return true;
}

// Call it before the directory is removed, as file_size throws when the file is absent. The bytes
// are those of this one file, not of everything the benchmark wrote.
void report(benchmark::State& state, const std::filesystem::path& file) {
  state.counters["frames"] = kFrames;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}

void BM_LoopPngFrames(benchmark::State& state) {
  if (!ready(state)) return;
  const auto dir = bench_dir();
  for (auto _ : state)
    for (int i = 0; i < kFrames; ++i) {
      const auto& f = (*loop_frames())[static_cast<std::size_t>(i)];
      // The names repeat in each iteration, so the same 24 files are overwritten and the disk
      // space does not grow.
      if (!encode_png(dir / fmt::format("f{:04}.png", i), f.pixels, f.width, f.height))
        state.SkipWithError("png write failed");
    }
  // The bytes here are the first frame's alone, while the GIF and MP4 report the whole loop;
  // multiply by about 24 to compare.
  report(state, dir / "f0000.png");
  std::filesystem::remove_all(dir);
}

void BM_LoopGif(benchmark::State& state) {
  if (!ready(state)) return;
  const auto dir = bench_dir();
  for (auto _ : state)
    if (auto s = encode_frames_gif(*loop_frames(), 200, dir / "loop.gif"); !s) state.SkipWithError(s.error().c_str());
  report(state, dir / "loop.gif");
  std::filesystem::remove_all(dir);
}

void BM_LoopMp4(benchmark::State& state) {
  if (!ready(state)) return;
  const auto dir = bench_dir();
  for (auto _ : state)
    if (auto s = encode_frames_mp4(*loop_frames(), 5, dir / "loop.mp4"); !s) {
      state.SkipWithError(s.error().c_str());
      break;
    }
  // A failed encode can leave no file behind, and asking for its size would then throw before the
  // directory is removed.
  if (std::filesystem::exists(dir / "loop.mp4")) report(state, dir / "loop.mp4");
  std::filesystem::remove_all(dir);
}

// Fixed counts keep these slow runs short: 3 passes here write 72 PNG files.
BENCHMARK(BM_LoopPngFrames)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoopGif)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LoopMp4)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace gustline
