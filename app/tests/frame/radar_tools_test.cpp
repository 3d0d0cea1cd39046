// The radar tool windows: the 3D camera's ranges and threshold codes, the
// 3D controls driven by label, the cross-section and CAPPI pictures of a
// real KLOT volume with a recording texture loader, and the four drawer
// pages as the frame phase shows, stacks and closes them.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/pane/pane_scan.hpp"
#include "app/render/colormap.hpp"
#include "app/frame/action_host.hpp"
#include "app/frame/phases.hpp"
#include "app/state/app.hpp"
#include "app/tests/frame/phase_walk.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/widgets/drawer.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/window_flags.hpp"
#include "app/ui/radar_tools/layer_manager_page.hpp"
#include "app/ui/radar_tools/radar_tools_apply.hpp"
#include "app/ui/radar_tools/radar_tools_body.hpp"
#include "app/ui/radar_tools/radar_tools_work.hpp"
#include "app/ui/radar_tools/radar_tool_pages.hpp"
#include "app/ui/radar_tools/wind_profile_page.hpp"
#include "base/fs.hpp"
#include "dezova/analysis/sweep_image.hpp"
#include "dezova/radar/decode_tasks.hpp"
#include "test-support/data.hpp"
#include "test-support/pool_hold.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

// Drives three phase rows of the frame over a test App and reads back what they leave in the
// drawer, the window flags and the radar tools' state. The camera tests call their functions
// directly, and the 3D controls test draws its window without an App. The fixture decodes one
// volume, puts it in pane 0 and installs a texture loader that writes down each name it is asked
// for, so the length of that list tells whether a picture was built. Without a runtime a build
// finishes inside the call; with one, more frames must run before the result appears.
constexpr float kRadarToolsInf = std::numeric_limits<float>::infinity();

// The unit's three rows of the frame, in their order.
void radar_tools_rows(App& app) {
  constexpr std::string_view rows[] = {"radar tools intake", "radar tool windows", "radar tool outcomes"};
  // Input, outcome and host are made new for each call, so whatever passes from one frame to the
  // next has to live in the App.
  const FrameInput in;
  FrameOutcome out;
  FrameActionHost host(app);
  FrameContext c{.app = app, .in = in, .out = out, .host = host};
  run_phase_rows(c, rows);
}

TEST(RadarToolsCamera, DragsAndZoomsStayInRange) {
  struct Case {
    const char* what;
    float dx, dy, scroll, zoom;
    float pitch, distance;
  };
  // Rows without a vertical drag expect pitch 25 and rows without a scroll or pinch expect
  // distance 3, the starting values, so a row also shows that one gesture leaves the other value
  // alone. The limits are 2 to 88 for pitch and 1.3 to 6 for distance. The last row matters
  // because std::clamp alone hands a NaN through, and the distance would stay NaN from then on.
  const Case cases[] = {
      {"dragged far one way", 0, 400, 0, 1, 88, 3},
      {"dragged far the other way", 0, -400, 0, 1, 2, 3},
      {"scrolled far in", 0, 0, 10000, 1, 25, 1.3f},
      {"pinched far out", 0, 0, 0, 0.01f, 25, 6},
      {"a zoom factor that is not a number", 0, 0, 0, std::nanf(""), 25, 3},
  };
  for (const auto& c : cases) {
    // A new camera for each row, so a value pushed to its limit by one row is not the start of the
    // next.
    Volume3dCamera cam;
    orbit_volume3d_camera(cam, c.dx, c.dy, c.scroll, c.zoom);
    EXPECT_FLOAT_EQ(cam.pitch_deg, c.pitch) << c.what;
    EXPECT_FLOAT_EQ(cam.distance, c.distance) << c.what;
  }
  Volume3dCamera turned;
  orbit_volume3d_camera(turned, 10, 0, 0, 1);
  // Yaw starts at 30 and turns against the drag, 0.4 degrees a unit: a dx of 10 gives 26.
  EXPECT_FLOAT_EQ(turned.yaw_deg, 30 - 4);
}

