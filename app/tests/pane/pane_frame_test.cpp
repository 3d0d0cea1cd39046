// The pane frame as the window draws it: in the headless UI harness (drags,
// clicks by label, the mini loop and its own camera), and a real volume's
// sweep over basemap tiles through the real renderer, following a pan.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <span>

#include <imgui.h>

#include "app/frame/action_host.hpp"
#include "app/frame/map_area.hpp"
#include "app/frame/phases.hpp"
#include "app/pane/pane_paint.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/scan_intake.hpp"
#include "app/pane/time_labels.hpp"
#include "app/render/colormap.hpp"
#include "app/render/mercator.hpp"
#include "app/state/view_bounds.hpp"
#include "app/tests/frame/phase_walk.hpp"
#include "app/tests/pane/scan_fixture.hpp"
#include "app/tests/render/gl_fixture.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/feature_details/feature_details_state.hpp"
#include "app/ui/mini_loop/mini_loop_apply.hpp"
#include "app/ui/mini_loop/mini_loop_state.hpp"
#include "app/ui/mini_loop/mini_loop_view.hpp"
#include "app/ui/ui_state.hpp"
#include "radar-archive/volume/decode.hpp"
#include "test-support/data.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

void use_builtin_tables(App& app) {
  app.color_tables = load_configured_color_tables({});
}

class PaneFrame : public ::testing::Test {
 protected:
  test_support::UiHarness ui{1000, 600};
  TestRecord app{{.panes = {"KLOT", "KLOT"}}};

  void SetUp() override {
    for (Pane& p : app.panes) {
      p.center_x = mercator_x(-97.2778);
      p.center_y = mercator_y(35.3331);
      p.zoom = 8;
    }
    overlay_on(app.overlays, OverlayKind::RadarSites) = true;
    use_builtin_tables(app);
  }
  // The map area and then its outcome's row, as the frame has them.
  void map_area() {
    FrameActionHost host(app);
    apply_map_area_outcome(app, draw_map_area(app), host);
  }
  // The frame's rows of those names, in the table's order.
  void rows(std::span<const std::string_view> names) {
    FrameActionHost host(app);
    FrameInput in;
    in.now = app.frame_times.now;
    FrameOutcome out;
    FrameContext c{.app = app, .in = in, .out = out, .host = host};
    run_phase_rows(c, names);
  }
  // The map area, then the mini loop's rows.
  void draw() {
    map_area();
    constexpr std::string_view mini_loop_rows[] = {"mini loop playback", "mini loop", "mini loop outcome"};
    rows(mini_loop_rows);
  }
  void frame() {
    ui.frame([&] { draw(); });
  }
  void drag(float x0, float y0, float dx, float dy) {
    ImGuiIO& io = ImGui::GetIO();
    ui.mouse_to(x0, y0);
    frame();
    io.MouseDown[0] = true;
    frame();
    for (int i = 1; i <= 4; ++i) {
      ui.mouse_to(x0 + dx * i / 4, y0 + dy * i / 4);
      frame();
    }
    io.MouseDown[0] = false;
    frame();
  }
};

TEST_F(PaneFrame, PanesSplitTheMapAreaAndADragMovesOnlyItsPane) {
  frame();
  const auto left = ui.find("pane 0"), right = ui.find("pane 1");
  ASSERT_TRUE(left && right);
  // Two points apart; the viewport is the active pane's.
  EXPECT_EQ(left->max_x, 499);
  EXPECT_EQ(right->min_x, 501);
  EXPECT_EQ(app.map_viewport_size[0], 499);
  const double x0 = app.panes[0].center_x, y0 = app.panes[1].center_y;
  drag(700, 300, -80, 40);
  EXPECT_EQ(app.active_pane, 1u);
  EXPECT_EQ(app.panes[0].center_x, x0);
  EXPECT_NEAR(app.panes[1].center_x, x0 + 80 / world_points(8), 1e-12);
  EXPECT_NEAR(app.panes[1].center_y, y0 - 40 / world_points(8), 1e-12);
  EXPECT_EQ(app.pane_paints.size(), 2u);  // one map frame per pane
}

TEST_F(PaneFrame, ClickingARadarSitePointsThePaneAtIt) {
  frame();
  // KTLX sits at the centre of pane 0.
  ASSERT_TRUE(ui.click("pane 0", [&] { map_area(); }));
  EXPECT_EQ(app.panes[0].site, "KTLX");
  EXPECT_EQ(app.panes[1].site, "KLOT");
  EXPECT_EQ(app.panes[0].data_generation, 1u);
}

