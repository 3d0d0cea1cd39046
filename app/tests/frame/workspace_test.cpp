// Workspaces on a record built by hand: the pane count, the snapshot's
// fields and keys, save then apply, site adoption, and values from a file
// that the view and the scan must hold.

#include "app/frame/workspace.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>

#include "app/pane/pane_scan.hpp"
#include "app/render/mercator.hpp"
#include "app/settings/settings_file.hpp"
#include "app/state/app.hpp"
#include "app/tests/pane/pane_at.hpp"
#include "app/tests/test_record.hpp"
#include "app/ui/panel/panel_state.hpp"
#include "app/ui/ui_state.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

// Drives pane layout and workspace code against a record built by hand, with no drawing. Each test
// gets a fresh one-pane record, which is passed several times to the same call because it stands
// for each part of the state that the call takes. Pane tests change the count and read what the
// added panes took from the active one. Workspace tests go through the settings list: saving
// appends a snapshot and writes the settings file, and applying takes an index into that list and
// rebuilds panes, overlays and panel from it.
class Workspaces : public ::testing::Test {
 protected:
  // Declared before the record, so the temporary home is in place before the record is built and
  // is removed only after the record is gone.
  test_support::TempHome home;
  TestRecord app{{.panes = {"KLOT"}, .view = {mercator_x(-88.0847), mercator_y(41.6044)}}};
};

// The count is held to 1 through 4, and an added pane copies site, basemap and tilt but takes a
// product by its position.
TEST_F(Workspaces, PaneCountIsHeldAndNewPanesCopyTheActivePane) {
  struct Case {
    std::uint64_t asked;
    std::size_t panes;
  };
  // Each step starts from the count the last one left, so growing and shrinking are both covered:
  // 0 is raised to 1, 9 is cut to 4, then 4 shrinks to 2 and 2 to 1.
  for (const Case c : {Case{0, 1}, Case{9, 4}, Case{2, 2}, Case{1, 1}}) {
    set_pane_count(app, app, c.asked);
    EXPECT_EQ(app.panes.size(), c.panes) << c.asked;
  }
  app.panes[0].basemap = BasemapKind::osm;
  app.panes[0].tilt = 2;
  set_pane_count(app, app, 3);
  EXPECT_EQ(app.panes[2].site, std::optional<std::string>("KLOT"));
  EXPECT_EQ(app.panes[2].basemap, BasemapKind::osm);
  EXPECT_EQ(app.panes[2].tilt, 2u);
  EXPECT_EQ(app.panes[1].product, dezova::Moment::Velocity);
  EXPECT_EQ(app.panes[2].product, dezova::Moment::SpectrumWidth);
  // The active pane is about to be removed. Its index must come back into range, or later reads of
  // the active pane would go past the end of the list.
  app.active_pane = 2;
  set_pane_count(app, app, 1);
  EXPECT_EQ(app.active_pane, 0u);
}

// A new pane shows the active pane's volume at once, in its own moment and
// with its own sweep images, and its frames; with no volume shown it loads.
TEST_F(Workspaces, ANewPaneShowsTheActivePanesRadarAtOnce) {
  auto volume = std::make_shared<radar_archive::RadarScan>();
  app.panes[0].scan = std::make_shared<PaneScan>(make_pane_scan(volume, "KLOT", 0));
  // The flags go by moment index: reflectivity and velocity are present, spectrum width is not.
  // Pane 2 would show spectrum width by its position, so it has to fall back.
  app.panes[0].scan->moments = {true, true, false, false, false, false, false};
  app.panes[0].scan->name = "KLOT20240506_201000_V06";
  app.panes[0].available_moments = {true, true, false, false, false, false, false};
  app.panes[0].frame_keys = {"KLOT20240506_200000_V06", "KLOT20240506_201000_V06"};
  app.panes[0].frame_cursor = 1;
  app.panes[0].shown_archive_key = "KLOT20240506_201000_V06";
  set_pane_count(app, app, 4);
  for (std::size_t i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Pane& p = app.panes[i];
    ASSERT_TRUE(p.scan);
    // The decoded volume is shared by pointer, while the PaneScan around it is a separate object
    // for each pane.
    EXPECT_EQ(p.scan->scan, volume);
    EXPECT_NE(p.scan, app.panes[0].scan) << "each pane builds its own sweep images";
    EXPECT_EQ(p.scan->name, "KLOT20240506_201000_V06");
    EXPECT_EQ(p.frame_keys, app.panes[0].frame_keys);
    EXPECT_EQ(p.frame_cursor, 1u);
    EXPECT_EQ(p.shown_archive_key, app.panes[0].shown_archive_key);
    EXPECT_TRUE(p.available_moments[dezova::moment_index(p.product)]);
  }
  EXPECT_EQ(app.panes[1].product, dezova::Moment::Velocity) << "velocity, which the volume carries";
  EXPECT_EQ(app.panes[2].product, dezova::Moment::Reflectivity) << "spectrum width is not there: reflectivity";
  // Nothing shown: the new pane asks for its data.
  set_pane_count(app, app, 1);
  app.panes[0].scan.reset();
  set_pane_count(app, app, 2);
  EXPECT_FALSE(app.panes[1].scan);
  EXPECT_TRUE(app.panes[1].reload);
}