TEST(RadarToolsCamera, ThresholdCodes) {
  struct Case {
    float threshold, lo, hi, code;
  };
  // Codes run from 2 at lo to 255 at hi, linear between: 45 over -30..80 is 2 + 75 / 110 * 253 =
  // 174.5. NaN and minus infinity give 2, the same as a threshold at lo. The last two rows have an
  // empty range, where the division would be by zero: a threshold at lo gives 2 and one above it
  // 255.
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
  // The camera stands distance * sin(pitch) above a centre at 0.25, so the defaults put it at 0.25
  // + 3 * sin(25°), about 1.518.
  EXPECT_NEAR(mine.cam_pos[2], 0.25f + 3 * std::sin(25 * 3.14159265f / 180), 1e-5);
}

TEST(RadarToolsWindows, TheThreeDControlsEditTheCamera) {
  test_support::StillUiHarness ui;
  DrawerState drawer;
  bool open = true;
  Volume3dWindowView view;
  view.has_volume = true;
  Volume3dOutcome last;
  const auto draw = [&] {
    // The window hands its edits back in the outcome instead of writing to the view, so the camera
    // is copied into the view after the draw. Leaving that copy out would undo each click on the
    // next frame.
    if (auto out = show_cross_section_3d_window(drawer, open, view, nullptr, nullptr)) last = *out;
    view.camera = last.camera;
  };
  ui.frame(draw);
  EXPECT_FALSE(ui.find(kVolume3dTitle, "Hail core")) << "the threshold row ends at the box while off";
  ASSERT_TRUE(ui.click("Only above", draw));
  EXPECT_EQ(view.camera.threshold, kHailCoreDbz);
  // Ticking the box has already set the hail core value, so the threshold is moved to 20 first;
  // otherwise the button's click would prove nothing.
  view.camera.threshold = 20;
  ASSERT_TRUE(ui.click("Hail core", draw));
  EXPECT_EQ(view.camera.threshold, kHailCoreDbz);
  ASSERT_TRUE(ui.click("Only above", draw));
  // Off is stored as a threshold that is not finite, with no separate switch. volume3d_lowest_code
  // turns NaN or minus infinity into code 2, the bottom of the range.
  EXPECT_FALSE(std::isfinite(view.camera.threshold));

  ASSERT_TRUE(ui.click("High", draw));  // already chosen
  EXPECT_EQ(view.camera.samples, 256u);
  ASSERT_TRUE(ui.click("Low", draw));
  EXPECT_EQ(view.camera.samples, 96u);

  ASSERT_TRUE(ui.click("Slice", draw));
  // The crop is three low and high pairs. The first is given the wrong way round and must come
  // back swapped as 0.2, 0.8; the second has no thickness and must stay as it is.
  view.camera.crop = {0.8f, 0.2f, 0.5f, 0.5f, 0, 1};
  ui.frame(draw);
  EXPECT_EQ(view.camera.crop, (std::array<float, 6>{0.2f, 0.8f, 0.5f, 0.5f, 0, 1}));
  ASSERT_TRUE(ui.click("Whole volume", draw));
  EXPECT_EQ(view.camera.crop, (std::array<float, 6>{0, 1, 0, 1, 0, 1}));
  EXPECT_TRUE(last.view) << "the view takes the rest of the window";
}

// Each test decodes the volume again and starts with it in pane 0. Tests may replace or drop the
// pane's scan, while volume keeps the decoded one so that it can be put back.
class RadarToolsOnKlot : public ::testing::Test {
 public:
  void SetUp() override {
    const auto path = test_support::shared_data("level2/KLOT20220317_000842_V06");
    // A skip in SetUp also keeps the test body from running, so the tests can count on volume
    // being set.
    if (!path) GTEST_SKIP() << "shared test data not found: level2/KLOT20220317_000842_V06";
    auto bytes = base::read_build_tree_file(*path);
    ASSERT_TRUE(bytes);
    auto scan = dezova::archive_decode_job(radar_archive::Bytes(bytes->begin(), bytes->end()));
    ASSERT_TRUE(scan) << scan.error();
    volume = std::make_shared<radar_archive::RadarScan>(std::move(*scan));
    show(volume);
    // The texture carries a name and a size but no pixels, which is enough to compare widths and
    // count loads. The name is copied into loads before it is moved into the texture; after the
    // move it could no longer be relied on.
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
    // A new PaneScan is made on every call, even when the scan passed in is the one already
    // showing.
    app.panes[0].scan = std::make_shared<PaneScan>(make_pane_scan(std::move(scan), "KLOT", 0));
  }

