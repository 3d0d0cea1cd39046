// The radar tool windows: the 3D camera's ranges and threshold codes, the
// 3D controls driven by label, and the cross-section and CAPPI pictures of a
// real KLOT volume with a recording texture loader.

#include "app/frame/radar_tools.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/pane/pane_scan.hpp"
#include "app/render/colormap.hpp"
#include "app/state/app.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/windows/radar_tools.hpp"
#include "base/fs.hpp"
#include "dezova/radar/decode_tasks.hpp"
#include "test-support/data.hpp"

namespace gustline {
namespace {

constexpr float kRadarToolsInf = std::numeric_limits<float>::infinity();

TEST(RadarToolsCamera, DragsAndZoomsStayInRange) {
  struct Case {
    const char* what;
    float dx, dy, scroll, zoom;
    float pitch, distance;
  };
  const Case cases[] = {
      {"dragged far one way", 0, 400, 0, 1, 88, 3},
      {"dragged far the other way", 0, -400, 0, 1, 2, 3},
      {"scrolled far in", 0, 0, 10000, 1, 25, 1.3f},
      {"pinched far out", 0, 0, 0, 0.01f, 25, 6},
      {"a zoom factor that is not a number", 0, 0, 0, std::nanf(""), 25, 3},
  };
  for (const auto& c : cases) {
    Volume3dCamera cam;
    orbit_volume3d_camera(cam, c.dx, c.dy, c.scroll, c.zoom);
    EXPECT_FLOAT_EQ(cam.pitch_deg, c.pitch) << c.what;
    EXPECT_FLOAT_EQ(cam.distance, c.distance) << c.what;
  }
  Volume3dCamera turned;
  orbit_volume3d_camera(turned, 10, 0, 0, 1);
  EXPECT_FLOAT_EQ(turned.yaw_deg, 30 - 4);
}

TEST(RadarToolsCamera, ThresholdCodes) {
  struct Case {
    float threshold, lo, hi, code;
  };
  const Case cases[] = {
      {std::nanf(""), -30, 80, 2}, {-kRadarToolsInf, -30, 80, 2}, {-30, -30, 80, 2},
      {80, -30, 80, 255},          {200, -30, 80, 255},           {45, -30, 80, 174.5f},
      {10, 10, 10, 2},             {11, 10, 10, 255},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(volume3d_lowest_code(c.threshold, c.lo, c.hi), c.code, 1e-3)
        << c.threshold << " over " << c.lo << ".." << c.hi;
  // The camera's own default looks as the headless picture does.
  const auto fixed = volume3d_uniforms(2);
  const auto mine = volume3d_camera_uniforms(Volume3dCamera{}, 1, 2);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(fixed.inv_view_proj[i], mine.inv_view_proj[i]);
  EXPECT_NEAR(mine.cam_pos[2], 0.25f + 3 * std::sin(25 * 3.14159265f / 180), 1e-5);
}

TEST(RadarToolsWindows, TheThreeDControlsEditTheCamera) {
  test_support::UiHarness ui;
  Volume3dWindowView view;
  view.has_volume = true;
  Volume3dOutcome last;
  const auto draw = [&] {
    last = draw_volume3d_window(view, nullptr, nullptr);
    view.camera = last.camera;
  };
  ui.frame(draw);
  EXPECT_FALSE(ui.find(kVolume3dTitle, "Hail core")) << "the threshold row ends at the box while off";
  ASSERT_TRUE(ui.click("Only above", draw));
  EXPECT_EQ(view.camera.threshold, kHailCoreDbz);
  view.camera.threshold = 20;
  ASSERT_TRUE(ui.click("Hail core", draw));
  EXPECT_EQ(view.camera.threshold, kHailCoreDbz);
  ASSERT_TRUE(ui.click("Only above", draw));
  EXPECT_FALSE(std::isfinite(view.camera.threshold));

  ASSERT_TRUE(ui.click("High", draw));  // already chosen
  EXPECT_EQ(view.camera.samples, 256u);
  ASSERT_TRUE(ui.click("Low", draw));
  EXPECT_EQ(view.camera.samples, 96u);

  ASSERT_TRUE(ui.click("Slice", draw));
  view.camera.crop = {0.8f, 0.2f, 0.5f, 0.5f, 0, 1};
  ui.frame(draw);
  EXPECT_EQ(view.camera.crop, (std::array<float, 6>{0.2f, 0.8f, 0.5f, 0.5f, 0, 1}));
  ASSERT_TRUE(ui.click("Whole volume", draw));
  EXPECT_EQ(view.camera.crop, (std::array<float, 6>{0, 1, 0, 1, 0, 1}));
  EXPECT_TRUE(last.view) << "the view takes the rest of the window";
}

class RadarToolsOnKlot : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto path = test_support::shared_data("level2/KLOT20220317_000842_V06");
    if (!path) GTEST_SKIP() << "shared test data not found: level2/KLOT20220317_000842_V06";
    auto bytes = base::read_file(*path);
    ASSERT_TRUE(bytes);
    auto scan = dezova::archive_decode_job(radar_archive::Bytes(bytes->begin(), bytes->end()));
    ASSERT_TRUE(scan) << scan.error();
    volume = std::make_shared<radar_archive::RadarScan>(std::move(*scan));
    app.panes = {new_pane("KLOT", 0.25, 0.37, 7)};
    show(volume);
    for (std::size_t m = 0; m < kMomentCount; ++m) app.color_tables.tables[m] = builtin_color_tables()[m].table;
    app.ui_textures = UiTextures([this](std::string name, const RgbaImage& image) {
      loads.push_back(name);
      auto t = std::make_shared<UiTexture>();
      t->name = std::move(name);
      t->width = image.width;
      t->height = image.height;
      return SharedUiTexture(t);
    });
  }
  void show(radar_archive::SharedScan scan) {
    app.panes[0].scan = std::make_shared<PaneScan>(make_pane_scan(std::move(scan), "KLOT", 0));
  }

