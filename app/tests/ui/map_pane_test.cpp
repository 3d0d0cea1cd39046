// The map pane as a unit: its view (where the panes stand, their moment rows,
// the outlines), and its draw in the headless harness, which hands the clicks
// and the moment pick back as an outcome that changes nothing until the
// "map area outcome" row applies it.

#include "app/ui/map_pane/map_pane_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "app/frame/action_host.hpp"
#include "app/frame/map_area.hpp"
#include "app/pane/pane_layout.hpp"
#include "app/render/mercator.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/map_pane/map_pane_apply.hpp"
#include "app/ui/map_pane/pane_layers.hpp"

namespace gustline {
namespace {

TEST(MapPane, TheViewLaysOutThePanesWithTheirRowsAndOutlinesTheActiveOne) {
  struct Case {
    std::vector<std::optional<std::string>> sites;
    std::size_t active;
  };
  const Case cases[] = {{{"KTLX"}, 0}, {{"KTLX", "KLOT"}, 1}, {{"KTLX", "KLOT", "KFWS"}, 0}};
  for (const Case& c : cases) {
    TestRecord app({.panes = c.sites});
    app.active_pane = c.active;
    app.settings.accent = std::array<std::uint8_t, 3>{10, 200, 30};
    app.panes.back().available_moments = {true, true, false, false, false, false, false};
    const MapPaneView view = map_pane_view(app, app.settings, 1000, 600);
    const std::size_t n = c.sites.size();
    EXPECT_EQ(view.rects, pane_rectangles(PaneRect{0, 0, 1000, 600}, n)) << n;
    ASSERT_EQ(view.moment_rows.size(), n);
    EXPECT_EQ(view.moment_rows.back().buttons, moment_row_view(app.panes.back()).buttons) << n;
    EXPECT_EQ(view.moment_rows.back().buttons.size(), 2u) << "REF and VEL";
    if (n == 1) {
      EXPECT_TRUE(view.outlines.empty()) << "a single pane has no outline";
      continue;
    }
    ASSERT_EQ(view.outlines.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
      const bool active = i == c.active;
      EXPECT_EQ(view.outlines[i].rect, view.rects[i]);
      EXPECT_EQ(view.outlines[i].colour,
                active ? active_pane_outline(app.settings.theme, app.settings.accent) : kInactivePaneOutline)
          << i;
      EXPECT_EQ(view.outlines[i].width, active ? 2.0f : 1.0f) << i;
    }
  }
}

class MapPaneDraw : public ::testing::Test {
 protected:
  test_support::UiHarness ui{1000, 600};
  TestRecord app{{.panes = {"KLOT", "KLOT"}}};
  std::vector<MapPaneOutcome> drawn;

