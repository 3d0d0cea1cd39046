// Every gridded row of the command catalogue, followed through the whole
// frame: switched on, the overlay map waits for it; its answer reaches the
// renderer once, in the first pane's map frame, with the field's opacity;
// switched off, its entry and its layer go. Only the first pane hands shared
// grids over; a field shown again is fetched at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include <fmt/core.h>

#include "app/frame/feed_results.hpp"
#include "app/frame/fetch_starts/grid_fetches.hpp"
#include "app/frame/grid_freshness.hpp"
#include "app/frame/grid_overlays.hpp"
#include "app/frame/lightning.hpp"
#include "app/frame/radar_overlays.hpp"
#include "app/tasks/layer_tickets.hpp"
#include "app/pane/camera.hpp"
#include "app/pane/overlays/fronts_contours.hpp"
#include "app/ui/panel/layer_options.hpp"
#include "app/ui/panel/panel_apply.hpp"
#include "app/render/colormap.hpp"
#include "app/render/field_ramps.hpp"
#include "app/tests/frame/loaded_screen.hpp"
#include "app/ui/catalogue/command_registry.hpp"
#include "dezova/feeds/lightning/glm.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using K = GridOverlayKind;
namespace rq = layer_request;
using loaded_screen::LoadedScreen;

// A 4 x 2 field over the loaded view (KLOT, 41.6 N 88.08 W); its north row
// 45 to 60, its south row 3, 6, 1, 2 (precipitation classes among them).
dezova::ModelGrid grid_layers_fixture(std::vector<float> values = {45, 50, 55, 60, 3, 6, 1, 2}) {
  dezova::ModelGrid g;
  g.nx = 4;
  g.ny = 2;
  g.west = -90;
  g.east = -86;
  g.north = 42.5;
  g.south = 40.5;
  g.values = std::move(values);
  return g;
}

// A value each field shows in a colour, in the units its answer carries: the
// middle of a continuous ramp, the first class of a categorical one, 50 dBZ
// for the reflectivity-like fields.
float grid_layers_shown_value(GridOverlayKind kind) {
  const FieldRamp* ramp = field_ramp(kind);
  if (!ramp) return kind == K::ModelDiff ? 400.0f : 50.0f;
  if (const auto* c = std::get_if<ContinuousRamp>(&ramp->shape)) {
    const float mid = c->scale == RampScale::Log10 ? std::sqrt(c->min * c->max) : (c->min + c->max) / 2;
    return mid / ramp->multiplier;
  }
  const auto& categories = std::get<CategoricalRamp>(ramp->shape).categories;
  return static_cast<float>(categories.back().code) / ramp->multiplier;
}

void grid_layers_answer(App& app, GridOverlayKind kind) {
  // The feed's answer: its layer is current, whatever the record's own fetches met.
  app.freshness.answered(grid_layer_slot(static_cast<std::uint8_t>(kind)), app.clock->now());
  auto grid = grid_layers_fixture(std::vector<float>(8, grid_layers_shown_value(kind)));
  if (kind == K::ModelDiff) {
    apply_layer_payload(app, layer_payload::ModelDifference{std::move(grid), "HRRR 18Z", "RAP 18Z"},
                        app.frame_times.now);
    return;
  }
  apply_layer_payload(app, layer_payload::Grid{std::move(grid), static_cast<std::uint8_t>(kind)},
                      app.frame_times.now);
}

// Some cell of the upload has a visible colour in its own table.
bool grid_layers_coloured(const GridUpload& up) {
  return std::ranges::any_of(up.codes, [&](std::uint8_t c) { return c != 0 && up.lut[4 * c + 3] != 0; });
}

// The catalogue's field rows: (title, kind).
std::vector<std::pair<std::string, GridOverlayKind>> grid_layers_rows(App& app) {
  std::vector<std::pair<std::string, GridOverlayKind>> rows;
  for (const CommandEntry& e : *build_command_registry(app, app, app))
    if (const auto* t = std::get_if<palette_action::ToggleField>(&e.action))
      rows.emplace_back(e.title, t->field);
  return rows;
}

