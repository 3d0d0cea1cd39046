// Severe-parameter grids over a full HRRR domain (1799 x 1059 cells): the
// fixed-layer composites are one formula per cell, the effective-layer ones
// lift a parcel through a 29-level column per cell on oneTBB. The effective
// storm-relative helicity on one thread is the peer of the parallel run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <tbb/global_control.h>

#include <cmath>
#include <vector>

#include "bench/severe_composite_columns.hpp"
#include "dezova/feeds/models/severe_composite.hpp"

namespace {

using severe_bench::kNx;
using severe_bench::kNy;

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void run(benchmark::State& state, dezova::SevereParam p, int threads) {
  const auto grids = severe_bench::ingredient_grids(p);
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

// The effective helicity with its ingredients made a block of rows at a time
// (about 32 MiB of them), beside the whole-grid run above.
void BM_SevereComposite_EffSrhRowBlocks(benchmark::State& state) {
  const auto p = dezova::SevereParam::EffSrh;
  const auto rows = severe_bench::ingredient_rows(p, kNx);
  const auto block = dezova::severe_block_rows(p, kNx);
  for (auto _ : state) {
    auto out =
        dezova::combine_severe_ingredient_rows(p, severe_bench::domain_shape(kNx, kNy), block, rows, {});
    if (!out) {
      state.SkipWithError(out.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(out->values.data());
  }
  state.counters["block_rows"] = static_cast<double>(block);
  state.counters["peak_rss_MB"] = peak_rss_mb();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kNx * kNy));
}
BENCHMARK(BM_SevereComposite_EffSrhRowBlocks)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
