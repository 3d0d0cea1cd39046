// Severe-parameter grids over a full HRRR domain (1799 x 1059 cells): the
// fixed-layer composites are one formula per cell, the effective-layer ones
// lift a parcel through a 29-level column per cell on oneTBB. The effective
// storm-relative helicity on one thread is the peer of the parallel run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <tbb/global_control.h>

#include <cmath>
#include <vector>

#include "dezova/feeds/models/severe_composite.hpp"

namespace {

constexpr std::uint64_t kNx = 1799, kNy = 1059;

// A moist warm-sector column, varied a little from cell to cell so no two
// columns are alike.
float column_value(const std::string& name, double pressure_hpa, std::size_t cell) {
  const double wobble = std::sin(static_cast<double>(cell) * 0.0137);
  const double z = 44330.0 * (1.0 - std::pow(pressure_hpa / 1013.25, 0.1903));
  const double t = std::max(300.0 + 2.0 * wobble - 0.0068 * z, 213.0);
  if (name == "TMP") return static_cast<float>(t);
  if (name == "DPT") return static_cast<float>(t - 2.0 - 0.0025 * z - wobble);
  if (name == "HGT") return static_cast<float>(z);
  if (name == "UGRD") return static_cast<float>(4.0 + 0.004 * z + 3.0 * wobble);
  return static_cast<float>(8.0 + 0.0015 * z - 2.0 * wobble);  // VGRD
}

float fixed_value(const dezova::ModelFieldSpec& f, std::size_t cell) {
  const double wobble = std::sin(static_cast<double>(cell) * 0.0137);
  if (f.name == "CAPE") return static_cast<float>(2500.0 + 1500.0 * wobble);
  if (f.name == "HLCY") return static_cast<float>(180.0 + 120.0 * wobble);
  if (f.name == "VUCSH" || f.name == "VVCSH") return static_cast<float>(18.0 + 6.0 * wobble);
  if (f.name == "TMP") return static_cast<float>(f.level == "500 mb" ? 261.0 + wobble : 283.0 + wobble);
  if (f.level == "surface") return 350.0f;
  if (f.name == "HGT") return static_cast<float>(f.level == "500 mb" ? 5800.0 : f.level == "700 mb" ? 3100.0 : 1200.0);
  return 0.0f;
}

std::vector<dezova::ModelGrid> ingredient_grids(dezova::SevereParam p) {
  std::vector<dezova::ModelGrid> grids;
  for (const auto& f : dezova::severe_ingredients(p)) {
    dezova::ModelGrid g;
    g.nx = kNx, g.ny = kNy;
    g.west = -134.1, g.east = -60.9, g.north = 52.6, g.south = 21.1;
    g.values.resize(kNx * kNy);
    const bool column = f.level.ends_with(" mb") && dezova::severe_ingredients(p).size() > 6;
    const double pressure = column ? std::stod(f.level) : 0.0;
    for (std::size_t i = 0; i < g.values.size(); ++i)
      g.values[i] = column ? column_value(f.name, pressure, i) : fixed_value(f, i);
    grids.push_back(std::move(g));
  }
  return grids;
}

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void run(benchmark::State& state, dezova::SevereParam p, int threads) {
  const auto grids = ingredient_grids(p);
  std::optional<tbb::global_control> limit;
  if (threads > 0) limit.emplace(tbb::global_control::max_allowed_parallelism, threads);
  std::size_t valid = 0;
  for (auto _ : state) {
    auto out = dezova::combine_severe_ingredients(p, dezova::RegionalModel::Hrrr, grids, {});
    if (!out) {
      state.SkipWithError(out.error().c_str());
      return;
    }
    valid = 0;
    for (const float v : out->values) valid += std::isfinite(v) ? 1 : 0;
    benchmark::DoNotOptimize(out->values.data());
  }
  state.counters["ingredients"] = static_cast<double>(grids.size());
  state.counters["valid_cells"] = static_cast<double>(valid);
  state.counters["peak_rss_MB"] = peak_rss_mb();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kNx * kNy));
}

void BM_SevereComposite(benchmark::State& state) {
  run(state, static_cast<dezova::SevereParam>(state.range(0)), 0);
}
BENCHMARK(BM_SevereComposite)
    ->DenseRange(0, 7)
    ->ArgName("param")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

void BM_SevereComposite_EffSrhOneThread(benchmark::State& state) {
  run(state, dezova::SevereParam::EffSrh, 1);
}
BENCHMARK(BM_SevereComposite_EffSrhOneThread)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