// The program's own colour tables, as the window loads them at start.
void grid_layers_builtin_tables(App& app) {
  app.color_tables = load_configured_color_tables({});
}

const MapFrame& grid_layers_first_frame(const App& app) {
  return app.pane_paints.at(0)->frame;
}

bool grid_layers_listed(const MapFrame& f, GridOverlayKind kind, float opacity) {
  return std::ranges::any_of(f.grid_opacities,
                             [&](const auto& p) { return p.first == kind && p.second == opacity; });
}

TEST(GridLayersFrame, EveryCatalogueFieldReachesTheRendererOnceAndLeavesWhenSwitchedOff) {
  LoadedScreen screen(nullptr);
  App& app = screen.app;
  // The fetches the frame starts are held, never run (their failure would mark
  // the layers stale): the fixture answers stand in for them.
  app.layer_task_hook = [](LayerRequest, LayerTicket) {};
  // The lightning polls too: a poll that failed would mark the density stale.
  app.last_glm_poll = Instant::max();
  grid_layers_builtin_tables(app);
  const auto rows = grid_layers_rows(app);
  std::set<GridOverlayKind> kinds;
  for (const auto& [title, kind] : rows) kinds.insert(kind);
  ASSERT_EQ(kinds.size(), kGridOverlayKindCount) << "every gridded field has a catalogue row";

  for (const auto& [title, kind] : rows) {
    SCOPED_TRACE(title);
    app.settings.field_opacity[kind] = 0.625f;
    screen.act(palette_action::ToggleField{kind});
    ASSERT_TRUE(app.panes[0].fields_on.contains(kind));
    ASSERT_TRUE(app.grid_overlays.contains(kind)) << "switched on: the overlay map waits for its answer";
    EXPECT_FALSE(app.grid_overlays.at(kind));

    grid_layers_answer(app, kind);
    ASSERT_TRUE(app.grid_overlays.at(kind)) << "the answer is kept";
    screen.frame();
    const MapFrame& carried = grid_layers_first_frame(app);
    ASSERT_EQ(carried.grid_uploads.size(), 1u) << "the new record is handed to the renderer";
    EXPECT_EQ(carried.grid_uploads[0].kind, kind);
    EXPECT_EQ(carried.grid_uploads[0].codes, app.grid_overlays.at(kind)->codes);
    EXPECT_EQ(carried.grid_uploads[0].nx, 4u);
    EXPECT_TRUE(grid_layers_coloured(carried.grid_uploads[0]))
        << "a value of the field's range shows in colour";
    // A live-only layer draws nothing on a pane that is not live.
    const bool drawn = !grid_kind_live_only(kind) || app.panes[0].live;
    EXPECT_EQ(grid_layers_listed(carried, kind, 0.625f), drawn) << "drawn in this view at its chosen opacity";

    screen.frame();
    EXPECT_TRUE(grid_layers_first_frame(app).grid_uploads.empty())
        << "a field that did not change costs no upload";
    EXPECT_EQ(grid_layers_listed(grid_layers_first_frame(app), kind, 0.625f), drawn);

    run_palette_action(app, palette_action::ToggleField{kind}, screen.host);
    screen.frame();
    EXPECT_FALSE(app.grid_overlays.contains(kind)) << "switched off: the entry goes";
    const MapFrame& after = grid_layers_first_frame(app);
    EXPECT_FALSE(grid_layers_listed(after, kind, 0.625f));
    EXPECT_EQ(after.grid_removals, std::vector<GridOverlayKind>{kind})
        << "and the renderer lets its layer go";
    screen.frame();
    EXPECT_TRUE(grid_layers_first_frame(app).grid_removals.empty()) << "once";

    grid_layers_answer(app, kind);
    EXPECT_FALSE(app.grid_overlays.contains(kind)) << "a late answer for a field switched off is dropped";
  }
}

