#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

#include "app/tiles/path_tessellator.hpp"

// A placefile polygon is filled on the blocking pool before it can be drawn.
// The jagged ring is a star of random teeth (a storm outline or a hand-drawn
// zone traced point by point), the case where a scanline meets most edges at
// once; the argument is the number of points.

namespace {

std::vector<gustline::PathPoint> jagged_ring(int points) {
  std::mt19937 rng(100);
  std::uniform_real_distribution<double> depth(0.2, 0.95);
  std::vector<gustline::PathPoint> ring;
  for (int i = 0; i < points; ++i) {
    const double a = 2 * std::numbers::pi * i / points;
    const double r = i % 2 ? 4000 * depth(rng) : 4000;
    ring.push_back({5000 + r * std::cos(a), 5000 + r * std::sin(a)});
  }
  return ring;
}

void BM_FillJaggedRing(benchmark::State& state) {
  const std::vector<std::vector<gustline::PathPoint>> rings{jagged_ring(static_cast<int>(state.range(0)))};
  for (auto _ : state) {
    gustline::TessellatedPath path;
    benchmark::DoNotOptimize(gustline::tessellate_fill_even_odd(rings, path));
    benchmark::DoNotOptimize(path.indices.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FillJaggedRing)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