  // The section from west to east through the radar (41.60 N, 88.08 W).
  void build_section() {
    // Points are longitude first, then latitude.
    app.section_points = {{-89.0, 41.6}, {-87.2, 41.6}};
    // With no runtime the grid and the texture are there when this returns. With one they arrive
    // during later frames.
    show_cross_section_tool(app, app, app, app, 0);
  }
  // Returns a reference, so tests both read and set the flag through it. The pointer is not
  // checked, so pass a kind that has a flag.
  bool& flag(WindowKind w) { return *window_open_flag(*app.ui, w); }
  // No page open, an empty drawer and the volume back in the pane.
  void close_pages() {
    // The pages are opened by different things: the wind profile by the Hodo overlay, the section
    // by its points and picture, the other three by window flags. All of them are cleared here,
    // since one left over would put a second entry in the drawer. The volume goes back last
    // because a case may have dropped it.
    overlay_on(app.overlays, OverlayKind::Hodo) = false;
    app.ui->radar_tools->section.grid.reset();
    app.ui->radar_tools->section.texture.reset();
    app.section_points.clear();
    flag(WindowKind::Volume3d) = false;
    flag(WindowKind::Cappi) = false;
    flag(WindowKind::LayerManager) = false;
    app.ui->drawer = DrawerState{};
    show(volume);
  }
  // One page opened into an empty drawer and drawn once.
  void open_alone(test_support::UiHarness& ui, void (*open)(RadarToolsOnKlot&)) {
    close_pages();
    open(*this);
    ui.frame([this] { radar_tools_rows(app); });
  }
  // The width the drawer gave the page in the last frame (0: not drawn).
  static float page_width(const test_support::UiHarness& ui, const char* title) {
    // Each harness has its own ImGui context and the lookup searches the current one, so it is set
    // first.
    ImGui::SetCurrentContext(ui.context());
    const ImGuiWindow* w = ImGui::FindWindowByName(title);
    // ImGui keeps a window's record after it stops being drawn, so finding it is not enough;
    // Active tells whether it was drawn in the last frame.
    return w && w->Active ? w->Size.x : 0.0f;
  }

  TestRecord app{{.panes = {"KLOT"}, .builtin_color_tables = true}};
  radar_archive::SharedScan volume;
  std::vector<std::string> loads;
};

TEST_F(RadarToolsOnKlot, ACrossSectionThroughTheEchoesAndItsMomentSwitch) {
  // West to east through the radar (41.60 N, 88.08 W).
  app.section_points = {{-89.0, 41.6}, {-87.2, 41.6}};
  show_cross_section_tool(app, app, app, app, 0);
  ASSERT_TRUE(app.ui->radar_tools->section.grid);
  ASSERT_TRUE(app.ui->radar_tools->section.texture);
  EXPECT_EQ(loads, (std::vector<std::string>{"xsection"}));
  EXPECT_EQ(app.ui->radar_tools->section.texture->width, app.ui->radar_tools->section.grid->columns);
  // Holding the old texture keeps its address in use, so the pointer comparison below cannot
  // mistake a new texture for it.
  const auto kept = app.ui->radar_tools->section.texture;
  // Another moment builds again; a pane without a volume leaves the last section.
  app.ui->radar_tools->section.moment = 1;
  show_cross_section_tool(app, app, app, app, 0);
  EXPECT_EQ(loads.size(), 2u);
  EXPECT_NE(app.ui->radar_tools->section.texture, kept);
  const auto velocity = app.ui->radar_tools->section.texture;
  app.panes[0].scan.reset();
  show_cross_section_tool(app, app, app, app, 0);
  EXPECT_EQ(app.ui->radar_tools->section.texture, velocity);
  EXPECT_EQ(loads.size(), 2u);
}