TEST_F(PaneFrame, ASpotterClickedInThePaneFillsThePickedSlotAndItsHoverShowsItsText) {
  overlay_on(app.overlays, OverlayKind::Spotters) = true;
  app.settings.time_display = TimeDisplay::Utc;
  app.settings.spotter_range_km = 0;  // the panes show KLOT, far from these spotters
  dezova::Spotter spotter;
  spotter.name = "Spotter %s%n";
  spotter.detail = "Mobile unit";
  spotter.lon = -97.2778 + 0.2;  // 0.2 / 360 x 65536 = 36.4 points east of each pane's centre
  spotter.lat = 35.3331;
  spotter.reported = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  app.feeds.spotters.hand({spotter});
  frame();
  // Pane 0 spans 0..500, pane 1 500..1000: the spotter stands at 286.4 in the first.
  const UiItem at_spotter{"spotter", 284, 298, 289, 302, "map"};
  ASSERT_TRUE(ui.click(at_spotter, [&] { draw(); }));
  ASSERT_TRUE(app.ui->feature_details->picked_spotter);
  EXPECT_EQ(app.ui->feature_details->picked_spotter->name, "Spotter %s%n");
  EXPECT_EQ(app.panes[0].site, "KLOT");  // no radar site under the click

  // A click in the second pane away from its spotter leaves the slot alone.
  app.ui->feature_details->picked_spotter.reset();
  const UiItem beside{"beside", 700, 400, 704, 404, "map"};
  ASSERT_TRUE(ui.click(beside, [&] { draw(); }));
  EXPECT_FALSE(app.ui->feature_details->picked_spotter);

  // Resting on the spotter of the second pane shows its text as it stands.
  ui.mouse_to(786.4f, 300);
  frame();
  frame();
  const std::string time = format_local_time_label(spotter.reported, nullptr);
  EXPECT_TRUE(ui.find("Spotter %s%n\n" + time + "\nMobile unit"));
}

// Two pilot reports under the pointer: the pane frame shows both texts, in
// list order, as they stand.
TEST_F(PaneFrame, APointerOnTwoPilotReportsShowsBothTextsInOrder) {
  overlay_on(app.overlays, OverlayKind::Pireps) = true;
  dezova::PirepReport first;
  first.aircraft = "B738";
  first.summary = "Moderate turbulence";
  first.raw_text = "OKC UA /OV OKC/TB MOD";
  first.lon = -97.2778 + 0.2;  // 36.4 points east of each pane's centre
  first.lat = 35.3331;
  dezova::PirepReport second = first;
  second.aircraft = "C172 %n";
  second.lon += 0.02;  // 3.6 points further: both boxes (8) hold the pointer between them
  second.urgent = true;
  second.raw_text = "OKC UUA /OV OKC/IC SEV";
  app.feeds.pireps.hand({first, second});
  ui.mouse_to(288.5f, 300);
  frame();
  frame();
  const std::string a = "—  B738\nModerate turbulence\nOKC UA /OV OKC/TB MOD";
  const std::string b = "—  C172 %n\nModerate turbulence\nOKC UUA /OV OKC/IC SEV";
  const auto one = ui.find(a), two = ui.find(b);
  ASSERT_TRUE(one && two);
  EXPECT_LT(one->min_y, two->min_y);
  ui.mouse_to(250, 300);  // on the pane, on neither
  frame();
  frame();
  EXPECT_FALSE(ui.find(a));
  EXPECT_FALSE(ui.find(b));
}

TEST_F(PaneFrame, MiniLoopKeepsItsOwnCameraAndCloses) {
  app.active_pane = 3;  // beyond the list: the last pane
  EXPECT_EQ(mini_loop_pane_index(app), 1u);
  app.active_pane = 1;
  overlay_on(app.overlays, OverlayKind::MiniLoop) = true;
  frame();
  EXPECT_TRUE(app.ui->mini_loop->open);
  ASSERT_TRUE(app.ui->mini_loop->camera);  // the first frame shows the pane's own view
  EXPECT_EQ(app.ui->mini_loop->camera->center_x, app.panes[1].center_x);
  const auto window = ui.find("mini-loop");
  ASSERT_TRUE(window);
  const double main_x = app.panes[1].center_x;
  drag((window->min_x + window->max_x) / 2, (window->min_y + window->max_y) / 2 + 20, 40, 0);
  EXPECT_EQ(app.panes[1].center_x, main_x);
  EXPECT_NEAR(app.ui->mini_loop->camera->center_x, main_x - 40 / world_points(8), 1e-12);

  ASSERT_TRUE(ui.click("mini loop close", [&] { draw(); }));
  EXPECT_FALSE(app.ui->mini_loop->open);
  EXPECT_FALSE(overlay_on(app.overlays, OverlayKind::MiniLoop));
  EXPECT_FALSE(app.ui->mini_loop->camera);
}

