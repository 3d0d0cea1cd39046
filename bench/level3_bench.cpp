/*
 * Times two steps on real Level III files: turning raw bytes into products, and resampling the
 * radials of one parsed product. Both read their files into memory before the timed loop, so disk
 * access is not measured, and both skip with an error when the files are absent. The second also
 * parses its product and builds its levels beforehand, which leaves the resampling alone in its
 * loop.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "dezova/products/level3/rasters.hpp"
#include "nexrad-level3/product.hpp"
#include "test-support/data.hpp"

namespace {

// Empty both when the directory is absent and when it holds no regular file; the caller skips on
// either.
std::vector<std::vector<std::uint8_t>> real_products() {
  std::vector<std::vector<std::uint8_t>> out;
  const auto dir = test_support::shared_data("level3");
  if (!dir) return out;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(*dir))
    if (e.is_regular_file()) files.push_back(e.path());
  // A directory is iterated in no specified order; sorting makes each run parse the products in
  // the same sequence.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return out;
}

// Every real Level III product parsed once per iteration; items are products.
void BM_ParseEveryRealLevel3Product(benchmark::State& state) {
  const auto products = real_products();
  if (products.empty()) {
    state.SkipWithError("no Level III products under ../shared/data/level3");
    return;
  }
  for (auto _ : state) {
    for (const auto& bytes : products) {
      auto p = nexrad_level3::parse_level3_product(bytes);
      benchmark::DoNotOptimize(p);
    }
  }
  // One item is one file handed to the parser, so 10 iterations over 30 files report 300 items,
  // and the rate does not depend on how many files there are.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * products.size()));
}
BENCHMARK(BM_ParseEveryRealLevel3Product)->Unit(benchmark::kMillisecond);

// The 230 km classification raster of the real product.
void BM_ResampleRealClassificationRaster(benchmark::State& state) {
  const auto path = test_support::shared_data("level3/LOT_HHC_2021_01_31_11_06_30");
  if (!path) {
    state.SkipWithError("no LOT_HHC product under ../shared/data/level3");
    return;
  }
  std::ifstream in(*path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto product = *nexrad_level3::parse_level3_product(bytes);
  const auto levels = dezova::level3::hhc_levels();
  for (auto _ : state) {
    auto grid = dezova::level3::resample_level3_radials(product, levels, 0.25, {});
    benchmark::DoNotOptimize(grid);
  }
}
BENCHMARK(BM_ResampleRealClassificationRaster)->Unit(benchmark::kMillisecond);

}  // namespace
