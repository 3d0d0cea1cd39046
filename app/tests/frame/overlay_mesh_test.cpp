// The frame's overlay mesh: when it is rebuilt, and how it reaches the panes.

#include "app/frame/overlay_mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>

#include "app/frame/map_area.hpp"
#include "app/tests/test_record.hpp"
#include "test-support/pool_hold.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

// Checks when update_overlay_mesh rebuilds the mesh of the visible warnings and how
// assemble_map_frame passes it on. Apart from the rounding test, the tests put a warning list into
// a TestRecord, run the update and read the ready flag, the upload flag and the mesh. Ready tells
// whether the mesh is shown, while upload marks a newly built one and stays set until something
// clears it. Without a runtime the mesh is there when the update returns; with one, a later update
// has to collect it.
dezova::GeoFeature overlay_mesh_warning(double west) {
  dezova::GeoFeature f;
  // The fifth point repeats the first to close the ring. A west of -98 gives the square from -98
  // to -97 and 35 to 36, clear of the one at -90.
  f.rings = {{{west, 35}, {west + 1, 35}, {west + 1, 36}, {west, 36}, {west, 35}}};
  f.fill = {255, 0, 0, 80};
  f.stroke = {255, 0, 0, 255};
  return f;
}

// Each call allocates its own list, so equal wests still give different pointers.
std::shared_ptr<const Features> overlay_mesh_list(std::initializer_list<double> wests) {
  Features list;
  for (const double west : wests) list.push_back(overlay_mesh_warning(west));
  return std::make_shared<const Features>(std::move(list));
}

// Doubling makes one step half a zoom level: 7.2 gives 14.4 and step 14, 7.3 gives 14.6 and step
// 15. NaN and values beyond int32 need defined results, since converting them directly is
// undefined behaviour.
TEST(OverlayMesh, ZoomStepsRoundTheDoubledZoom) {
  const struct {
    double zoom;
    std::int32_t step;
  } cases[] = {{7.0, 14},
               {7.2, 14},
               {7.3, 15},
               {-0.2, 0},
               {std::nan(""), 0},
               {1e30, std::numeric_limits<std::int32_t>::max()},
               {-1e30, std::numeric_limits<std::int32_t>::min()}};
  for (const auto& c : cases) EXPECT_EQ(overlay_zoom_step(c.zoom), c.step) << c.zoom;
}

TEST(OverlayMesh, RebuiltOnNewContentOrAHalfLevelOfZoomOnly) {
  TestRecord app({.panes = {std::nullopt, std::nullopt}});
  app.active_pane = 1;
  app.panes[1].zoom = 7.0;

  update_overlay_mesh(app);  // nothing to draw
  EXPECT_FALSE(app.overlay_mesh_ready);
  EXPECT_FALSE(app.overlay_mesh_upload);

  app.feeds.visible_warnings = overlay_mesh_list({-98});
  update_overlay_mesh(app);
  ASSERT_TRUE(app.overlay_mesh_ready);
  EXPECT_TRUE(app.overlay_mesh_upload);
  EXPECT_EQ(app.overlay_mesh_key.warnings, app.feeds.visible_warnings);
  EXPECT_EQ(app.overlay_mesh_key.zoom2, 14);
  const std::size_t one = app.overlay_mesh.indices.size();

  // Clears the flag left by the previous rebuild, so the returned value speaks for this one update
  // alone.
  const auto rebuilt_after = [&](auto change) {
    app.overlay_mesh_upload = false;
    change();
    update_overlay_mesh(app);
    return app.overlay_mesh_upload;
  };
  EXPECT_FALSE(rebuilt_after([&] { app.panes[1].zoom = 7.2; }));
  // Zoom 12 would be step 24, so reading the wrong pane would show as a rebuild.
  EXPECT_FALSE(rebuilt_after([&] { app.panes[0].zoom = 12; }));  // not the active pane
  EXPECT_TRUE(rebuilt_after([&] { app.panes[1].zoom = 7.3; }));
  EXPECT_EQ(app.overlay_mesh_key.zoom2, 15);
  // A new list of the same warnings is new content; the same list is not.
  EXPECT_FALSE(rebuilt_after([] {}));
  EXPECT_TRUE(rebuilt_after([&] { app.feeds.visible_warnings = overlay_mesh_list({-98}); }));
  EXPECT_TRUE(rebuilt_after([&] { app.feeds.visible_warnings = overlay_mesh_list({-98, -90}); }));
  EXPECT_GT(app.overlay_mesh.indices.size(), one);

  // Warnings gone: the mesh is hidden, kept as it was built.
  const auto kept = app.overlay_mesh.indices.size();
  EXPECT_FALSE(rebuilt_after([&] { app.feeds.visible_warnings = overlay_mesh_list({}); }));
  EXPECT_FALSE(app.overlay_mesh_ready);
  EXPECT_EQ(app.overlay_mesh.indices.size(), kept);
}