TEST_F(RadarToolsOnKlot, TheCappiIsBuiltOncePerVolumeSiteAndHeight) {
  update_cappi_slice(app, app, app);
  ASSERT_TRUE(app.ui->radar_tools->cappi.texture);
  EXPECT_EQ(app.ui->radar_tools->cappi.texture->width, 256u);
  update_cappi_slice(app, app, app);
  EXPECT_EQ(loads.size(), 1u) << "the same key builds nothing";
  // The next volume of the same site at the same height builds again.
  show(std::make_shared<radar_archive::RadarScan>(*volume));
  update_cappi_slice(app, app, app);
  EXPECT_EQ(loads.size(), 2u);
  app.ui->radar_tools->cappi.height = 5;
  update_cappi_slice(app, app, app);
  // Going back to 3 builds again although 3 was built before: a single slice is kept, not one for
  // each height. The two changes bring the loads from 2 to 4.
  app.ui->radar_tools->cappi.height = 3;
  update_cappi_slice(app, app, app);
  EXPECT_EQ(loads.size(), 4u) << "each change of height rebuilds";

  // A volume without reflectivity: tried once, the last picture stays.
  const auto kept = app.ui->radar_tools->cappi.texture;
  show(std::make_shared<radar_archive::RadarScan>());
  update_cappi_slice(app, app, app);
  update_cappi_slice(app, app, app);
  EXPECT_EQ(app.ui->radar_tools->cappi.texture, kept);
  EXPECT_EQ(loads.size(), 4u);
  // No volume: no picture.
  app.panes[0].scan.reset();
  update_cappi_slice(app, app, app);
  EXPECT_FALSE(app.ui->radar_tools->cappi.texture);
  // With the key gone as well, a volume that returns cannot be taken for one already built.
  EXPECT_FALSE(app.ui->radar_tools->cappi.key);
}

// The pictures take the sweep images the pane built for the volume on screen:
// a section builds only the tilts nobody built, a slice and a second section
// over the same volume build none.
TEST_F(RadarToolsOnKlot, TheSectionAndTheSliceBuildNoImageThePaneHolds) {
  PaneScan& shown = *app.panes[0].scan;
  // The map's tilt and the detectors' tilt above it, built for the pane.
  ASSERT_TRUE(pane_sweep_image(shown, 0, 0, false, nullptr));
  ASSERT_TRUE(pane_sweep_image(shown, 0, 1, false, nullptr));
  // The order of the steps matters. Two tilts are built above, so the section builds the rest, for
  // example 12 of 14, and the slice and the second section then find every image ready.
  const struct {
    const char* what;
    std::function<void()> open;
    std::uint64_t builds;
  } steps[] = {
      {"a reflectivity section", [&] { build_section(); }, shown.tilt_count - 2},
      {"the CAPPI slice", [&] { update_cappi_slice(app, app, app); }, 0},
      {"the section cut again", [&] { show_cross_section_tool(app, app, app, app, 0); }, 0},
  };
  for (const auto& step : steps) {
    // The load count guards the steps that expect 0 builds: a step that did nothing at all would
    // also build 0 images.
    const std::size_t shown_loads = loads.size();
    // The counter keeps running across tests, so the difference is compared and not its value.
    const std::uint64_t before = dezova::sweep_images_built();
    step.open();
    EXPECT_EQ(loads.size(), shown_loads + 1) << step.what << " was not drawn";
    EXPECT_EQ(dezova::sweep_images_built() - before, step.builds) << step.what;
  }
}