TEST(GridLayersFrame, OnlyTheFirstPaneHandsSharedGridsOverAndEachPaneListsItsOwnFields) {
  LoadedScreen screen(nullptr);
  App& app = screen.app;
  // The fetches the frame starts are held, never run (their failure would mark
  // the layers stale): the fixture answers stand in for them.
  app.layer_task_hook = [](LayerRequest, LayerTicket) {};
  screen.act(palette_action::SetPanes{2});
  ASSERT_EQ(app.panes.size(), 2u);
  app.panes[1].fields_on = {K::Cape};
  app.panes[0].fields_on = {K::Mrms};
  screen.settle();
  ASSERT_EQ(app.pane_paints.size(), 2u);
  grid_layers_answer(app, K::Cape);
  grid_layers_answer(app, K::Mrms);
  screen.frame();
  const MapFrame& first = app.pane_paints[0]->frame;
  const MapFrame& second = app.pane_paints[1]->frame;
  ASSERT_EQ(first.grid_uploads.size(), 2u) << "both records, shown in either pane, go with the first";
  EXPECT_TRUE(second.grid_uploads.empty());
  EXPECT_TRUE(grid_layers_listed(first, K::Mrms, 1.0f)) << "no opacity chosen draws at 1";
  EXPECT_FALSE(grid_layers_listed(first, K::Cape, 1.0f));
  EXPECT_TRUE(grid_layers_listed(second, K::Cape, 1.0f));
  EXPECT_FALSE(grid_layers_listed(second, K::Mrms, 1.0f));

  // Cape leaves pane 1 only when no pane shows it any more.
  app.panes[0].fields_on.insert(K::Cape);
  app.panes[1].fields_on.clear();
  screen.frame();
  EXPECT_TRUE(app.grid_overlays.at(K::Cape)) << "still shown in pane 0: the record stays";
  EXPECT_TRUE(app.pane_paints[0]->frame.grid_removals.empty());
}

TEST(GridLayersFrame, AFieldShownAgainIsFetchedAtOnceNotAfterItsRefreshInterval) {
  LoadedScreen screen(nullptr);
  App& app = screen.app;
  // Started a moment ago: by its pace, not due for another 30 minutes.
  const Instant now = app.frame_times.now;
  for (const K kind : {K::GlobalMslp, K::Vil, K::Cape, K::Mrms}) {
    SCOPED_TRACE(static_cast<int>(kind));
    app.fetch_starts.grid_started_at[kind] = now;
    ASSERT_FALSE(grid_kind_due(app, kind, now));
    app.panes[0].fields_on.insert(kind);
    sync_grid_overlay_entries(app, app);
    EXPECT_TRUE(grid_kind_due(app, kind, now)) << "its earlier answer went with its entry";
    app.fetch_starts.grid_started_at[kind] = now;
    sync_grid_overlay_entries(app, app);
    EXPECT_FALSE(grid_kind_due(app, kind, now)) << "a field already shown keeps its pace";
  }
  app.fetch_starts.hrrr_requested = true;
  app.panes[0].fields_on.insert(K::Hrrr);
  sync_grid_overlay_entries(app, app);
  EXPECT_FALSE(app.fetch_starts.hrrr_requested);
}

}  // namespace
}  // namespace gustline