// With a runtime the tessellation runs on its pool (held here until the
// frame has returned without a mesh); a mesh whose warnings went while it
// was being built never shows.
TEST(OverlayMesh, WithARuntimeTheMeshIsTessellatedOffTheFrame) {
  TestRecord app({.panes = {std::nullopt}, .runtime = RuntimeThreads{1, 1}});
  app.panes[0].zoom = 7.0;
  // Taken before the update, so the tessellation cannot finish before the two checks below.
  auto first = std::make_unique<test_support::PoolHold>(*app.runtime);
  app.feeds.visible_warnings = overlay_mesh_list({-98});
  update_overlay_mesh(app);
  EXPECT_FALSE(app.overlay_mesh_upload);
  EXPECT_FALSE(app.overlay_mesh_ready);
  first->release();
  // The update is called again on each try because it is also what installs a finished mesh.
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        update_overlay_mesh(app);
        return app.overlay_mesh_upload;
      },
      std::chrono::seconds(60), std::chrono::milliseconds(1)));
  EXPECT_TRUE(app.overlay_mesh_ready);
  const auto built = app.overlay_mesh.indices.size();
  EXPECT_GT(built, 0u);

  app.overlay_mesh_upload = false;
  test_support::PoolHold second(*app.runtime);
  app.feeds.visible_warnings = overlay_mesh_list({-98, -90});
  update_overlay_mesh(app);
  app.feeds.visible_warnings = overlay_mesh_list({});
  update_overlay_mesh(app);
  second.release();
  // Waiting for the job to end makes the last update meet a finished result; otherwise the checks
  // could pass merely because it was still running.
  app.runtime->shutdown();  // the tessellation has ended
  update_overlay_mesh(app);
  EXPECT_FALSE(app.overlay_mesh_upload);
  EXPECT_FALSE(app.overlay_mesh_ready);
  // The size of the one-warning mesh shows that the two-warning result did not replace it.
  EXPECT_EQ(app.overlay_mesh.indices.size(), built);
}

TEST(OverlayMesh, TheFirstPaneFrameAfterARebuildCarriesTheMeshAndEveryPaneDrawsIt) {
  TestRecord app({.panes = {std::nullopt, std::nullopt}});
  app.feeds.visible_warnings = overlay_mesh_list({-98});
  update_overlay_mesh(app);
  const PaneRect rect{0, 0, 400, 300};
  // Order matters here: the first frame assembled takes the mesh, whichever pane it is for.
  const MapFrame first = assemble_map_frame(app, 0, rect, BasemapKind::osm, {}, 1.0f);
  const MapFrame second = assemble_map_frame(app, 1, rect, BasemapKind::osm, {}, 1.0f);
  ASSERT_TRUE(first.overlay);
  EXPECT_EQ(first.overlay->indices.size(), app.overlay_mesh.indices.size());
  EXPECT_FALSE(second.overlay);
  EXPECT_TRUE(first.draw_overlay && second.draw_overlay);

  app.feeds.visible_warnings = overlay_mesh_list({});
  update_overlay_mesh(app);
  EXPECT_FALSE(assemble_map_frame(app, 0, rect, BasemapKind::osm, {}, 1.0f).draw_overlay);
}

}  // namespace
}  // namespace gustline