// With a runtime the section and the slice are built on its pool (held here
// until the frame has returned without them), shown from the frame after
// the answer, and the section is built again over a new volume of the pane.
TEST_F(RadarToolsOnKlot, TheSectionAndTheSliceAreBuiltOffTheFrameAndTheSectionFollowsTheVolume) {
  app.runtime = std::make_unique<base::Runtime>(base::RuntimeOptions{1, 1});
  // The hold is taken before any work is queued, so no build can finish before the checks below.
  test_support::PoolHold hold(*app.runtime);
  test_support::UiHarness ui;
  const auto frame = [&] { ui.frame([this] { radar_tools_rows(app); }); };

  build_section();
  flag(WindowKind::Cappi) = true;
  frame();
  // A second frame gives an answer the chance to be taken in, so the empty state below is not just
  // the usual one-frame delay.
  frame();
  EXPECT_FALSE(app.ui->radar_tools->section.grid);
  EXPECT_FALSE(app.ui->radar_tools->cappi.texture);
  EXPECT_TRUE(loads.empty()) << "nothing is built while the pool is held";
  hold.release();
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        // Each poll has to draw a frame, because finished work is taken in by the frame; waiting
        // without drawing would run out the 60 seconds.
        frame();
        return app.ui->radar_tools->section.texture && app.ui->radar_tools->cappi.texture;
      },
      std::chrono::seconds(60), std::chrono::milliseconds(5)));
  ASSERT_TRUE(app.ui->radar_tools->section.grid);
  EXPECT_EQ(app.ui->radar_tools->section.texture->width, app.ui->radar_tools->section.grid->columns);
  const auto first = app.ui->radar_tools->section.texture;
  frame();
  EXPECT_EQ(app.ui->radar_tools->section.texture, first) << "the same volume builds no second section";

  // Another volume in the pane (a live volume that grew is one too).
  show(std::make_shared<radar_archive::RadarScan>(*volume));
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        frame();
        return app.ui->radar_tools->section.texture != first;
      },
      std::chrono::seconds(60), std::chrono::milliseconds(5)))
      << "the section stayed on the volume it was first built over";
  // Counted by name, since the slice's loads are in the same list.
  EXPECT_EQ(std::count(loads.begin(), loads.end(), "xsection"), 2);
  app.runtime->shutdown();
}

TEST_F(RadarToolsOnKlot, EachPageDocksInTheDrawerAtItsWidth) {
  // open_alone draws a single frame, and with motion on the width and position could be read in
  // the middle of the slide-in.
  const test_support::UiMotionOff still;
  struct Case {
    const char* what;
    void (*open)(RadarToolsOnKlot&);
    const char* title;
    const char* shows;  // an item of the page's body
    float width;
  };
  const Case cases[] = {
      {"the wind profile with the Hodo overlay",
       [](RadarToolsOnKlot& t) { overlay_on(t.app.overlays, OverlayKind::Hodo) = true; }, kWindProfileTitle,
       "Time-height", 420},
      {"a built section", [](RadarToolsOnKlot& t) { t.build_section(); }, kCrossSectionTitle, "section image", 560},
      {"the 3D view", [](RadarToolsOnKlot& t) { t.flag(WindowKind::Volume3d) = true; }, kVolume3dTitle,
       "Only above", 480},
      {"the slice over the volume", [](RadarToolsOnKlot& t) { t.flag(WindowKind::Cappi) = true; }, kCappiTitle,
       "Altitude", 420},
      {"the slice without a volume",
       [](RadarToolsOnKlot& t) {
         t.flag(WindowKind::Cappi) = true;
         t.app.panes[0].scan.reset();
       },
       kCappiTitle, "No volume loaded in the active pane.", 380},
      {"the Layer Manager over one placefile",
       [](RadarToolsOnKlot& t) {
         // close_pages does not clear the placefiles, so a row added after this one would start
         // with this placefile still set.
         t.app.settings.placefiles = {{"https://a.example/spotters.txt", true, 1.0f}};
         t.flag(WindowKind::LayerManager) = true;
       },
       kLayerManagerTitle, "on 0", 420},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new harness for each row, so no window drawn for an earlier row can be found.
    test_support::UiHarness ui;
    open_alone(ui, c.open);
    EXPECT_EQ(app.ui->drawer.stack, std::vector<std::string>{c.title});
    EXPECT_TRUE(ui.find(c.title, c.shows));
    EXPECT_FLOAT_EQ(page_width(ui, c.title), c.width);
    // Docked under the drawer's header card at its left edge.
    ImGui::SetCurrentContext(ui.context());
    const ImGuiWindow* w = ImGui::FindWindowByName(c.title);
    ASSERT_TRUE(w);
    EXPECT_FLOAT_EQ(w->Pos.x, 10);
    EXPECT_FLOAT_EQ(w->Pos.y, 106);
    // The header says Close while the drawer holds one page; with two it says Back.
    ASSERT_TRUE(ui.find(kDrawerHeaderId, "Close"));
  }
}