TEST_F(Workspaces, NewPanesSeekTheArchivedFrameOfTheActivePane) {
  // Pane 0 by index: adding panes moves the list.
  const auto first = [&]() -> Pane& { return app.panes[0]; };
  // With live off, the frame under the cursor decides the time. The new pane gets it from the
  // key's text: 20130520_201836 becomes 2013-05-20 20:18:36.
  first().live = false;
  first().frame_keys = {"KTLX20130520_201836_V06"};
  first().frame_cursor = 0;
  set_pane_count(app, app, 2);
  using namespace std::chrono;
  EXPECT_EQ(app.panes[1].selected_time, std::optional<base::SysTime>(sys_days{year{2013} / 5 / 20} +
                                                                     hours{20} + minutes{18} + seconds{36}));
  EXPECT_FALSE(app.panes[1].live);

  // A key of 12 characters, and a cursor on a pending slot, seek nothing.
  set_pane_count(app, app, 1);
  first().frame_keys = {"KTLX20130520"};
  set_pane_count(app, app, 2);
  EXPECT_FALSE(app.panes[1].selected_time);
  set_pane_count(app, app, 1);
  first().frame_keys = {"KTLX20130520_201836_V06"};
  // One key and cursor 1: the cursor is one past the last key, so there is no key to read a time
  // from.
  first().frame_cursor = 1;
  set_pane_count(app, app, 2);
  EXPECT_FALSE(app.panes[1].selected_time);
}

// The panes hold their fields in an unordered set, so the keys must take their order from
// elsewhere to save the same way each time. Across panes the result is a union: mrms is on in both
// panes and is listed once.
TEST_F(Workspaces, FieldKeysComeInTheSavedOrder) {
  app.panes[0].fields_on = {GridOverlayKind::Mrms, GridOverlayKind::GlobalMslp, GridOverlayKind::GlmFed};
  EXPECT_EQ(grid_overlay_keys_on_pane(app.panes[0]),
            (std::vector<std::string>{"global-mslp", "mrms", "glm-fed"}));
  set_pane_count(app, app, 2);
  app.panes[1].fields_on = {GridOverlayKind::Cape, GridOverlayKind::Mrms};
  EXPECT_EQ(grid_overlay_keys_on_any_pane(app.panes),
            (std::vector<std::string>{"global-mslp", "mrms", "cape", "glm-fed"}));
}

