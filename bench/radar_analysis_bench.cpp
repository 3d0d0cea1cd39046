// Sweep images and the 3D volume texture from a real Level II volume: the
// per-frame work of a pane (reflectivity, dealiased velocity) and the 3D
// view's background job.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "dezova/analysis/dealias.hpp"
#include "dezova/analysis/local_grids.hpp"
#include "dezova/analysis/sweep_image.hpp"
#include "dezova/analysis/volume_products.hpp"
#include "radar-archive/volume/decode.hpp"
#include "test-support/data.hpp"

namespace {

// The volume is read and decoded on the first call and kept for the whole process, so the returned
// pointer stays valid. It is null when the file is not there or does not decode, and that outcome
// is remembered too.
const radar_archive::RadarScan* klot_scan() {
  static const std::optional<radar_archive::RadarScan> scan =
      []() -> std::optional<radar_archive::RadarScan> {
    const auto path = test_support::shared_data("level2/KLOT20220317_000842_V06");
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    const radar_archive::Bytes bytes(std::istreambuf_iterator<char>(in), {});
    auto decoded = radar_archive::decode_archive_volume(bytes);
    if (!decoded) return std::nullopt;
    return std::move(*decoded);
  }();
  return scan ? &*scan : nullptr;
}

// On null the skip is already recorded, so a caller only has to return before touching the scan or
// entering its loop.
const radar_archive::RadarScan* klot_scan_or_skip(benchmark::State& state) {
  const auto* scan = klot_scan();
  if (!scan) state.SkipWithError("shared data level2/KLOT20220317_000842_V06 not found");
  return scan;
}

// Shared body of the four sweep benchmarks, which differ only in moment and dealiasing. Index 0
// selects the first tilt, and a null references pointer leaves dealiasing off.
void sweep_image(benchmark::State& state, dezova::Moment moment, bool dealias) {
  const auto* scan = klot_scan_or_skip(state);
  if (!scan) return;
  // Starts out with nothing filled in, and the same object is passed in every iteration of a
  // dealiased run.
  dezova::DealiasReferences refs;
  for (auto _ : state) {
    auto img = dezova::build_sweep_image(*scan, moment, 0, dealias ? &refs : nullptr);
    if (!img) state.SkipWithError("sweep image failed");
    benchmark::DoNotOptimize(img);
  }
}

void BM_SweepImageReflectivity(benchmark::State& state) {
  sweep_image(state, dezova::Moment::Reflectivity, false);
}
BENCHMARK(BM_SweepImageReflectivity)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SweepImageVelocity(benchmark::State& state) {
  sweep_image(state, dezova::Moment::Velocity, false);
}
BENCHMARK(BM_SweepImageVelocity)->Unit(benchmark::kMillisecond)->UseRealTime();

// Takes the same moment and tilt as the plain velocity benchmark, so the difference between the
// two times is the cost of dealiasing.
void BM_SweepImageDealiasedVelocity(benchmark::State& state) {
  sweep_image(state, dezova::Moment::Velocity, true);
}
BENCHMARK(BM_SweepImageDealiasedVelocity)->Unit(benchmark::kMillisecond)->UseRealTime();

// Level II data carries differential phase rather than Kdp itself, so this image needs a
// derivation the reflectivity one does not.
void BM_SweepImageKdp(benchmark::State& state) {
  sweep_image(state, dezova::Moment::SpecificDifferentialPhase, false);
}
BENCHMARK(BM_SweepImageKdp)->Unit(benchmark::kMillisecond)->UseRealTime();

// A tilt whose image cannot be built is left out, so the result may be shorter than the list of
// angles and a position in it is not a tilt number. With 14 angles and one failure it holds 13
// images.
std::vector<dezova::SweepImage> reflectivity_images(const radar_archive::RadarScan& scan) {
  std::vector<dezova::SweepImage> images;
  for (std::size_t t = 0; t < radar_archive::scan_tilt_angles(scan.sweeps).size(); ++t)
    if (auto img = dezova::build_sweep_image(scan, dezova::Moment::Reflectivity, t, nullptr))
      images.push_back(std::move(*img));
  return images;
}

void BM_VolumeTexture(benchmark::State& state) {
  const auto* scan = klot_scan_or_skip(state);
  if (!scan) return;
  // The images are made before the loop, so only building the texture is timed. Subtracting this
  // figure from the one of the next benchmark gives roughly the cost of the sweep images.
  const auto images = reflectivity_images(*scan);
  for (auto _ : state) {
    auto tex = dezova::build_volume_texture(images);
    benchmark::DoNotOptimize(tex);
  }
}
BENCHMARK(BM_VolumeTexture)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole 3D job's input too: every tilt's sweep image, then the texture.
void BM_VolumeTextureFromScan(benchmark::State& state) {
  const auto* scan = klot_scan_or_skip(state);
  if (!scan) return;
  for (auto _ : state) {
    // The images are rebuilt in each iteration and exist only for this call, so their allocation
    // and release are timed as well.
    auto tex = dezova::build_volume_texture(reflectivity_images(*scan));
    benchmark::DoNotOptimize(tex);
  }
}
BENCHMARK(BM_VolumeTextureFromScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CappiGrid(benchmark::State& state) {
  const auto* scan = klot_scan_or_skip(state);
  if (!scan) return;
  // Made outside the loop from the same tilts the local grids use, so the two can be compared
  // without the cost of the sweep images.
  const auto images = reflectivity_images(*scan);
  for (auto _ : state) {
    auto grid = dezova::build_cappi_grid(images, 3.0f);
    benchmark::DoNotOptimize(grid);
  }
}
BENCHMARK(BM_CappiGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window's local grids of one volume against the CAPPI slice above: the
// reflectivity group alone, and with the hail group.
void local_grids(benchmark::State& state, std::uint8_t wanted) {
  const auto* scan = klot_scan_or_skip(state);
  if (!scan) return;
  const auto images = reflectivity_images(*scan);
  dezova::LocalGridRequest request;
  // A bit mask with one bit per product, so the caller decides how much is derived; the rest of
  // the request is the same for both benchmarks.
  request.wanted = wanted;
  request.site_elevation_m = 202;
  // Fixed heights stand in for a sounding and are set even for the mask without hail products, so
  // the two runs differ only in `wanted`.
  request.freezing_levels = std::pair{1800.0, 5600.0};
  for (auto _ : state) {
    auto grids = dezova::derive_local_radar_grids(images, request);
    benchmark::DoNotOptimize(grids);
  }
}
void BM_LocalGridsReflectivityGroup(benchmark::State& state) {
  // 0x0F sets bits 0 to 3, the four products of the reflectivity group.
  local_grids(state, 0x0F);
}
BENCHMARK(BM_LocalGridsReflectivityGroup)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_LocalGridsVilEchoTopHail(benchmark::State& state) {
  // 0x3A is binary 111010, so bits 1, 3, 4 and 5 are set. It drops bits 0 and 2 of the
  // reflectivity group, so this run is not that group plus hail, and its time can come out lower
  // as well as higher.
  local_grids(state, 0x3A);  // VIL, echo top, MEHS, POSH
}
BENCHMARK(BM_LocalGridsVilEchoTopHail)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