TEST_F(RadarToolsOnKlot, TheCappiEntryKeepsItsPlaceAsThePaneGainsAndLosesItsVolume) {
  test_support::StillUiHarness ui;
  flag(WindowKind::Cappi) = true;
  const auto draw = [&] { radar_tools_rows(app); };
  const std::vector<std::string> one{kCappiTitle};
  ui.frame(draw);
  ASSERT_TRUE(ui.find(kCappiTitle, "cappi image"));
  EXPECT_FLOAT_EQ(page_width(ui, kCappiTitle), 420);
  // Noted before the volume goes, so an entry removed and added again would show as a later time.
  const double opened = app.ui->drawer.opened_at;

  app.panes[0].scan.reset();
  ui.frame(draw);
  EXPECT_EQ(app.ui->drawer.stack, one);
  EXPECT_TRUE(ui.find(kCappiTitle, "No volume loaded in the active pane."));
  EXPECT_FALSE(ui.find(kCappiTitle, "Altitude"));
  EXPECT_FLOAT_EQ(page_width(ui, kCappiTitle), 380);

  show(volume);
  ui.frame(draw);
  EXPECT_EQ(app.ui->drawer.stack, one);
  EXPECT_TRUE(ui.find(kCappiTitle, "Altitude"));
  EXPECT_FLOAT_EQ(page_width(ui, kCappiTitle), 420);
  EXPECT_EQ(app.ui->drawer.opened_at, opened) << "the same entry: no new slide-in";
  EXPECT_TRUE(flag(WindowKind::Cappi));
}

TEST_F(RadarToolsOnKlot, APageUnderAnotherDrawsNothingUntilTheTopOneGoes) {
  test_support::StillUiHarness ui;
  const auto draw = [&] { radar_tools_rows(app); };
  flag(WindowKind::Cappi) = true;
  ui.frame(draw);
  // The slider's place is kept while it is still drawn, because it can no longer be found once the
  // 3D page covers it.
  const auto altitude = ui.find(kCappiTitle, "Altitude");
  ASSERT_TRUE(altitude);

  flag(WindowKind::Volume3d) = true;
  ui.frame(draw);
  EXPECT_EQ(app.ui->drawer.stack, (std::vector<std::string>{kCappiTitle, kVolume3dTitle}));
  EXPECT_FALSE(ui.find(kCappiTitle, "Altitude")) << "the slice's body runs only on top";
  EXPECT_TRUE(ui.find(kVolume3dTitle, "Only above"));
  // A click where the hidden slider stood reaches the 3D page, not the height.
  ASSERT_TRUE(ui.click(*altitude, draw));
  // 3 is the starting height, so a click that reached the hidden slider would show up here.
  EXPECT_EQ(app.ui->radar_tools->cappi.height, 3.0f);
  EXPECT_TRUE(flag(WindowKind::Cappi));

  // Two pages: the header goes back, closing only the top one.
  EXPECT_FALSE(ui.find(kDrawerHeaderId, "Close"));
  ASSERT_TRUE(ui.click("Back", draw));
  EXPECT_FALSE(flag(WindowKind::Volume3d));
  EXPECT_TRUE(flag(WindowKind::Cappi));
  // One more frame after the click, so the drawer is read once the slice is back on top.
  ui.frame(draw);
  EXPECT_EQ(app.ui->drawer.stack, std::vector<std::string>{kCappiTitle});
  EXPECT_TRUE(ui.find(kCappiTitle, "Altitude"));
}