TEST_F(Workspaces, SaveThenApplyBringsTheLayoutBack) {
  set_pane_count(app, app, 2);
  app.panes[1] = pane_at(-97.2778, 35.3331, 9.5);
  app.panes[1].site = "KTLX";
  app.panes[1].product = dezova::Moment::Velocity;
  app.panes[1].srv = true;
  app.panes[1].tilt = 3;
  app.panes[1].basemap = BasemapKind::esri_topo;
  app.panes[1].fields_on = {GridOverlayKind::Mrms};
  // Index 1 is velocity. A threshold is saved as a moment and value pair only when its flag is on,
  // so the 3.0 at index 2 is dropped.
  app.panes[1].threshold_on[1] = true;
  app.panes[1].thresholds[1] = 12.5f;
  app.panes[1].thresholds[2] = 3.0f;  // no flag: not saved
  app.active_pane = 1;
  // Three overlays, three outcomes: Metar goes into the list of overlays, LinkCameras into a field
  // of its own, and MiniLoop is not in the list.
  overlay_on(app.overlays, OverlayKind::Metar) = true;
  overlay_on(app.overlays, OverlayKind::LinkCameras) = true;
  overlay_on(app.overlays, OverlayKind::MiniLoop) = true;
  app.ui->panel->open = true;
  // Only the last entry of the stack, the window on top, is saved.
  app.ui->drawer.stack = {"Help", "Layer Manager"};

  save_current_workspace(app, app, app, app);
  ASSERT_EQ(app.settings.workspaces.size(), 1u);
  const Workspace& w = app.settings.workspaces[0];
  EXPECT_EQ(w.name, "Workspace 1");
  EXPECT_EQ(w.overlays_on, (std::vector<std::string>{"Metar"}));
  EXPECT_TRUE(w.link_cameras);
  ASSERT_TRUE(w.chrome);
  EXPECT_EQ(w.chrome->drawer, std::optional<std::string>("Layer Manager"));
  ASSERT_EQ(w.panes.size(), 2u);
  EXPECT_EQ(w.panes[1].thresholds,
            (std::vector<std::pair<dezova::Moment, float>>{{dezova::Moment::Velocity, 12.5f}}));
  // The pane keeps its centre in Mercator units and the snapshot in degrees, so the value has been
  // converted there and back and is compared with a tolerance.
  EXPECT_NEAR(w.panes[1].lat, 35.3331, 1e-9);
  ASSERT_EQ(app.toasts.size(), 1u);
  EXPECT_EQ(app.toasts[0].text, "Saved \u2014 rename \"Workspace 1\" in Settings");
  EXPECT_EQ(app.toasts[0].kind, ToastKind::Success);
  const auto file = settings_file_path();
  ASSERT_TRUE(file);
  // Read back from disk, so this checks what was written and not just the list in memory.
  auto stored = read_settings_as_stored();
  EXPECT_EQ(stored.workspaces, app.settings.workspaces);

  // Change everything, then apply.
  set_pane_count(app, app, 4);
  for (Pane& p : app.panes) p = pane_at(0, 0, 3);
  overlay_on(app.overlays, OverlayKind::Metar) = false;
  overlay_on(app.overlays, OverlayKind::Fires) = true;
  overlay_on(app.overlays, OverlayKind::MiniLoop) = false;
  app.ui->panel->open = false;
  const auto applied = apply_workspace(app, app, app, 0);
  ASSERT_TRUE(applied);
  // The saved title comes back as a window kind in the result.
  EXPECT_EQ(applied->drawer, std::optional<WindowKind>(WindowKind::LayerManager));
  ASSERT_EQ(app.panes.size(), 2u);
  EXPECT_EQ(app.active_pane, 1u);
  const Pane& p = app.panes[1];
  EXPECT_EQ(p.site, std::optional<std::string>("KTLX"));
  EXPECT_EQ(p.product, dezova::Moment::Velocity);
  EXPECT_TRUE(p.srv);
  EXPECT_EQ(p.tilt, 3u);
  EXPECT_EQ(p.basemap, BasemapKind::esri_topo);
  EXPECT_NEAR(p.center_x, mercator_x(-97.2778), 1e-12);
  EXPECT_NEAR(p.center_y, mercator_y(35.3331), 1e-12);
  EXPECT_EQ(p.zoom, 9.5);
  EXPECT_TRUE(p.keep_view_once);
  EXPECT_EQ(p.fields_on, (std::unordered_set<GridOverlayKind>{GridOverlayKind::Mrms}));
  EXPECT_EQ(p.thresholds[1], std::optional<float>(12.5f));
  EXPECT_FALSE(p.thresholds[2]);
  EXPECT_TRUE(overlay_on(app.overlays, OverlayKind::Metar));
  // Applying replaces the set of overlays: Fires was turned on after the save and goes off.
  EXPECT_FALSE(overlay_on(app.overlays, OverlayKind::Fires));
  EXPECT_FALSE(overlay_on(app.overlays, OverlayKind::MiniLoop));  // its own
  EXPECT_TRUE(app.ui->panel->open);
  EXPECT_EQ(app.toasts.back().text, "Workspace: Workspace 1");

  // One workspace is saved, so index 1 is past the end and gives an empty result.
  EXPECT_FALSE(apply_workspace(app, app, app, 1));
}