  void SetUp() override {
    for (Pane& p : app.panes) {
      p.center_x = mercator_x(-97.2778);  // KTLX at each pane's centre
      p.center_y = mercator_y(35.3331);
      p.zoom = 8;
    }
    overlay_on(app.overlays, OverlayKind::RadarSites) = true;
    app.color_tables = load_configured_color_tables({});
  }
  // The map area's draw alone: what it returns is kept, nothing applied.
  void draw() { drawn.push_back(draw_map_area(app)); }
  std::vector<MapPaneClick> clicks() const {
    std::vector<MapPaneClick> out;
    for (const MapPaneOutcome& o : drawn) out.insert(out.end(), o.clicks.begin(), o.clicks.end());
    return out;
  }
  std::optional<MomentRowOutcome> moment() const {
    std::optional<MomentRowOutcome> out;
    for (const MapPaneOutcome& o : drawn)
      if (o.moment) out = o.moment;
    return out;
  }
};

TEST_F(MapPaneDraw, AMomentPickedInARowWaitsForTheApply) {
  app.panes[1].available_moments = {true, true, true, false, false, false, false};
  ui.frame([&] { draw(); });
  const auto vel = ui.find("pane moments 1", "VEL");
  ASSERT_TRUE(vel);
  ASSERT_TRUE(ui.click(*vel, [&] { draw(); }));
  EXPECT_EQ(app.panes[1].product, dezova::Moment::Reflectivity) << "the draw changed the pane";
  const auto picked = moment();
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->pane, 1u);
  EXPECT_EQ(picked->moment, dezova::moment_index(dezova::Moment::Velocity));
  EXPECT_TRUE(clicks().empty()) << "the row took the click, not the pane under it";
  app.radar_build_keys.emplace(1, RadarBuildKey{});
  FrameActionHost host(app);
  apply_map_area_outcome(app, MapPaneOutcome{{}, picked}, host);
  EXPECT_EQ(app.panes[1].product, dezova::Moment::Velocity);
  EXPECT_EQ(app.panes[0].product, dezova::Moment::Reflectivity);
  EXPECT_FALSE(app.radar_build_keys.contains(1)) << "the pane's layer is built again";
}

TEST_F(MapPaneDraw, AClickOnAPaneIsHandedBackAndTheApplyPointsThePane) {
  app.active_pane = 1;
  ui.frame([&] { draw(); });
  const auto pane0 = ui.find("pane 0");
  ASSERT_TRUE(pane0);
  ASSERT_TRUE(ui.click("pane 0", [&] { draw(); }));
  EXPECT_EQ(app.panes[0].site, "KLOT") << "the draw changed the site";
  EXPECT_EQ(app.active_pane, 1u) << "the draw made the clicked pane active";
  const auto got = clicks();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].pane, 0u);
  EXPECT_EQ(got[0].rect, (PaneRect{pane0->min_x, pane0->min_y, pane0->max_x, pane0->max_y}));
  // Where the harness pressed: the pane's centre, on whole points.
  EXPECT_NEAR(got[0].at.x, (pane0->min_x + pane0->max_x) / 2, 1.0f);
  EXPECT_NEAR(got[0].at.y, (pane0->min_y + pane0->max_y) / 2, 1.0f);
  FrameActionHost host(app);
  MapPaneOutcome out;
  out.clicks = got;
  apply_map_area_outcome(app, out, host);
  EXPECT_EQ(app.panes[0].site, "KTLX");
  EXPECT_EQ(app.panes[1].site, "KLOT");
  EXPECT_EQ(app.active_pane, 0u) << "the clicked pane is the active one";
}

// The unit draws with the frame's pieces it is handed: each pane's radar
// overlays and items once per frame at its own rectangle, the grids handed
// over by the first pane only, and a notes box the overlays return lifts the
// pane's error line above it.
TEST_F(MapPaneDraw, EachPaneDrawsWithTheFramesPiecesItIsHanded) {
  struct Call {
    std::size_t pane;
    PaneRect rect;
  };
  std::vector<Call> overlays, items;
  std::vector<bool> grids;
  std::optional<PaneRect> notes;
  MapPaneHooks hooks;
  hooks.grid_layers = [&](MapFrame&, const Pane&, bool first_pane) { grids.push_back(first_pane); };
  // Radar overlays that draw nothing and hand back the notes box.
  struct NotesOnly : RadarOverlayFrame {
    std::optional<PaneRect> box;
    ShapeList section(RadarSection) override { return {}; }
    std::optional<PaneRect> notes_box() const override { return box; }
  };
  hooks.radar_overlays = [&](std::size_t index, const PaneRect& rect, BasemapKind, const PaneInput&,
                             const MeasureText&) {
    overlays.push_back({index, rect});
    auto out = std::make_unique<NotesOnly>();
    if (index == 0) out->box = notes;
    return out;
  };
  hooks.items = [&](std::size_t index, const PaneRect& rect, const PaneInput&) {
    items.push_back({index, rect});
    return PaneItemsSection{};
  };
  app.active_pane = 0;
  app.panes[0].error = "no data";
  const auto draw_with_hooks = [&] { drawn.push_back(draw_map_area(app, {}, hooks)); };
  ui.frame(draw_with_hooks);
  const auto rects = pane_rectangles(PaneRect{0, 0, 1000, 600}, 2);
  ASSERT_EQ(overlays.size(), 2u);
  ASSERT_EQ(items.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(overlays[i].pane, i);
    EXPECT_EQ(overlays[i].rect, rects[i]);
    EXPECT_EQ(items[i].pane, i);
    EXPECT_EQ(items[i].rect, rects[i]);
  }
  EXPECT_EQ(grids, (std::vector<bool>{true, false}));
  ASSERT_TRUE(app.pane_error_line_top);
  const float free_top = *app.pane_error_line_top;
  notes = PaneRect{rects[0].min_x, free_top - 40, rects[0].max_x, rects[0].max_y};
  ui.frame(draw_with_hooks);
  ASSERT_TRUE(app.pane_error_line_top);
  EXPECT_LE(*app.pane_error_line_top + 24, notes->min_y) << "the error line stands above the notes";
}


