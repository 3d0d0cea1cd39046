#include <benchmark/benchmark.h>

#include <cmath>

#include "app/icon/codec.hpp"
#include "app/image/image.hpp"

// Every raster basemap tile is decoded once on the blocking pool before it
// can be drawn; a pane at 1920 x 1080 needs about 50 of them per view.

namespace {

// A map-like picture: smooth colour fields with sharp lines, so the encoders
// see neither noise nor a flat page.
gustline::RgbaImage map_like(std::uint32_t size) {
  gustline::RgbaImage img{std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4), size, size};
  for (std::uint32_t y = 0; y < size; ++y) {
    for (std::uint32_t x = 0; x < size; ++x) {
      const double fx = x / static_cast<double>(size), fy = y / static_cast<double>(size);
      const bool road = (x + 3 * y) % 97 < 3 || (5 * x + y) % 131 < 2;
      std::uint8_t* p = &img.pixels[(static_cast<std::size_t>(y) * size + x) * 4];
      p[0] = road ? 250 : static_cast<std::uint8_t>(180 + 60 * std::sin(6 * fx));
      p[1] = road ? 240 : static_cast<std::uint8_t>(200 + 40 * std::cos(5 * fy));
      p[2] = road ? 200 : static_cast<std::uint8_t>(170 + 50 * std::sin(4 * (fx + fy)));
      p[3] = 255;
    }
  }
  return img;
}

void decode(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    auto img = gustline::decode_image(bytes);
    if (!img) state.SkipWithError(img.error().c_str());
    benchmark::DoNotOptimize(img);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.SetItemsProcessed(state.iterations());
}

void BM_DecodePngTile(benchmark::State& state) {
  const std::string png =
      gustline::encode_image(map_like(static_cast<std::uint32_t>(state.range(0))), gustline::ImageFormat::png)
          .value();
  decode(state, png);
}
BENCHMARK(BM_DecodePngTile)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);

void BM_DecodeJpegTile(benchmark::State& state) {
  const std::string jpeg = gustline::encode_image(map_like(static_cast<std::uint32_t>(state.range(0))),
                                                  gustline::ImageFormat::jpeg)
                               .value();
  decode(state, jpeg);
}
BENCHMARK(BM_DecodeJpegTile)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);

}  // namespace
