// A busy GLM file (30,000 flashes over the CONUS, written with h5py by the glm
// fixtures) read by our flash reader and, as its peer, by libhdf5 reading the
// same five datasets; and the CONUS flash-density grid built from the flashes.

#include <benchmark/benchmark.h>
#include <hdf5.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "dezova/feeds/lightning/glm.hpp"
#include "test-support/data.hpp"

namespace {

std::filesystem::path busy_file() {
  return test_support::generated_dir("glm") / "busy.nc";
}

std::vector<std::uint8_t> busy_bytes() {
  std::ifstream in(busy_file(), std::ios::binary);
  if (!in) throw std::runtime_error("run the glm fixtures first (build dezova_tests)");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_GlmReadOurs(benchmark::State& state) {
  const auto bytes = busy_bytes();
  std::size_t n = 0;
  for (auto _ : state) {
    auto flashes = dezova::read_glm_flash_variables(bytes);
    if (!flashes) throw std::runtime_error(flashes.error());
    n = flashes->size();
    benchmark::DoNotOptimize(flashes->data());
  }
  state.counters["flashes"] = static_cast<double>(n);
}
BENCHMARK(BM_GlmReadOurs)->Unit(benchmark::kMillisecond);

// libhdf5 from the same bytes in memory: the five datasets converted to doubles
// (packing and the flash loop not included, so the peer does less).
void BM_GlmReadLibhdf5(benchmark::State& state) {
  auto bytes = busy_bytes();
  for (auto _ : state) {
    const hid_t fapl = H5Pcreate(H5P_FILE_ACCESS);
    H5Pset_fapl_core(fapl, 1 << 20, 0);
    H5Pset_file_image(fapl, bytes.data(), bytes.size());
    const hid_t file = H5Fopen("glm-busy", H5F_ACC_RDONLY, fapl);
    H5Pclose(fapl);
    for (const char* name :
         {"flash_lat", "flash_lon", "flash_energy", "flash_time_offset_of_first_event", "product_time"}) {
      const hid_t d = H5Dopen2(file, name, H5P_DEFAULT);
      const hid_t space = H5Dget_space(d);
      std::vector<double> values(static_cast<std::size_t>(H5Sget_simple_extent_npoints(space)));
      H5Dread(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
      benchmark::DoNotOptimize(values.data());
      H5Sclose(space);
      H5Dclose(d);
    }
    H5Fclose(file);
  }
}
BENCHMARK(BM_GlmReadLibhdf5)->Unit(benchmark::kMillisecond);

void BM_GlmDensityConus(benchmark::State& state) {
  auto flashes = dezova::read_glm_flash_variables(busy_bytes());
  if (!flashes) throw std::runtime_error(flashes.error());
  const auto now = flashes->front().time;
  std::uint64_t cells = 0;
  for (auto _ : state) {
    auto grid = dezova::grid_glm_flash_density(*flashes, 0.05, std::chrono::minutes(15), now);
    if (!grid || !*grid) throw std::runtime_error("no grid");
    cells = (*grid)->nx * (*grid)->ny;
    benchmark::DoNotOptimize((*grid)->values.data());
  }
  state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_GlmDensityConus)->Unit(benchmark::kMillisecond);

}  // namespace