// The fronts layer builds off the frame from the feed's answer by its
// identity: a new answer under the same view is drawn once built, and the
// layer turned off draws none.
TEST(MapPaneLayers, TheFrontsAreBuiltOffTheFrameFromEachAnswerTheIntakeHandsOver) {
  test_support::UiHarness ui{1000, 600};
  TestRecord app({.panes = {"KLOT"}, .runtime = RuntimeThreads{1, 1}});
  std::mutex mutex;
  std::condition_variable woke;
  int repaints = 0;
  app.repaint = [&] {
    std::lock_guard lock(mutex);
    ++repaints;
    woke.notify_all();
  };
  const PaneRect rect{0, 0, 1000, 600};
  Pane& pane = app.panes[0];
  pane.center_x = mercator_x(-90), pane.center_y = mercator_y(40), pane.zoom = 6;
  overlay_on(app.overlays, OverlayKind::Fronts) = true;
  const auto front = [](dezova::FrontKind kind) {
    dezova::SurfaceAnalysis a;
    a.fronts = {{{{-95, 40}, {-85, 41}}, kind}};
    return a;
  };
  // The colours of the lines the pane's layers draw this frame.
  const auto frame = [&] {
    std::vector<ShapeColour> lines;
    ui.frame([&] {
      const MapPaneParts parts(app);
      const MapPaneHooks hooks;
      PaneLayerInputs in{.parts = parts, .hooks = hooks, .index = 0, .pane = pane, .rect = rect, .input = PaneInput{}};
      PaneDrawList draw;
      std::vector<PaneHover> hovers;
      run_pane_layers(app.pane_layers, in, draw, hovers);
      for (const auto& piece : draw.pieces)
        for (const Shape& shape : *piece.shapes)
          if (const auto* line = std::get_if<PolylineShape>(&shape)) lines.push_back(line->colour);
          else if (const auto* mesh = std::get_if<ShapeMesh>(&shape))
            for (const ShapeVertex& v : mesh->vertices) lines.push_back(v.colour);
    });
    return lines;
  };
  const auto has = [](const std::vector<ShapeColour>& lines, ShapeColour c) {
    return std::ranges::find(lines, c) != lines.end();
  };
  // Frames until the build started by the first one is back.
  const auto built = [&] {
    const int before = [&] {
      std::lock_guard lock(mutex);
      return repaints;
    }();
    frame();
    std::unique_lock lock(mutex);
    EXPECT_TRUE(woke.wait_for(lock, std::chrono::seconds(60), [&] { return repaints > before; }));
    lock.unlock();
    return frame();
  };
  const ShapeColour cold{60, 120, 240, 255}, warm{225, 70, 70, 255};  // the fronts' colours
  app.feeds.fronts.hand(front(dezova::FrontKind::Cold));
  EXPECT_TRUE(has(built(), cold));
  EXPECT_TRUE(has(frame(), cold)) << "drawn again while its key holds";
  app.feeds.fronts.hand(front(dezova::FrontKind::Warm));
  const auto second = built();
  EXPECT_TRUE(has(second, warm)) << "a new answer under the same view";
  EXPECT_FALSE(has(second, cold));
  overlay_on(app.overlays, OverlayKind::Fronts) = false;
  EXPECT_FALSE(has(built(), warm));
}

}  // namespace
}  // namespace gustline