TEST_F(PaneFrame, AClickInTheMiniLoopIsHandledUnderItsCameraAtItsApplyRow) {
  app.active_pane = 1;
  overlay_on(app.overlays, OverlayKind::MiniLoop) = true;
  frame();
  ASSERT_TRUE(app.ui->mini_loop->camera);
  // The loop's view 40 points west of the pane's: KTLX, at the pane's centre,
  // stands 40 points right of the loop's centre, where the pane's own camera
  // has no radar site.
  const double main_x = app.panes[1].center_x;
  app.ui->mini_loop->camera->center_x = main_x - 40 / world_points(8);
  frame();
  const auto loop = std::ranges::find_if(
      app.pane_paints, [](const std::unique_ptr<PanePaint>& p) { return p->frame.view_id == kMiniLoopView; });
  ASSERT_NE(loop, app.pane_paints.end());
  const PaneRect r = (*loop)->rect;
  const float x = (r.min_x + r.max_x) / 2 + 40, y = (r.min_y + r.max_y) / 2;
  const UiItem at_ktlx{"KTLX in the loop", x - 1, y - 1, x + 1, y + 1, "mini-loop"};

  // Drawn but not yet applied: the draw hands the click on and changes nothing.
  constexpr std::string_view draws[] = {"mini loop playback", "mini loop"};
  ASSERT_TRUE(ui.click(at_ktlx, [&] { rows(draws); }));
  EXPECT_EQ(app.panes[1].site, "KLOT");

  ASSERT_TRUE(ui.click(at_ktlx, [&] { draw(); }));
  EXPECT_EQ(app.panes[1].site, "KTLX");
  EXPECT_EQ(app.panes[0].site, "KLOT");
  EXPECT_EQ(app.panes[1].center_x, main_x);  // the pane keeps its own camera
  EXPECT_NEAR(app.ui->mini_loop->camera->center_x, main_x - 40 / world_points(8), 1e-12);
}

TEST_F(PaneFrame, MiniLoopDrawsItsOwnFrameInARendererViewOfItsOwn) {
  app.active_pane = 1;
  Pane& p = app.panes[1];
  const std::string first = "KLOT20240506_201000_V06", second = "KLOT20240506_202000_V06";
  ASSERT_EQ(install_pane_scan(p, 1, app.radar_build_keys,
                              {"KLOT", p.data_generation, scan_fixture::make_scan({.minute = 10})}),
            ScanInstall::installed);
  p.scan->name = first;
  const std::shared_ptr<PaneScan> main_scan = p.scan;
  p.frame_keys = {first, second};
  // A loop of the second frame alone, so it never steps on the test's time.
  p.loop_range_on = true;
  p.loop_start = p.loop_end = 1;
  app.volume_cache.put(second, scan_fixture::make_scan({.dbz = 50, .minute = 20}));
  overlay_on(app.overlays, OverlayKind::MiniLoop) = true;
  const auto paint_of = [&](std::int32_t view) -> const MapFrame* {
    for (const auto& paint : app.pane_paints)
      if (paint->frame.view_id == view) return &paint->frame;
    return nullptr;
  };

  frame();
  ASSERT_TRUE(app.ui->mini_loop->playback.scan);
  EXPECT_EQ(app.ui->mini_loop->playback.scan->name, second);
  EXPECT_EQ(app.panes[1].scan, main_scan) << "the main window keeps its own frame";
  const MapFrame* mini = paint_of(kMiniLoopView);
  const MapFrame* own = paint_of(1);
  ASSERT_TRUE(mini && own);
  EXPECT_TRUE(mini->radar && own->radar) << "each view gets the layer of its own scan";
  EXPECT_TRUE(app.radar_build_keys.contains(kMiniLoopView));
  EXPECT_TRUE(app.radar_build_keys.contains(1));

  frame();
  mini = paint_of(kMiniLoopView);
  own = paint_of(1);
  ASSERT_TRUE(mini && own);
  EXPECT_FALSE(mini->radar || own->radar) << "nothing changed, nothing is built";

  // The loop moves onto the pane's own frame: the mini view alone is built again.
  app.panes[1].loop_start = app.panes[1].loop_end = 0;
  frame();
  EXPECT_EQ(app.ui->mini_loop->playback.scan, main_scan);
  mini = paint_of(kMiniLoopView);
  own = paint_of(1);
  ASSERT_TRUE(mini && own);
  EXPECT_TRUE(mini->radar);
  EXPECT_FALSE(own->radar);
}

