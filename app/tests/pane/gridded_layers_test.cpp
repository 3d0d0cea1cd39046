// The gridded inputs of a pane's map frame: the field list with its
// opacities, the wind layer's fade rule and parameters, and the wind texture
// built once per wind field for all panes.

#include <gtest/gtest.h>

#include <cmath>

#include "app/frame/map_area.hpp"
#include "app/pane/gridded_layers.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/overlays/radar_overlay_state.hpp"
#include "app/render/mercator.hpp"
#include "app/tests/test_record.hpp"

namespace gustline {
namespace {

// The grid has 8 by 4 nodes, so 32 values, and they are equal throughout. A fresh object is
// allocated per call, so two calls with equal arguments give different pointers; the texture tests
// below tell wind fields apart by that.
std::shared_ptr<const dezova::ModelGrid> flat_grid(double west, double east, double north, double south,
                                                   float value) {
  auto g = std::make_shared<dezova::ModelGrid>();
  g->nx = 8;
  g->ny = 4;
  g->west = west;
  g->east = east;
  g->north = north;
  g->south = south;
  g->values.assign(32, value);
  return g;
}

// Both components share one box, 100 to 80 degrees west and 25 to 45 north, which the parameter
// test below converts to its bounding box.
WindField wind_field() {
  WindField f;
  f.u = flat_grid(-100, -80, 45, 25, 10);
  f.v = flat_grid(-100, -80, 45, 25, -5);
  return f;
}

TEST(PaneFieldLayers, EveryFieldOnWithItsOpacityOrFull) {
  Pane pane;
  EXPECT_TRUE(pane_field_layers(pane, {}).empty());
  pane.fields_on = {GridOverlayKind::Mrms, GridOverlayKind::Hrrr};
  // The two maps overlap in one kind. Hrrr is on and has an opacity, Mrms is on without one and so
  // gets 1.0, and Mesh has one but is off, so it must add no layer.
  const FieldOpacity opacity{{GridOverlayKind::Hrrr, 0.35f}, {GridOverlayKind::Mesh, 0.2f}};
  const auto layers = pane_field_layers(pane, opacity);
  ASSERT_EQ(layers.size(), 2u);
  // The set's own order: each kind once, with its own opacity.
  std::size_t seen = 0;
  // The order of the layers is left open. Each expected kind sets its own bit, and a sum of 3 with
  // a size of 2 proves that both came back once and nothing else did.
  for (const auto& [kind, alpha] : layers) {
    if (kind == GridOverlayKind::Mrms) {
      EXPECT_EQ(alpha, 1.0f);
      seen |= 1;
    }
    if (kind == GridOverlayKind::Hrrr) {
      EXPECT_EQ(alpha, 0.35f);
      seen |= 2;
    }
  }
  EXPECT_EQ(seen, 3u);
}

TEST(PaneWindOpacity, FadesWithZoomOverReflectivityAndOnOlderVolumes) {
  struct Case {
    double zoom;
    bool radar_on;
    dezova::Moment product;
    bool scan;
    bool live;
    float opacity;
  };
  // Without radar dimming the wind is at half strength at zoom 12.5 and gone at 13. At zoom 10
  // with reflectivity on, a pane without a scan expects 1.0, while one holding a scan that is not
  // live expects 0.28. The far end dims too: zoom 2 expects 0.4.
  const Case cases[] = {
      {12.5, true, dezova::Moment::Velocity, true, true, 0.5f},   // velocity: no radar dimming
      {12.5, false, dezova::Moment::Reflectivity, true, true, 0.5f},  // radar switched off
      {10, true, dezova::Moment::Reflectivity, true, false, 0.28f},   // reflectivity on an older volume
      {10, true, dezova::Moment::Reflectivity, false, true, 1.0f},    // no scan yet
      {13, false, dezova::Moment::Reflectivity, false, true, 0.0f},   // faded out
      {2, false, dezova::Moment::Reflectivity, false, false, 0.4f},
  };
  for (const Case& c : cases) {
    Pane pane;
    pane.zoom = c.zoom;
    pane.radar_on = c.radar_on;
    pane.product = c.product;
    // The scan is left as constructed, so the expected opacity rests on a scan being there and not
    // on anything filled into it.
    if (c.scan) pane.scan = std::make_shared<PaneScan>();
    pane.live = c.live;
    EXPECT_NEAR(pane_wind_opacity(pane), c.opacity, 1e-6) << c.zoom << " " << int(c.product) << " " << c.live;
  }
}

TEST(PaneWindLayer, ParametersOfTheViewAndOneTexturePerWindField) {
  const WindField field = wind_field();
  Pane pane;
  pane.center_x = 0.25;
  pane.center_y = 0.375;
  pane.zoom = 4;
  // The key is passed by reference and carries state from call to call: it names the wind field
  // whose texture was last handed out, and starts out empty here.
  WindTextureKey key;
  const WindLayerInputs in{&field, true, true, 0.05f};

  auto first = pane_wind_layer(pane, 800, 400, in, key);
  ASSERT_TRUE(first);
  const WindParams& p = first->params;
  EXPECT_FLOAT_EQ(p.bbox_min[0], static_cast<float>(mercator_x(-100)));
  // World y grows toward the south, so the north edge at latitude 45 is the minimum and the south
  // edge at 25 the maximum.
  EXPECT_FLOAT_EQ(p.bbox_min[1], static_cast<float>(mercator_y(45)));
  EXPECT_FLOAT_EQ(p.bbox_max[0], static_cast<float>(mercator_x(-80)));
  EXPECT_FLOAT_EQ(p.bbox_max[1], static_cast<float>(mercator_y(25)));
  EXPECT_EQ(p.center, (std::array<float, 2>{0.25f, 0.375f}));
  // At zoom 4 the world is 256 * 2^4 = 4096 points wide. The scale 2 * 4096 / 800 = 10.24 takes
  // half the pane, 400 / 4096 of the world, to exactly 1, so the pane spans -1 to 1. The minus
  // sign in y turns the downward axis up.
  EXPECT_FLOAT_EQ(p.scale[0], 2 * 4096.0f / 800);
  EXPECT_FLOAT_EQ(p.scale[1], -2 * 4096.0f / 400);
  EXPECT_EQ(p.width_px, 800u);
  EXPECT_EQ(p.height_px, 400u);
  EXPECT_FLOAT_EQ(p.world_per_px, 1.0f / 4096);
  EXPECT_FLOAT_EQ(p.dt, 0.05f);
  EXPECT_FLOAT_EQ(p.opacity, 1.0f);
  ASSERT_TRUE(first->texture);
  EXPECT_EQ(first->texture->pixels.size(), kWindGridBytes);
  // Building the texture stores the field's u grid in the key. The later calls compare against it.
  EXPECT_EQ(key, field.u);

  // A second pane, or the next frame: parameters only.
  Pane other = pane;
  other.zoom = 6;
  // The fraction of 300.5 is dropped. The negative height has to be clamped before the conversion,
  // because turning a negative float into an unsigned integer is undefined in C++.
  auto second = pane_wind_layer(other, 300.5f, -4, in, key);
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->texture);
  EXPECT_EQ(second->params.width_px, 300u);
  EXPECT_EQ(second->params.height_px, 0u);  // a negative size saturates to 0

