/*
 * Builds one synthetic city tile in memory and times work on its bytes, with a raster decode
 * beside it. The tile is written once, on the first call that asks for it, and kept in a static
 * string, so the full decode and the protobuf-only read work on identical bytes. The raster case
 * shares nothing with them: it paints and encodes its own picture before its loop starts.
 */
#include <benchmark/benchmark.h>

#include <random>

#include "app/icon/codec.hpp"
#include "app/image/image.hpp"
#include "app/tiles/vector_source.hpp"
#include "app/tiles/vector_tile.hpp"
#include "test-support/vector_tile_writer.hpp"

// A vector basemap tile is decoded and tessellated once on the blocking pool
// before it can be drawn. The dense tile is a city centre at zoom 14: a street
// grid with casings, a thousand buildings, parks, water with islands, a river,
// boundaries and labels. Its peers in the same run: reading the tile's
// protobuf alone, and decoding a raster tile of the same square.

namespace {

using namespace test_support;

std::string dense_city_tile() {
  // The fixed seed repeats the same draws on each run. Buildings and roads share this one
  // generator, so a draw added or removed early shifts the jitter of all that follows.
  std::mt19937 rng(14);
  std::uniform_int_distribution<int> jitter(-20, 20);
  std::vector<MvtFeature> buildings, roads, landuse, water, places, pois;
  for (int gx = 0; gx < 32; ++gx)
    for (int gy = 0; gy < 32; ++gy) {
      // Cells are 128 units wide and a building reaches at most 80 past its corner (60 + 20 of
      // jitter), so neighbours never touch; the last column starts at 3988 and ends by 4068,
      // inside 4096.
      const int x = gx * 128 + 20, y = gy * 128 + 20;
      MvtFeature b{MvtGeom::polygon,
                   {{{x, y},
                     {x + 60 + jitter(rng), y},
                     {x + 70, y + 50 + jitter(rng)},
                     {x + 30, y + 80},
                     {x, y + 60}}},
                   {}};
      buildings.push_back(b);
    }
  const char* classes[] = {"motorway", "primary", "secondary", "tertiary", "minor", "service"};
  for (int i = 0; i < 33; ++i) {
    MvtPath h, v;
    for (int k = 0; k <= 16; ++k) {
      // Integer division cuts the jitter to -5..5, so a street stays in the gap between buildings,
      // which begin 20 units past each multiple of 128.
      h.push_back({k * 256, i * 128 + jitter(rng) / 4});
      v.push_back({i * 128 + jitter(rng) / 4, k * 256});
    }
    roads.push_back({MvtGeom::line, {h}, {{"class", std::string(classes[i % 6])}}});
    roads.push_back({MvtGeom::line, {v}, {{"class", std::string(classes[(i + 3) % 6])}}});
  }
  for (int i = 0; i < 40; ++i) {
    const int x = (i % 8) * 512, y = (i / 8) * 800;
    // Eight columns make the parity of i that of the column: parks fill the even columns,
    // residential the odd ones.
    landuse.push_back({MvtGeom::polygon,
                       {mvt_square(x, y, x + 400, y + 300)},
                       {{"class", std::string(i % 2 ? "residential" : "park")}}});
  }
  MvtPath river;
  for (int k = 0; k <= 64; ++k) river.push_back({k * 64, 2000 + static_cast<int>(300 * std::sin(k / 5.0))});
  // One feature with three rings: the last two squares lie within the first.
  water.push_back({MvtGeom::polygon,
                   {mvt_square(0, 3000, 4096, 4096), mvt_square(500, 3300, 900, 3700),
                    mvt_square(2000, 3400, 2600, 3900)},
                   {}});
  for (int i = 0; i < 20; ++i)
    places.push_back({MvtGeom::point,
                      {{{i * 200, i * 150}}},
                      {{"class", std::string(i % 3 ? "town" : "city")},
                       {"name", "Place " + std::to_string(i)},
                       {"rank", MvtInt{i}}}});
  for (int i = 0; i < 40; ++i)
    pois.push_back({MvtGeom::point,
                    {{{i * 100, 4000 - i * 90}}},
                    {{"class", std::string("hospital")}, {"name", "Poi " + std::to_string(i)}}});
  return write_vector_tile(
      {{"landuse", landuse},
       {"water", water},
       {"waterway", {{MvtGeom::line, {river}, {{"class", std::string("river")}}}}},
       {"building", buildings},
       {"transportation", roads},
       {"boundary", {{MvtGeom::line, {{{0, 10}, {4096, 30}}}, {{"admin_level", MvtInt{4}}}}}},
       {"place", places},
       {"poi", pois}});
}

// The reference stays valid until the program ends, and later calls only return it.
const std::string& city() {
  static const std::string t = dense_city_tile();
  return t;
}

void BM_VectorTileDecodeDenseCity(benchmark::State& state) {
  std::size_t triangles = 0;
  for (auto _ : state) {
    auto t = gustline::decode_vector_tile(city(), gustline::TileId{3755, 6525, 14},
                                          gustline::VectorStyle::Liberty, 14.0);
    // Three indices make a triangle. The last iteration's count stands for the run, as each one
    // decodes the same bytes.
    triangles = t.indices.size() / 3;
    benchmark::DoNotOptimize(t);
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * city().size()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VectorTileDecodeDenseCity)->Unit(benchmark::kMicrosecond);

void BM_VectorTileProtobufOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gustline::check_vector_tile_body(city()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VectorTileProtobufOnly)->Unit(benchmark::kMicrosecond);

void BM_RasterTilePeerDecode(benchmark::State& state) {
  gustline::RgbaImage img{std::vector<std::uint8_t>(256 * 256 * 4), 256, 256};
  // The cast keeps the low byte. The first term repeats every 256 bytes and the second changes
  // every 512, half a row: byte 0 gives 0, byte 512 gives 0 ^ 1 = 1.
  for (std::size_t i = 0; i < img.pixels.size(); ++i)
    img.pixels[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 9));
  const std::string png = gustline::encode_image(img, gustline::ImageFormat::png).value();
  for (auto _ : state) benchmark::DoNotOptimize(gustline::decode_image(png));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RasterTilePeerDecode)->Unit(benchmark::kMicrosecond);

}  // namespace