// A real volume on a pane over a green basemap, rendered as the window's
// paint callback would, then panned.
TEST(PaneMapFrame, RealSweepOverTheBasemapFollowsAPan) {
  GUSTLINE_REQUIRE_DATA(path, "level2/KLOT20220317_000842_V06");
  std::ifstream in(path, std::ios::binary);
  const radar_archive::Bytes bytes{std::istreambuf_iterator<char>(in), {}};
  auto decoded = radar_archive::decode_archive_volume(bytes);
  ASSERT_TRUE(decoded) << describe(decoded.error());
  const auto scan = std::make_shared<const radar_archive::RadarScan>(std::move(*decoded));

  constexpr std::uint32_t kEdge = 512;
  TestRecord app({.runtime = RuntimeThreads{1, 1}});
  use_builtin_tables(app);
  app.tile_store = std::make_shared<TileStore>(spawn_tile_store(*app.runtime));
  app.tile_store->in_flight->store(kMaxRasterJobsInFlight);  // nothing is fetched
  Pane pane;
  pane.site = "KLOT";
  pane.basemap = BasemapKind::osm;
  pane.center_x = mercator_x(scan->site->longitude_deg);
  pane.center_y = mercator_y(scan->site->latitude_deg);
  pane.zoom = 8;
  app.panes.push_back(pane);
  ASSERT_EQ(install_pane_scan(app.panes[0], 0, app.radar_build_keys, {"KLOT", 0, scan}),
            ScanInstall::installed);

  // Green tiles for everything the view shows, as the tile jobs hand them back.
  const PaneRect rect{0, 0, kEdge, kEdge};
  MapFrame probe = assemble_map_frame(app, 0, rect, BasemapKind::osm, {false, false, false, false}, 1.0f);
  ASSERT_FALSE(probe.visible_tiles.empty());
  app.radar_build_keys.clear();
  for (const TileQuad& q : probe.visible_tiles) {
    DecodedTile t;
    t.source = basemap_source_index(BasemapKind::osm);
    t.x = q.x;
    t.y = q.y;
    t.z = q.z;
    t.width = t.height = 256;
    t.pixels.resize(256 * 256 * 4);
    for (std::size_t i = 0; i < t.pixels.size(); i += 4) {
      t.pixels[i + 1] = 160;
      t.pixels[i + 3] = 255;
    }
    app.tile_store->tiles->send(RasterTileReady{std::move(t)});
  }

  const PaneFrameFlags flags{false, false, true, true};
  MapFrame first = assemble_map_frame(app, 0, rect, BasemapKind::osm, flags, 1.0f);
  EXPECT_EQ(first.tile_uploads.size(), probe.visible_tiles.size());
  // The sweep image is built on the runtime and reaches a later frame; that
  // frame is drawn with every tile the frames before it handed over.
  std::vector<TileUpload> uploads = std::move(first.tile_uploads);
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        if (first.radar) return true;
        first = assemble_map_frame(app, 0, rect, BasemapKind::osm, flags, 1.0f);
        std::move(first.tile_uploads.begin(), first.tile_uploads.end(), std::back_inserter(uploads));
        return first.radar.has_value();
      },
      std::chrono::seconds(60), std::chrono::milliseconds(10)))
      << "the sweep image never arrived";
  first.tile_uploads = std::move(uploads);
  ASSERT_TRUE(first.radar);
  EXPECT_TRUE(first.draw_radar);
  GUSTLINE_OFFSCREEN(off, kEdge);
  const auto before = off.render(first);
  ASSERT_TRUE(encode_png(test_support::generated_dir("render") / "pane_sweep_over_basemap.png", before, kEdge,
                         kEdge));

  const auto is_green = [](const test::Rgba& p) { return p[1] > 120 && p[0] < 30 && p[2] < 30; };
  // Radar pixels: neither the basemap nor the clear colour. Their centre of
  // mass lies near the site (the image centre), basemap shows elsewhere.
  const auto radar_centre = [&](const std::vector<std::uint8_t>& px, std::size_t& radar, std::size_t& green) {
    double sx = 0, sy = 0;
    radar = green = 0;
    for (std::uint32_t y = 0; y < kEdge; ++y)
      for (std::uint32_t x = 0; x < kEdge; ++x) {
        const auto p = off.at(px, x, y);
        if (is_green(p)) {
          ++green;
        } else if (p != test::kBackground) {
          ++radar;
          sx += x;
          sy += y;
        }
      }
    return std::array<double, 2>{sx / std::max<std::size_t>(radar, 1), sy / std::max<std::size_t>(radar, 1)};
  };
  std::size_t radar = 0, green = 0;
  const auto c0 = radar_centre(before, radar, green);
  EXPECT_GT(radar, 800u) << green;  // a thin evening echo: about 1,300 pixels
  EXPECT_GT(green, kEdge * kEdge / 4);
  EXPECT_NEAR(c0[0], 256, 60);
  EXPECT_NEAR(c0[1], 256, 60);

  // A pan 100 points east and 50 south: nothing is rebuilt, the renderer
  // keeps the sweep, and it moves with the map.
  pan_view(app.panes[0], 100, 50);
  MapFrame second = assemble_map_frame(app, 0, rect, BasemapKind::osm, flags, 1.0f);
  EXPECT_FALSE(second.radar);
  EXPECT_TRUE(second.draw_radar);
  EXPECT_TRUE(second.tile_uploads.empty());
  const auto after = off.render(second);
  std::size_t radar_after = 0, green_after = 0;
  const auto c1 = radar_centre(after, radar_after, green_after);
  EXPECT_GT(radar_after, radar / 2);
  EXPECT_NEAR(c1[0] - c0[0], 100, 12);
  EXPECT_NEAR(c1[1] - c0[1], 50, 12);
}

}  // namespace
}  // namespace gustline