namespace gustline {
namespace {

// Frames until the first pane's map frame carries a rebuilt radar layer.
std::optional<RadarUpload> grid_layers_next_radar(LoadedScreen& screen) {
  std::optional<RadarUpload> radar;
  test_support::wait_until(
      [&] {
        screen.frame();
        auto& carried = screen.app.pane_paints.at(0)->frame.radar;
        if (carried) radar = std::move(carried);
        return radar.has_value();
      },
      std::chrono::seconds(60), std::chrono::milliseconds(5));
  return radar;
}

TEST(GridLayersFrame, PrecipitationTintReachesTheRadarLayerAndFollowsEachNewRaster) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  LoadedScreen screen(scan);
  App& app = screen.app;
  grid_layers_builtin_tables(app);
  ASSERT_EQ(app.panes[0].product, dezova::Moment::Reflectivity) << "reflectivity, the moment the tint colours";
  app.settings.precip_tint = true;
  // The fixture's south row: codes 3 and 6 are snow and ice, 1 and 2 rain.
  apply_layer_payload(app,
                      layer_payload::Grid{grid_layers_fixture(), static_cast<std::uint8_t>(K::PrecipType)},
                      app.frame_times.now);
  const auto tinted = grid_layers_next_radar(screen);
  ASSERT_TRUE(tinted) << "a new raster rebuilds the radar layer";
  EXPECT_EQ(tinted->precip_flags, (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 2, 0, 0}));
  EXPECT_EQ(tinted->radar.tint, 1.0f);
  EXPECT_EQ(tinted->radar.flag_nx, 4.0f);
  EXPECT_EQ(tinted->radar.flag_ny, 2.0f);
  EXPECT_EQ((std::array{tinted->radar.flag_west, tinted->radar.flag_north, tinted->radar.flag_east,
                        tinted->radar.flag_south}),
            (std::array{-90.0f, 42.5f, -86.0f, 40.5f}));
  EXPECT_NE(std::memcmp(tinted->lut.data(), tinted->lut.data() + 1024, 1024), 0)
      << "the snow row differs from the user's table";

  dezova::ModelGrid all_snow = grid_layers_fixture();
  std::ranges::fill(all_snow.values, 3.0f);
  apply_layer_payload(app, layer_payload::Grid{all_snow, static_cast<std::uint8_t>(K::PrecipType)},
                      app.frame_times.now);
  const auto next = grid_layers_next_radar(screen);
  ASSERT_TRUE(next) << "the next raster rebuilds it again";
  EXPECT_EQ(next->precip_flags, std::vector<std::uint8_t>(8, 1));

  app.settings.precip_tint = false;
  const auto plain = grid_layers_next_radar(screen);
  ASSERT_TRUE(plain) << "switching the tint off rebuilds it untinted";
  EXPECT_TRUE(plain->precip_flags.empty());
  EXPECT_EQ(plain->radar.tint, 0.0f);
}

}  // namespace
}  // namespace gustline