TEST_F(RadarToolsOnKlot, ClosingAPageEndsItsState) {
  const test_support::UiMotionOff still;
  struct Case {
    const char* what;
    void (*open)(RadarToolsOnKlot&);
    bool (*still_open)(RadarToolsOnKlot&);
  };
  const Case cases[] = {
      {"the wind profile turns the Hodo overlay off",
       [](RadarToolsOnKlot& t) { overlay_on(t.app.overlays, OverlayKind::Hodo) = true; },
       [](RadarToolsOnKlot& t) { return overlay_on(t.app.overlays, OverlayKind::Hodo); }},
      {"the section forgets its picture and points", [](RadarToolsOnKlot& t) { t.build_section(); },
       [](RadarToolsOnKlot& t) {
         return t.app.ui->radar_tools->section.grid || t.app.ui->radar_tools->section.texture || !t.app.section_points.empty();
       }},
      {"the 3D view", [](RadarToolsOnKlot& t) { t.flag(WindowKind::Volume3d) = true; },
       [](RadarToolsOnKlot& t) { return t.flag(WindowKind::Volume3d); }},
      {"the slice", [](RadarToolsOnKlot& t) { t.flag(WindowKind::Cappi) = true; },
       [](RadarToolsOnKlot& t) { return t.flag(WindowKind::Cappi); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::UiHarness ui;
    open_alone(ui, c.open);
    const auto draw = [&] { radar_tools_rows(app); };
    // Checked before the click as well, so that the false below is the work of the close and not
    // of a page that never opened.
    ASSERT_TRUE(c.still_open(*this));
    const float width = page_width(ui, app.ui->drawer.stack.at(0).c_str());
    ASSERT_GT(width, 0);
    ASSERT_TRUE(ui.click("Close", draw));
    EXPECT_FALSE(c.still_open(*this));
    // The closed page's title is still read from the stack, and at(0) throws on an empty one, so
    // the entry has to outlast the click even though its window is no longer drawn.
    EXPECT_EQ(page_width(ui, app.ui->drawer.stack.at(0).c_str()), 0) << "nothing drawn once closed";
    // The next page to open finds the drawer empty: one entry, "Close".
    const bool was_3d = c.open == cases[2].open;
    flag(was_3d ? WindowKind::Cappi : WindowKind::Volume3d) = true;
    ui.frame(draw);
    EXPECT_EQ(app.ui->drawer.stack.size(), 1u);
    EXPECT_TRUE(ui.find(kDrawerHeaderId, "Close"));
  }
  // A new pair of points after the close opens the section page afresh.
  close_pages();
  test_support::UiHarness ui;
  build_section();
  ui.frame([&] { radar_tools_rows(app); });
  EXPECT_EQ(app.ui->drawer.stack, std::vector<std::string>{kCrossSectionTitle});
  EXPECT_TRUE(ui.find(kCrossSectionTitle, "section image"));
}

TEST_F(RadarToolsOnKlot, AnotherMomentOnTheSectionPageBuildsItOnce) {
  test_support::StillUiHarness ui;
  build_section();
  // No runtime is set, so the section is built before any frame is drawn, and a load after this
  // one comes from the page.
  ASSERT_EQ(loads.size(), 1u);
  const auto draw = [&] { radar_tools_rows(app); };
  ui.frame(draw);
  ASSERT_TRUE(ui.click("VEL", draw));
  EXPECT_EQ(app.ui->radar_tools->section.moment, std::uint8_t(dezova::Moment::Velocity));
  EXPECT_EQ(loads.size(), 2u) << "one build for the click, none for the frames after";
  ASSERT_TRUE(ui.click("VEL", draw));
  EXPECT_EQ(loads.size(), 2u) << "the moment on show builds nothing";
}

}  // namespace
}  // namespace gustline