  App app;
  radar_archive::SharedScan volume;
  std::vector<std::string> loads;
};

TEST_F(RadarToolsOnKlot, ACrossSectionThroughTheEchoesAndItsMomentSwitch) {
  // West to east through the radar (41.60 N, 88.08 W).
  app.section_points = {{-89.0, 41.6}, {-87.2, 41.6}};
  show_cross_section_tool(app, 0);
  ASSERT_TRUE(app.section_grid);
  ASSERT_TRUE(app.section_texture);
  EXPECT_EQ(loads, (std::vector<std::string>{"xsection"}));
  EXPECT_EQ(app.section_texture->width, app.section_grid->columns);
  const auto kept = app.section_texture;
  // Another moment builds again; a pane without a volume leaves the last section.
  app.section_moment = 1;
  show_cross_section_tool(app, 0);
  EXPECT_EQ(loads.size(), 2u);
  EXPECT_NE(app.section_texture, kept);
  const auto velocity = app.section_texture;
  app.panes[0].scan.reset();
  show_cross_section_tool(app, 0);
  EXPECT_EQ(app.section_texture, velocity);
  EXPECT_EQ(loads.size(), 2u);
}

TEST_F(RadarToolsOnKlot, TheCappiIsBuiltOncePerVolumeSiteAndHeight) {
  update_cappi_slice(app);
  ASSERT_TRUE(app.cappi_texture);
  EXPECT_EQ(app.cappi_texture->width, 256u);
  update_cappi_slice(app);
  EXPECT_EQ(loads.size(), 1u) << "the same key builds nothing";
  // The next volume of the same site at the same height builds again.
  show(std::make_shared<radar_archive::RadarScan>(*volume));
  update_cappi_slice(app);
  EXPECT_EQ(loads.size(), 2u);
  app.cappi_height = 5;
  update_cappi_slice(app);
  app.cappi_height = 3;
  update_cappi_slice(app);
  EXPECT_EQ(loads.size(), 4u) << "each change of height rebuilds";

  // A volume without reflectivity: tried once, the last picture stays.
  const auto kept = app.cappi_texture;
  show(std::make_shared<radar_archive::RadarScan>());
  update_cappi_slice(app);
  update_cappi_slice(app);
  EXPECT_EQ(app.cappi_texture, kept);
  EXPECT_EQ(loads.size(), 4u);
  // No volume: no picture.
  app.panes[0].scan.reset();
  update_cappi_slice(app);
  EXPECT_FALSE(app.cappi_texture);
  EXPECT_FALSE(app.cappi_key);
}

}  // namespace
}  // namespace gustline