TEST_F(Workspaces, AFailedWriteIsAnErrorNotSaved) {
  // The settings folder cannot be made: a file stands where it goes.
  const auto file = settings_file_path();
  ASSERT_TRUE(file);
  // Only the folder above the settings folder is made, so the next line can put a plain file under
  // the settings folder's own name.
  std::filesystem::create_directories(file->parent_path().parent_path());
  std::ofstream(file->parent_path()) << "in the way";
  save_current_workspace(app, app, app, app);
  ASSERT_EQ(app.toasts.size(), 1u);
  EXPECT_EQ(app.toasts[0].kind, ToastKind::Error);
  EXPECT_FALSE(app.toasts[0].text.starts_with("Saved"));
}

TEST_F(Workspaces, SiteAdoptionAndValuesFromAFileAreHeld) {
  auto scan = std::make_shared<PaneScan>();
  scan->site = "KLOT";
  // Four tilts give 3 as the highest index, which is where the saved 40 ends up for the pane that
  // keeps this scan.
  scan->tilt_count = 4;
  app.panes[0].scan = scan;
  Workspace w;
  w.name = "odd";
  w.adopt_site = true;
  // Past the two saved panes, so it is held to the last one, index 1.
  w.active = 7;
  PaneSnap keeps;  // no site: the active pane's is adopted
  keeps.lat = 89;
  keeps.lon = 0;
  keeps.zoom = 1e9;
  keeps.tilt = 40;
  keeps.basemap = "no-such-map";
  keeps.fields_on = {"mrms", "no-such-field"};
  PaneSnap other;
  other.site = "KTLX";
  other.tilt = 40;
  other.lon = std::nan("");
  other.lat = 50;
  w.panes = {keeps, other};
  // Used by a pane that has no field list of its own: the second pane gets cape, the first keeps
  // its mrms.
  w.fields_on = {"cape"};
  w.overlays_on = {"Metar", "NoSuchOverlay"};
  app.settings.workspaces = {w};
  ASSERT_TRUE(apply_workspace(app, app, app, 0));
  ASSERT_EQ(app.panes.size(), 2u);
  EXPECT_EQ(app.active_pane, 1u);
  const Pane& a = app.panes[0];
  EXPECT_EQ(a.site, std::optional<std::string>("KLOT"));
  // Only the pane that names its own site keeps its view once; the one that adopts a site does
  // not.
  EXPECT_FALSE(a.keep_view_once);
  EXPECT_EQ(a.tilt, 3u);       // held to the scan the pane keeps
  EXPECT_EQ(a.center_y, 0.0);  // latitude 89 is the Mercator edge
  EXPECT_EQ(a.center_x, 0.5);
  EXPECT_EQ(a.zoom, kMaxPaneZoom);
  EXPECT_EQ(a.basemap, BasemapKind::none);
  EXPECT_EQ(a.fields_on, (std::unordered_set<GridOverlayKind>{GridOverlayKind::Mrms}));
  const Pane& b = app.panes[1];
  EXPECT_EQ(b.site, std::optional<std::string>("KTLX"));
  EXPECT_TRUE(b.keep_view_once);
  // The longitude alone is not a number, yet the valid latitude of 50 is dropped with it and both
  // coordinates go to the middle of the map.
  EXPECT_EQ(b.center_x, 0.5);  // a centre that is not a number
  EXPECT_EQ(b.center_y, 0.5);
  EXPECT_EQ(b.tilt, 40u);  // no scan of KTLX yet
  EXPECT_EQ(b.fields_on, (std::unordered_set<GridOverlayKind>{GridOverlayKind::Cape}));
  EXPECT_TRUE(overlay_on(app.overlays, OverlayKind::Metar));
  EXPECT_FALSE(drawer_window_of_title("settings"));
  EXPECT_EQ(drawer_window_of_title("About Gustline"), std::optional<WindowKind>(WindowKind::About));
}

}  // namespace
}  // namespace gustline