namespace gustline {
namespace {

// A derived grid (named) handed over again while the renderer holds its
// layer (a loop stepping back onto a frame) goes without its codes; one the
// renderer lacks, and every unnamed grid, goes whole. The entry keeps the
// grid it was given, the record kept with the volume, not a copy of its codes.
TEST(GridLayersFrame, ANamedGridTheRendererHoldsGoesOverByItsNameAlone) {
  struct Case {
    const char* name;
    std::uint64_t id;
    bool held;
  };
  for (const Case c : {Case{"named, held", 7, true}, Case{"named, not held", 7, false}, Case{"unnamed", 0, true}}) {
    SCOPED_TRACE(c.name);
    TestRecord app{{.panes = {"KLOT"}}};
    app.grid_overlays[K::CompositeLocal];
    auto kept = std::make_shared<GridUpload>();
    GridUpload& grid = *kept;
    grid.kind = K::CompositeLocal;
    grid.codes = {1, 2, 3, 4, 5, 6, 7, 8};
    grid.nx = 4;
    grid.ny = 2;
    grid.id = c.id;
    const std::uint8_t* const kept_codes = grid.codes.data();
    apply_named_grid(app, kept, dezova::GridTime{});
    std::vector<std::pair<GridOverlayKind, std::uint64_t>> asked;
    const GridHandOff out = take_grid_hand_off(app, [&](GridOverlayKind kind, std::uint64_t id) {
      asked.emplace_back(kind, id);
      return c.held;
    });
    ASSERT_EQ(out.uploads.size(), 1u);
    const GridUpload& up = out.uploads[0];
    EXPECT_EQ(up.id, c.id);
    EXPECT_EQ(up.nx, 4u);
    const bool by_name = c.id != 0 && c.held;
    EXPECT_EQ(up.codes.empty(), by_name) << "codes copied for a layer the renderer holds, or missing for one it lacks";
    EXPECT_EQ(app.grid_overlays.at(K::CompositeLocal)->codes, grid.codes) << "the entry lost its codes";
    EXPECT_EQ(app.grid_overlays.at(K::CompositeLocal)->codes.data(), kept_codes)
        << "the entry holds a second copy of the kept grid's codes";
    EXPECT_EQ(grid.codes.size(), 8u) << "the hand-off took the kept grid's codes";
    if (c.id != 0) EXPECT_EQ(asked, (std::vector<std::pair<GridOverlayKind, std::uint64_t>>{{K::CompositeLocal, 7}}));
  }
}

TEST(GridLayersFrame, TheLightningWindowSettingPicksTheDensityProductFetched) {
  const std::pair<std::uint16_t, std::string_view> cases[] = {
      {1, "CONUS/NLDN_CG_001min_AvgDensity_00.00"},
      {15, "CONUS/NLDN_CG_015min_AvgDensity_00.00"},
      {30, "CONUS/NLDN_CG_030min_AvgDensity_00.00"},
      {7, "CONUS/NLDN_CG_005min_AvgDensity_00.00"},  // not a window the service has: 5 minutes
  };
  for (const auto& [minutes, product] : cases) {
    SCOPED_TRACE(minutes);
    TestRecord app{{.panes = {"KLOT"}}};
    app.settings.lightning_minutes = minutes;
    app.panes[0].fields_on = {K::Lightning};
    const auto starts = grid_fetch_starts(app, app, app, Instant{} + std::chrono::hours(1));
    ASSERT_EQ(starts.size(), 1u);
    const auto* mrms = std::get_if<layer_request::Mrms>(&starts[0]);
    ASSERT_TRUE(mrms);
    EXPECT_EQ(mrms->product, product);
    EXPECT_EQ(mrms->overlay, static_cast<std::uint8_t>(K::Lightning));
  }
}

}  // namespace
}  // namespace gustline