  // A new field of equal values: built again, since it is another field.
  const WindField next = wind_field();
  const WindLayerInputs next_in{&next, true, true, 0.05f};
  EXPECT_TRUE(pane_wind_layer(pane, 800, 400, next_in, key)->texture);
  EXPECT_EQ(key, next.u);
  // The same call repeated straight after the build returns parameters without a texture, so the
  // key had already moved on to the new field.
  EXPECT_FALSE(pane_wind_layer(pane, 800, 400, next_in, key)->texture);
}

TEST(PaneWindLayer, OffBuildsNothing) {
  const WindField field = wind_field();
  // The copy shares its grids with the original, and resetting u on the copy leaves the original
  // field whole for the other rows.
  WindField no_u = field;
  no_u.u.reset();
  Pane pane;
  Pane deep = pane;
  deep.zoom = 13;
  struct Case {
    const Pane* pane;
    WindLayerInputs in;
  };
  const Case cases[] = {
      {&deep, {&field, true, true, 0}},   // faded out at zoom 13
      {&pane, {&field, false, true, 0}},  // overlay off
      {&pane, {&field, true, false, 0}},  // the processor draws the wind
      {&pane, {&no_u, true, true, 0}},    // no wind field
      {&pane, {nullptr, true, true, 0}},
  };
  for (const Case& c : cases) {
    WindTextureKey key;
    EXPECT_FALSE(pane_wind_layer(*c.pane, 800, 400, c.in, key));
    // A layer that is off must leave the key empty. If it recorded the field without handing over
    // a texture, the next call with the layer on would take the texture as delivered and draw
    // without one.
    EXPECT_FALSE(key);
  }
}

TEST(PaneWindLayer, TwoPanesOfOneFrameHandOverOneTexture) {
  TestRecord app({.panes = {std::nullopt, std::nullopt}});
  app.wind_field = wind_field();
  overlay_on(app.overlays, OverlayKind::Wind) = true;
  app.panes[1].fields_on = {GridOverlayKind::Rotation};
  app.settings.field_opacity[GridOverlayKind::Rotation] = 0.6f;
  const PaneRect left{0, 0, 400, 300}, right{400, 0, 800, 300};
  // The order of these two calls matters: the key lives in the shared record, so the pane
  // assembled first carries the upload and the second finds the field already handed over.
  MapFrame a = assemble_map_frame(app, 0, left, BasemapKind::dark, {false, false, true, false}, 1);
  MapFrame b = assemble_map_frame(app, 1, right, BasemapKind::dark, {false, false, false, true}, 1);
  ASSERT_TRUE(a.wind_params && b.wind_params);
  EXPECT_TRUE(a.wind_grid_upload);
  EXPECT_FALSE(b.wind_grid_upload);
  EXPECT_TRUE(a.grid_opacities.empty());
  ASSERT_EQ(b.grid_opacities.size(), 1u);
  EXPECT_EQ(b.grid_opacities[0], std::make_pair(GridOverlayKind::Rotation, 0.6f));
  // The next frame keeps the texture the renderer holds.
  EXPECT_FALSE(
      assemble_map_frame(app, 0, left, BasemapKind::dark, {false, false, true, false}, 1).wind_grid_upload);

  app.gpu_wind = false;
  // A new field would normally bring a new upload. With it in place, the missing texture below is
  // due to the switched-off GPU path and not to an unchanged key.
  app.wind_field = wind_field();
  MapFrame cpu = assemble_map_frame(app, 0, left, BasemapKind::dark, {false, false, true, false}, 1);
  EXPECT_FALSE(cpu.wind_params);
  EXPECT_FALSE(cpu.wind_grid_upload);
}

TEST(WindClock, SecondsSinceThePreviousWindFrameCapped) {
  TestRecord app;
  const Instant t0{std::chrono::seconds(100)};
  update_wind_clock(app, t0);
  EXPECT_EQ(app.wind_dt, 0);
  EXPECT_FALSE(app.wind_frame_at);  // the overlay is off
  overlay_on(app.overlays, OverlayKind::Wind) = true;
  // The first frame with the overlay on has no earlier wind frame to measure from, so its step is
  // zero.
  update_wind_clock(app, t0);
  EXPECT_EQ(app.wind_dt, 0);
  update_wind_clock(app, t0 + std::chrono::milliseconds(40));
  EXPECT_NEAR(app.wind_dt, 0.04, 1e-6);
  // The previous wind frame was at 40 ms, so 4.96 s have passed. The cap cuts the step to 0.15 s,
  // which keeps a stall from throwing the particles far in one frame.
  update_wind_clock(app, t0 + std::chrono::seconds(5));
  EXPECT_FLOAT_EQ(app.wind_dt, 0.15f);
  overlay_on(app.overlays, OverlayKind::Wind) = false;
  // One frame with the overlay off is enough to forget the last wind time. Without that, the frame
  // at 30 s would get the capped 0.15 instead of 0.
  update_wind_clock(app, t0 + std::chrono::seconds(6));
  overlay_on(app.overlays, OverlayKind::Wind) = true;
  update_wind_clock(app, t0 + std::chrono::seconds(30));
  EXPECT_EQ(app.wind_dt, 0);  // a fresh start after the overlay was off
}

TEST(WindClock, AClosedPaneLosesItsParticlesOnTheNextFrame) {
  TestRecord app({.panes = {std::nullopt, std::nullopt}});
  overlay_on(app.overlays, OverlayKind::Wind) = true;
  app.radar_overlays = std::make_shared<RadarOverlayState>();
  app.radar_overlays->wind_particles[0].particles.resize(3);
  app.radar_overlays->wind_particles[1].particles.resize(3);
  const Instant t0{std::chrono::seconds(100)};
  update_wind_clock(app, t0);
  // The particle sets are keyed by pane index, and both survive while both panes are open.
  EXPECT_EQ(app.radar_overlays->wind_particles.size(), 2u);
  // With one pane left, index 1 no longer names a pane, so its set must go while that of pane 0
  // stays.
  app.panes.pop_back();
  update_wind_clock(app, t0 + std::chrono::milliseconds(33));
  ASSERT_EQ(app.radar_overlays->wind_particles.size(), 1u);
  EXPECT_TRUE(app.radar_overlays->wind_particles.contains(0));
}

}  // namespace
}  // namespace gustline
