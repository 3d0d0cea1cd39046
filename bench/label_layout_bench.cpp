#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <imgui.h>

#include <cfloat>
#include <memory>
#include <random>
#include <vector>

#include "app/pane/label_register.hpp"
#include "app/pane/overlays/map_labels.hpp"
#include "app/pane/pane.hpp"
#include "app/tests/ui_harness.hpp"

// The place names of a pan over a view of vector tiles, the frame's label
// step alone: each visible tile's names shown at the zoom, placed clear of
// each other and of the radar-site marks, measured with the window's font.
// The view is 24 tiles of 300 names each, as a county of towns and villages
// is: a third shown from zoom 8 (sparse), all of them at zoom 9 (dense).
// Argument 1 keeps the tiles' layouts between frames, as the window does;
// argument 0 clears them before every frame, so each frame lays every name
// out as the window did before it kept them (the peer, in the same run).
// Each iteration is one pan step of 3 points, back and forth over 240.

namespace {

using namespace gustline;

constexpr int kTilesAcross = 6, kTilesDown = 4, kNamesPerTile = 300;

std::vector<HeldVectorTile> county_tiles() {
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> within(0, 1);
  std::uniform_int_distribution<int> rank(1, 400);
  const char* stems[] = {"Oak", "Elm", "Maple", "Cedar", "Pine", "Willow", "River", "Prairie", "Lake", "Spring"};
  const char* ends[] = {" Grove", " Park", "ton", "ville", " Heights", " Falls", " Ridge", "wood", " Center", "ford"};
  std::vector<HeldVectorTile> out;
  const float tile = 1.0f / 512;  // a zoom-9 tile in world units
  for (int ty = 0; ty < kTilesDown; ++ty)
    for (int tx = 0; tx < kTilesAcross; ++tx) {
      auto t = std::make_shared<DecodedVectorTile>();
      for (int i = 0; i < kNamesPerTile; ++i) {
        VectorLabel l;
        l.text = fmt::format("{}{} {}", stems[i % 10], ends[(i / 10) % 10], i / 100 + tx * 10 + ty);
        l.x = 0.5f + (static_cast<float>(tx) + within(rng)) * tile;
        l.y = 0.5f + (static_cast<float>(ty) + within(rng)) * tile;
        l.rank = rank(rng);
        l.min_zoom = i % 3 == 0 ? 8.0f : 9.0f;
        l.is_city = i % 60 == 0;
        t->labels.push_back(std::move(l));
      }
      out.push_back(std::move(t));
    }
  return out;
}

void BM_PlaceLabelsPan(benchmark::State& state) {
  static test_support::UiHarness harness;  // the window's fonts
  ImGui::SetCurrentContext(harness.context());
  const double zoom = static_cast<double>(state.range(0));
  const bool kept = state.range(1) != 0;
  static const std::vector<HeldVectorTile> tiles = county_tiles();
  // Outside a frame the toolkit has no current font: the one its frames use.
  ImFont* font = ImGui::GetIO().FontDefault ? ImGui::GetIO().FontDefault : ImGui::GetIO().Fonts->Fonts[0];
  const MeasureText measure = [font](std::string_view text, float size) {
    const ImVec2 v = font->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size());
    return ScreenPoint{v.x, v.y};
  };
  const double world = world_points(zoom);
  Pane pane = new_pane(std::nullopt, 0.5 + 3.0 / 512, 0.5 + 2.0 / 512, zoom);
  const PaneRect rect{0, 0, 1280, 800};
  // A few radar-site marks in view, as the names give way to them.
  std::vector<LabelBox> keep_clear;
  for (int i = 0; i < 6; ++i) keep_clear.push_back({200.0f * i + 50, 300, 200.0f * i + 90, 314});
  LabelRegister reg;
  PlaceLabelCache cache;
  std::size_t drawn = 0, frames = 0;
  const double start_x = pane.center_x;
  for (auto _ : state) {
    // Back and forth over 240 points, so the view stays over the tiles.
    const auto step = static_cast<double>(frames % 160);
    pane.center_x = start_x + 3.0 * (step < 80 ? step - 40 : 120 - step) / world;
    if (!kept) cache = {};
    begin_label_frame(reg);
    const ShapeList shapes = place_label_shapes(pane, rect, BasemapKind::dark, tiles, measure, reg, cache, keep_clear);
    benchmark::DoNotOptimize(shapes.data());
    drawn += reg.ids.size();
    ++frames;
  }
  state.counters["names_drawn"] = static_cast<double>(drawn) / static_cast<double>(std::max<std::size_t>(frames, 1));
  state.counters["layouts_built"] = static_cast<double>(cache.layouts_built);
}
BENCHMARK(BM_PlaceLabelsPan)->Args({8, 0})->Args({9, 0})->Args({8, 1})->Args({9, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
