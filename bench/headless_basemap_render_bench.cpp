// One command image as the headless jobs make it: the real KLOT lowest
// reflectivity sweep over a basemap whose tiles are already decoded (the disk
// cache's case), 1000 x 1000, written as PNG. Each phase is timed on its own,
// so the counters give the share of read-back and PNG encoding in the whole.

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <chrono>
#include <optional>

#include "app/headless/gpu_device.hpp"
#include "app/headless/offscreen.hpp"
#include "app/headless/view.hpp"
#include "app/render/colormap.hpp"
#include "app/render/gl.hpp"
#include "app/render/radar_lut.hpp"
#include "app/tiles/tile_range.hpp"
#include "bench/klot_bench_frame.hpp"
#include "test-support/data.hpp"

namespace gustline {
namespace {

// Builds a single map frame of radar and synthetic tiles, then repeatedly draws it offscreen,
// reads it back and encodes it. The frame is shared unchanged by every iteration, while the
// renderer, texture and framebuffer are made anew each time, so their setup counts as drawing.
// Four clock readings split an iteration into three adjoining intervals, whose sums become shares
// at the end.
constexpr std::uint32_t kEdge = 1000;

std::optional<MapFrame> klot_over_basemap() {
  const auto image = bench::klot_reflectivity_sweep();
  if (!image) return std::nullopt;
  MapFrame f;
  // The same view feeds both the camera and the tile selection below, so the tiles chosen match
  // the area drawn.
  const HeadlessView view = camera_from_text(std::nullopt, image->radar_lon, image->radar_lat, 7.0);
  f.camera = headless_camera(view, kEdge);
  f.radar = build_radar_uniform_and_lut(*image, builtin_color_tables()[0].table, std::nullopt, true,
                                        std::nullopt, nullptr);
  f.draw_radar = true;
  f.tile_source = basemap_source_index(BasemapKind::osm);
  const auto px = static_cast<float>(kEdge);
  for (const VisibleTile& t :
       visible_basemap_tiles(BasemapKind::osm, 19, view.x, view.y, view.zoom, px, px, 0)) {
    RgbaImage tile{std::vector<std::uint8_t>(256 * 256 * 4), 256, 256};
    for (std::size_t i = 0; i < tile.pixels.size(); i += 4) {
      // Red and green hold the pixel's column and row, and blue varies with the tile, wrapping
      // modulo 256. At i = 1032, p is 258, giving red 2 and green 1; tile x = 3, y = 5 gives blue
      // 111 + 55 = 166.
      const auto p = i / 4;
      tile.pixels[i] = static_cast<std::uint8_t>(p % 256);
      tile.pixels[i + 1] = static_cast<std::uint8_t>(p / 256);
      tile.pixels[i + 2] = static_cast<std::uint8_t>(t.x * 37 + t.y * 11);
      tile.pixels[i + 3] = 255;
    }
    // The key takes x, z, y but the quad below takes z, x, y; keep each order when editing.
    f.tile_uploads.push_back(TileUpload{TileKey{f.tile_source, t.x, t.z, t.y}, std::move(tile)});
    f.visible_tiles.push_back(TileQuad{t.min_x, t.min_y, t.max_x, t.max_y, t.z, t.x, t.y});
  }
  return f;
}

void BM_HeadlessCommandImageOverBasemap(benchmark::State& state) {
  // Static, so the library's repeated calls to settle the iteration count reuse one frame, and
  // building it stays outside the timed loop.
  static const std::optional<MapFrame> frame = klot_over_basemap();
  const auto dev = bench::open_bench_gpu(state, frame.has_value());
  if (!dev) return;
  using Clock = std::chrono::steady_clock;
  double draw_s = 0, readback_s = 0, png_s = 0;
  const auto out = test_support::generated_dir("bench") / "klot-basemap.png";
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto renderer = build_map_renderer(TargetFormat::rgba8_srgb);
    if (!renderer) {
      state.SkipWithError(renderer.error().c_str());
      return;
    }
    const gl::Handle target =
        gl::make_texture_2d(GL_SRGB8_ALPHA8, kEdge, kEdge, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    const gl::Handle fb = gl::make_framebuffer(target);
    prepare_map_frame(*renderer, *frame);
    glBindFramebuffer(GL_FRAMEBUFFER, fb.id());
    encode_headless_pass(*renderer, kEdge, 0, kHeadlessClear);
    glFinish();  // the paint is done before the read-back clock starts
    const auto t1 = Clock::now();
    // Takes only the edge length, not a framebuffer, so fb must stay bound until it returns.
    auto pixels = read_back_frame(kEdge);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const auto t2 = Clock::now();
    if (!pixels) {
      state.SkipWithError(pixels.error().c_str());
      return;
    }
    auto written = encode_png(out, *pixels, kEdge, kEdge);
    const auto t3 = Clock::now();
    benchmark::DoNotOptimize(written);
    draw_s += std::chrono::duration<double>(t1 - t0).count();
    readback_s += std::chrono::duration<double>(t2 - t1).count();
    png_s += std::chrono::duration<double>(t3 - t2).count();
  }
  // Summed over all iterations, so the count cancels out: 6, 1 and 3 seconds give shares of 0.6,
  // 0.1 and 0.3.
  const double whole = draw_s + readback_s + png_s;
  state.counters["tiles"] = static_cast<double>(frame->tile_uploads.size());
  state.counters["readback_share"] = readback_s / whole;
  state.counters["png_share"] = png_s / whole;
  state.counters["draw_share"] = draw_s / whole;
}
// Wall time, since waiting in glFinish for the GPU need not show up as CPU time.
BENCHMARK(BM_HeadlessCommandImageOverBasemap)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace gustline