namespace gustline {
namespace {

TEST(GridLayersFrame, LightningDensitySwitchedOnWaitsForTheFeedsFirstPollNotAMinute) {
  TestRecord app{{.panes = {"KLOT"}}};
  app.panes[0].fields_on = {K::GlmFed};
  const Instant t0 = Instant{} + std::chrono::hours(1);
  const auto wall =
      base::SysTime{std::chrono::sys_days{std::chrono::year{2024} / 5 / 6} + std::chrono::hours(20)};
  EXPECT_FALSE(lightning_density_step(app, app, app, app, t0, wall)) << "no feed yet";
  app.glm_feed = std::make_shared<dezova::SharedGlmFeed>();
  app.glm_feed->in_flight = true;
  EXPECT_FALSE(lightning_density_step(app, app, app, app, t0 + std::chrono::seconds(1), wall))
      << "its first poll still runs";
  app.glm_feed->feed.flashes.push_back(dezova::GlmFlash{-88.0, 41.6, 0, wall - std::chrono::minutes(1)});
  app.glm_feed->in_flight = false;
  EXPECT_TRUE(lightning_density_step(app, app, app, app, t0 + std::chrono::seconds(2), wall))
      << "the poll landed: the density comes at once";
  auto shown = app.layer_results->try_recv();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(std::holds_alternative<layer_payload::Grid>(shown->payload));
  EXPECT_FALSE(lightning_density_step(app, app, app, app, t0 + std::chrono::seconds(30), wall))
      << "then once a minute";
}

// Every way to a contour field, followed through the whole frame: each
// "Contours: …" row of the catalogue and each field of the layer options'
// picker under each environment model starts the model's contour fetch for
// that field, and its answer is drawn over the map in the field's colour.
TEST(GridLayersFrame, EveryContourRowAndOptionFetchesItsFieldAndDrawsItsLines) {
  LoadedScreen screen(nullptr);
  App& app = screen.app;
  std::vector<LayerRequest> started;
  app.layer_task_hook = [&](LayerRequest r, LayerTicket) { started.push_back(std::move(r)); };
  struct Way {
    std::string what;
    ContourField field;
    std::uint8_t model;
    std::function<void()> choose;
  };
  std::vector<Way> ways;
  for (const CommandEntry& e : *build_command_registry(app, app, app))
    if (const auto* c = std::get_if<palette_action::SetContours>(&e.action); c && c->field != ContourField::Off)
      ways.push_back({e.title, c->field, 0, [&screen, f = c->field] { screen.act(palette_action::SetContours{f}); }});
  ASSERT_EQ(ways.size(), EnumNames<ContourField>::names.size() - 1) << "a catalogue row for every field";
  for (const std::uint8_t model : {std::uint8_t{0}, std::uint8_t{1}})
    for (const ContourField f : list_contour_field_choices(model)) {
      if (f == ContourField::Off) continue;
      ways.push_back({fmt::format("layer options, model {}, {}", model, dezova::contour_kind_label(f)), f, model,
                      [&app, &screen, f, model] {
                        LayerOptionsEdit edit;
                        edit.changed = {LayerOption::environment_model, LayerOption::contour_field};
                        edit.values.environment_model = model;
                        edit.values.contour_field = f;
                        apply_layer_options_edit(app, edit);
                        screen.settle();
                      }});
    }

  const PaneRect rect{0, 0, 1280, 800};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    screen.act(palette_action::SetContours{ContourField::Off});
    started.clear();
    way.choose();
    ASSERT_EQ(app.contour_field, way.field);
    std::vector<rq::Contours> asked;
    for (const LayerRequest& r : started)
      if (const auto* c = std::get_if<rq::Contours>(&r)) asked.push_back(*c);
    ASSERT_EQ(asked.size(), 1u) << "the field's fetch did not start";
    EXPECT_EQ(asked[0].kind, static_cast<std::uint8_t>(way.field));
    EXPECT_EQ(asked[0].model, way.model);

    const Pane& pane = app.panes[0];
    const LonLatPoint w = screen_to_lonlat(pane, rect, 300, 450), e = screen_to_lonlat(pane, rect, 900, 440);
    dezova::ContourLine line;
    line.points = {{w.lon, w.lat}, {e.lon, e.lat}, {e.lon, e.lat + 0.2}};
    line.min = {w.lon, w.lat};
    line.max = {e.lon, e.lat + 0.2};
    line.level = 10;
    app.freshness.answered(layer_slot_of(LayerRequest{asked[0]}), app.clock->now());
    apply_layer_payload(app, layer_payload::Contours{{line}, app.clock->now(), asked[0].kind}, app.frame_times.now);
    ShapeList under;
    screen.ui.frame([&] {
      ImGui::Begin("map");
      under = radar_overlay_sections(app, 0, rect, BasemapKind{}, PaneInput{},
                                     [](std::string_view t, float size) {
                                       return ScreenPoint{0.6f * size * t.size(), size};
                                     })
                  .under;
      ImGui::End();
    });
    const ShapeColour colour = contour_colour(way.field);
    EXPECT_TRUE(std::ranges::any_of(under, [&](const Shape& s) {
      const auto* p = std::get_if<PolylineShape>(&s);
      return p && p->colour == colour;
    })) << "the answer's line is not drawn";
  }
}

}  // namespace
}  // namespace gustline