namespace gustline {
namespace {

TEST(BasemapTileUpkeep, KeysTemplatesAndPixelDensity) {
  base::Runtime runtime{base::RuntimeOptions{1, 1}};
  TestRecord app;
  app.tile_store = std::make_shared<TileStore>(spawn_tile_store(runtime));
  TileStore& store = *app.tile_store;
  const auto fill = [&] {
    store.requested.insert(TileKey{4, 1, 2, 3});
    store.held.put(TileKey{4, 1, 2, 3}, HeldTile{});
  };
  fill();
  EXPECT_FALSE(update_basemap_tile_state(app, 1.0f));
  EXPECT_EQ(store.requested.size(), 1u);  // nothing changed

  // Another template empties the sets without the reset flag.
  app.settings.custom_tile_url = "https://tiles.example/{z}/{x}/{y}.png";
  EXPECT_FALSE(update_basemap_tile_state(app, 1.0f));
  EXPECT_TRUE(store.requested.empty());
  EXPECT_EQ(store.held.size(), 0u);
  EXPECT_EQ(store.custom_template, app.settings.custom_tile_url);

  fill();
  app.settings.mapbox_key = "pk.test";
  EXPECT_FALSE(update_basemap_tile_state(app, 1.0f));
  EXPECT_TRUE(store.requested.empty());
  EXPECT_EQ(store.mapbox_key, "pk.test");

  // A display of 2 pixels per point: emptied, and the renderer drops its textures.
  fill();
  EXPECT_TRUE(update_basemap_tile_state(app, 2.0f));
  EXPECT_TRUE(store.high_dpi);
  EXPECT_TRUE(store.requested.empty());
  EXPECT_FALSE(update_basemap_tile_state(app, 2.0f));

  for (const auto& [setting, want] : {std::pair<std::uint8_t, std::uint8_t>{0, 1}, {30, 22}, {19, 19}}) {
    app.settings.custom_tile_max_z = setting;
    update_basemap_tile_state(app, 2.0f);
    EXPECT_EQ(store.custom_max_zoom, want) << int{setting};
  }
}

}  // namespace
}  // namespace gustline

namespace gustline {
namespace {

TEST_F(PaneFrame, CamerasFromOutsideAreInRangeBeforeTilesAreAsked) {
  // A settings file or workspace may carry any numbers.
  app.panes[0].zoom = 1e300;
  app.panes[0].center_x = std::numeric_limits<double>::quiet_NaN();
  app.panes[1].zoom = -7;
  app.panes[1].center_x = 3.25;
  app.panes[1].basemap = BasemapKind::osm;
  frame();
  EXPECT_EQ(app.panes[0].zoom, 20);
  EXPECT_EQ(app.panes[0].center_x, 0.5);
  EXPECT_EQ(app.panes[1].zoom, 2);
  EXPECT_EQ(app.panes[1].center_x, 0.25);
  app.active_pane = 1;
  EXPECT_EQ(active_pane_tile_zoom_range(app, app, app), (std::pair<std::uint8_t, std::uint8_t>{2, 6}));
  const ViewBounds b = active_pane_view_bounds(app);
  EXPECT_NEAR((b.west + b.east) / 2, 0.25 * 360 - 180, 1e-9);
  EXPECT_NEAR(b.east - b.west, 499.0 / 1024 * 360, 1e-9);  // the active pane's 499 points at zoom 2
}

}  // namespace
}  // namespace gustline
