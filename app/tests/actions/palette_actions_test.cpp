// Palette actions on a record built by hand, with a host that records the
// clipboard, the outside opener, the warning rebuilds and the radar tasks.

#include "app/actions/palette_actions.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "app/frame/palette_run.hpp"
#include "app/frame/pane_data.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/render/mercator.hpp"
#include "app/settings/settings_file.hpp"
#include "app/state/app.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/actions/recording_host.hpp"
#include "app/tests/pane/pane_at.hpp"
#include "app/ui/help/help_state.hpp"
#include "app/ui/panel/panel_state.hpp"
#include "app/ui/placefile_manager/placefile_manager_state.hpp"
#include "app/ui/radar_tools/radar_tools_state.hpp"
#include "app/ui/site_dialog/site_dialog_state.hpp"
#include "app/ui/storm_cells/storm_cells_state.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/verification/verification_state.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

namespace pa = palette_action;

// Every test starts from one KLOT pane, its own home directory and an empty host. Actions change
// the record directly, while whatever they ask of the window can be read back from the host.
class PaletteActions : public ::testing::Test {
 protected:
  void run(const PaletteAction& a) { run_palette_action(app, a, host); }
  // Looks the active pane up again on each call, so it stays right after an action that changes
  // the number of panes. A Pane reference kept across such an action could dangle.
  Pane& pane() { return app.panes.at(app.active_pane); }
  // Gives a volume that has tilt angles but no decoded scan, name or moments. That is enough for
  // tilt choice and the outside map; the 3D test adds the rest itself.
  static std::shared_ptr<PaneScan> scan_with_tilts(std::vector<float> angles) {
    auto s = std::make_shared<PaneScan>();
    s->site = "KLOT";
    // The count must be taken before the move in the next line, which empties the vector.
    s->tilt_count = angles.size();
    s->tilt_angles = std::move(angles);
    return s;
  }

  // Declared ahead of the record and the host, so it is built before them and destroyed after
  // them.
  test_support::TempHome home;
  TestRecord app{{.panes = {"KLOT"}, .view = {mercator_x(-88.0847), mercator_y(41.6044), 8}}};
  RecordingActionHost host;
};

// The flag in SetMoment is the storm relative choice and counts only when the moment is Velocity.
// Each other moment is sent with the flag opposite to the pane's current value, so copying it by
// mistake would show.
TEST_F(PaletteActions, SetMomentTouchesStormRelativeOnlyForVelocity) {
  pane().srv = false;
  run(pa::SetMoment{dezova::Moment::Reflectivity, true});
  EXPECT_EQ(pane().product, dezova::Moment::Reflectivity);
  EXPECT_FALSE(pane().srv);
  run(pa::SetMoment{dezova::Moment::Velocity, true});
  EXPECT_EQ(pane().product, dezova::Moment::Velocity);
  EXPECT_TRUE(pane().srv);
  // The flag is false here, yet srv must stay true from the Velocity step before. Going back to
  // Velocity with false then clears it.
  run(pa::SetMoment{dezova::Moment::CorrelationCoefficient, false});
  EXPECT_EQ(pane().product, dezova::Moment::CorrelationCoefficient);
  EXPECT_TRUE(pane().srv);
  run(pa::SetMoment{dezova::Moment::Velocity, false});
  EXPECT_FALSE(pane().srv);
}

TEST_F(PaletteActions, AllTiltsChoosesDistinctAnglesAndLinksCameras) {
  // The result holds indices, not angles. Index 1 repeats 0.5 and is dropped, 1.45 is 0.15 above
  // 1.3 and counts as its own tilt, and the list stops at four, so 1.8 at index 5 is left out.
  EXPECT_EQ(distinct_tilts(std::vector<float>{0.5f, 0.5f, 0.9f, 1.3f, 1.45f, 1.8f}),
            (std::vector<std::uint64_t>{0, 2, 3, 4}));
  // A step of 0.05 is too small to be a new tilt, so only the first index remains.
  EXPECT_EQ(distinct_tilts(std::vector<float>{0.5f, 0.55f}), (std::vector<std::uint64_t>{0}));
  EXPECT_TRUE(distinct_tilts({}).empty());

  pane().scan = scan_with_tilts({0.5f, 0.5f, 0.9f, 1.3f, 1.45f, 1.8f});
  pane().product = dezova::Moment::Velocity;
  pane().srv = true;
  run(pa::AllTilts{});
  // Must be an ASSERT, because the lines below index four panes and would read past the end if
  // fewer existed.
  ASSERT_EQ(app.panes.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(app.panes[i].product, dezova::Moment::Velocity) << i;
    EXPECT_TRUE(app.panes[i].srv) << i;
  }
  // Panes take the chosen indices in order, 0, 2, 3 and 4, so pane 1 shows 0.9 and pane 3 shows
  // 1.45.
  EXPECT_EQ(app.panes[1].tilt, 2u);
  EXPECT_EQ(app.panes[3].tilt, 4u);
  EXPECT_TRUE(overlay_on(app.overlays, OverlayKind::LinkCameras));
}

TEST_F(PaletteActions, AllTiltsWithoutAVolumeKeepsTiltsButTakesTheMoment) {
  // The pane has no scan, so there are no angles to choose from. A tilt other than 0 shows that
  // the new panes inherit the value and are not reset.
  pane().tilt = 2;
  pane().product = dezova::Moment::DifferentialReflectivity;
  run(pa::AllTilts{});
  ASSERT_EQ(app.panes.size(), 4u);
  for (const Pane& p : app.panes) {
    EXPECT_EQ(p.tilt, 2u);
    EXPECT_EQ(p.product, dezova::Moment::DifferentialReflectivity);
  }
  EXPECT_TRUE(overlay_on(app.overlays, OverlayKind::LinkCameras));
}

TEST_F(PaletteActions, ToolTwiceReturnsToInterrogateAndOverlaysRebuildWarningsWhereTheyShowThem) {
  run(pa::Tool{MapTool::Measure});
  EXPECT_EQ(app.tool, MapTool::Measure);
  // Choosing the tool that is already active switches it off, and Interrogate is the tool to fall
  // back to.
  run(pa::Tool{MapTool::Measure});
  EXPECT_EQ(app.tool, MapTool::Interrogate);

  run(pa::ToggleOverlay{OverlayKind::Metar});
  EXPECT_TRUE(overlay_on(app.overlays, OverlayKind::Metar));
  // Metar does not affect which warnings are drawn, so it asks for no rebuild. Tfr and Alerts each
  // ask for one, which gives the 2 below.
  EXPECT_EQ(host.warning_refreshes, 0);
  run(pa::ToggleOverlay{OverlayKind::Tfr});
  run(pa::ToggleOverlay{OverlayKind::Alerts});
  EXPECT_EQ(host.warning_refreshes, 2);
  run(pa::ToggleOverlay{OverlayKind::AlertPanel});
  EXPECT_TRUE(overlay_on(app.overlays, OverlayKind::AlertPanel));

  // Fields belong to the pane, unlike the overlays, which belong to the whole record. The second
  // toggle has to remove the entry from the set again.
  run(pa::ToggleField{GridOverlayKind::Mrms});
  EXPECT_TRUE(pane().fields_on.contains(GridOverlayKind::Mrms));
  run(pa::ToggleField{GridOverlayKind::Mrms});
  EXPECT_TRUE(pane().fields_on.empty());
}

TEST_F(PaletteActions, SetPanesShowsItsHintOnceAndStoresIt) {
  // A single pane needs no hint, so this call must not use up the one showing.
  run(pa::SetPanes{1});
  EXPECT_TRUE(app.toasts.empty());
  run(pa::SetPanes{2});
  ASSERT_EQ(app.toasts.size(), 1u);
  EXPECT_EQ(app.toasts[0].kind, ToastKind::Info);
  EXPECT_TRUE(app.toasts[0].text.starts_with("Each pane keeps its own radar"));
  // This entry is what keeps the hint from coming back: the later change to 3 panes finds "panes"
  // here and adds no second toast.
  EXPECT_EQ(app.settings.hints_seen, (StringList{"panes"}));
  const auto written = settings_file_path();
  ASSERT_TRUE(written);
  EXPECT_TRUE(std::filesystem::exists(*written));
  run(pa::SetPanes{3});
  EXPECT_EQ(app.toasts.size(), 1u);
  EXPECT_EQ(app.panes.size(), 3u);
}

// The cycle has a fixed order and passes over kinds whose key or address is missing. Each row sets
// only what matters for its step.
TEST(PaletteBasemapCycle, StepsToTheNextUsableKind) {
  struct Case {
    BasemapKind from;
    std::string custom, mapbox, maptiler;
    BasemapKind to;
  };
  // A usable template starts with https and holds all three of {z}, {x} and {y}. The rows with
  // http or without {y} fail on one point each.
  const std::string good = "https://tiles.example/{z}/{x}/{y}.png";
  // From automatic the custom map is next, and without a usable template the step goes on to
  // goes_east. After goes_west_fire come the mapbox kinds, then the maptiler kinds, then dark, so
  // with only a maptiler key the step lands on maptiler_streets. After esri_ocean the cycle wraps
  // to automatic.
  const Case cases[] = {
      {BasemapKind::automatic, good, "", "", BasemapKind::custom},
      {BasemapKind::automatic, "", "", "", BasemapKind::goes_east},
      {BasemapKind::automatic, "http://tiles.example/{z}/{x}/{y}.png", "", "", BasemapKind::goes_east},
      {BasemapKind::automatic, "https://tiles.example/{z}/{x}.png", "", "", BasemapKind::goes_east},
      {BasemapKind::goes_west_fire, "", "", "", BasemapKind::dark},
      {BasemapKind::goes_west_fire, "", "", "key", BasemapKind::maptiler_streets},
      {BasemapKind::goes_west_fire, "", "key", "", BasemapKind::mapbox_streets},
      {BasemapKind::maptiler_dataviz_dark, "", "", "key", BasemapKind::dark},
      {BasemapKind::dark, "", "", "", BasemapKind::light},
      {BasemapKind::esri_ocean, "", "", "", BasemapKind::automatic},
      {BasemapKind::hybrid_satellite, "", "", "", BasemapKind::esri_dark_gray},
  };
  for (const auto& c : cases) {
    // Fresh settings for each row, so that a key from one row cannot make a kind usable in the
    // next.
    Settings s;
    s.custom_tile_url = c.custom;
    s.mapbox_key = c.mapbox;
    s.maptiler_key = c.maptiler;
    EXPECT_EQ(next_usable_basemap(c.from, s), c.to) << basemap_key(c.from) << " -> " << basemap_key(c.to);
  }
  // One character short of the full scheme, so a prefix check has to cope with text shorter than
  // the prefix.
  EXPECT_FALSE(custom_tile_template_usable("https:/"));
}

TEST_F(PaletteActions, CycleBasemapStoresTheKeyAndAnEqualKeySavesNothing) {
  pane().basemap = BasemapKind::dark;
  run(pa::CycleBasemap{});
  EXPECT_EQ(pane().basemap, BasemapKind::light);
  EXPECT_EQ(app.settings.basemap, "light");
  const auto path = settings_file_path();
  ASSERT_TRUE(path);
  EXPECT_TRUE(std::filesystem::exists(*path));
  // With the file gone, any later save would create it again. Setting light while "light" is
  // already stored must leave the path empty.
  std::filesystem::remove(*path);
  set_active_pane_basemap(app, BasemapKind::light);
  EXPECT_FALSE(std::filesystem::exists(*path));
}

TEST_F(PaletteActions, OutsideMapAddressHoldsZoomAndPicksTheLayer) {
  // Zoom is written as a whole number from 3 to 18. Here 2.4 is raised to 3, and further down 19.6
  // is lowered to 18.
  pane() = pane_at(0, 0, 2.4);
  run(pa::OpenInWindy{});
  ASSERT_EQ(host.opened.size(), 1u);
  // The radar layer with no volume on screen gives the wind.
  EXPECT_EQ(host.opened[0], std::string(kOutsideMapBase) + "?wind,0.000,0.000,3");
  pane().zoom = 19.6;
  pane().scan = scan_with_tilts({0.5f});
  EXPECT_EQ(outside_map_address(app), std::string(kOutsideMapBase) + "?radar,0.000,0.000,18");
  // From here each step adds a reason for another layer and removes none, so the order of choice
  // shows: the wind overlay beats the Cape field, which beats a satellite basemap, which beats the
  // radar.
  pane().basemap = BasemapKind::goes_east_ir;
  EXPECT_TRUE(outside_map_address(app).find("?satellite,") != std::string::npos);
  pane().fields_on.insert(GridOverlayKind::Cape);
  EXPECT_TRUE(outside_map_address(app).find("?cape,") != std::string::npos);
  overlay_on(app.overlays, OverlayKind::Wind) = true;
  EXPECT_TRUE(outside_map_address(app).find("?wind,") != std::string::npos);
  // NaN compares false with both limits, so a plain clamp would let it through. The address must
  // fall back to the lowest zoom.
  pane().zoom = std::nan("");
  EXPECT_TRUE(outside_map_address(app).ends_with(",3"));
}

TEST_F(PaletteActions, CopyViewLinkWritesOnlyTheViewForALiveReflectivityPane) {
  pane() = pane_at(-88.0847, 41.6044, 8);
  // pane_at gives no site, and a link made without one has nothing before its first comma, as the
  // next test shows.
  pane().site = "KLOT";
  run(pa::CopyViewLink{});
  ASSERT_EQ(host.copied.size(), 1u);
  EXPECT_EQ(host.copied[0], "gustline://goto/KLOT,-88.0847,41.6044,8.0");
  // The copy is good news: a success toast with the link, never a warning banner.
  pane().zoom = 9;
  // Each copy adds its own toast, so two copies give two, and the last one must carry the link for
  // zoom 9.
  run(pa::CopyViewLink{});
  EXPECT_TRUE(app.feeds.rules.recent_alerts.empty());
  ASSERT_EQ(app.toasts.size(), 2u);
  EXPECT_EQ(app.toasts.back().kind, ToastKind::Success);
  EXPECT_EQ(app.toasts.back().text, "Link copied: " + host.copied.back());
}

// Parts are added only when they differ from a plain live view: time, moment, tilt, then
// threshold. A moment's threshold is found by index, 0 for Reflectivity and 1 for Velocity.
TEST(PaletteViewLink, AddsTimeMomentTiltAndThreshold) {
  // 6.25 is exact in binary, so rounding to one decimal is a tie that goes to the even digit, and
  // the link says 6.2.
  Pane p = pane_at(10, -20, 6.25);
  p.live = false;
  p.frame_keys = {"KLOT20240506_200000_V06", "KLOT20240506_200512_V06"};
  // The time comes from the name of the frame under the cursor: index 1 ends in 20240506_200512,
  // which gives 20:05:12.
  p.frame_cursor = 1;
  p.product = dezova::Moment::Velocity;
  p.tilt = 2;
  p.threshold_on[1] = true;
  p.thresholds[1] = 12.5f;
  EXPECT_EQ(view_link(p), "gustline://goto/,10.0000,-20.0000,6.2,2024-05-06T20:05:12+00:00,VEL,2,thr:12.5");
  p.thresholds[1] = 20.0f;
  p.product = dezova::Moment::Reflectivity;
  // The value at index 0 is left as pane_at made it, and the link then has no thr part. The 20 set
  // at index 1 must not appear either, since Velocity is no longer shown.
  p.threshold_on[0] = true;
  EXPECT_EQ(view_link(p), "gustline://goto/,10.0000,-20.0000,6.2,2024-05-06T20:05:12+00:00,2");
  // A cursor on a pending slot past the loaded frames gives no time.
  p.frame_cursor = 3;
  EXPECT_EQ(view_link(p), "gustline://goto/,10.0000,-20.0000,6.2,2");
}

TEST_F(PaletteActions, ExplainSearchesTheLeadingWord) {
  run(pa::Explain{4});
  EXPECT_TRUE(app.ui->help->open);
  EXPECT_EQ(app.ui->help->query, "Bright");
  run(pa::Explain{1});
  EXPECT_EQ(app.ui->help->query, "TDS");
  // The leading word runs to the first space, so a hyphen stays inside it.
  run(pa::Explain{13});
  EXPECT_EQ(app.ui->help->query, "Dual-pol");
  // An entry that yields no word still opens the help, and it must clear "Dual-pol" left from the
  // call before.
  run(pa::Explain{15});
  EXPECT_TRUE(app.ui->help->open);
  EXPECT_EQ(app.ui->help->query, "");
  EXPECT_FALSE(glossary_search_word(0).empty());
}

TEST_F(PaletteActions, GoLiveDropsTheLoopRangeAndSitsOnTheNewestFrame) {
  pane().frame_keys = {"a", "b", "c"};
  pane().frame_cursor = 0;
  pane().live = false;
  pane().playing = true;
  pane().loop_range_on = true;
  run(pa::GoLive{});
  // Three frames put the newest at index 2.
  EXPECT_EQ(pane().frame_cursor, 2u);
  EXPECT_TRUE(pane().live);
  EXPECT_FALSE(pane().playing);
  EXPECT_FALSE(pane().loop_range_on);
  // With no frames, size minus one would wrap around in an unsigned index. The cursor has to
  // become 0, and it starts from 2 here, so the change is visible.
  pane().frame_keys.clear();
  run(pa::GoLive{});
  EXPECT_EQ(pane().frame_cursor, 0u);
}

TEST_F(PaletteActions, OpenWindowSetsFlagsAndTogglesWhereItShould) {
  run(pa::OpenWindow{WindowKind::Site});
  ASSERT_TRUE(app.ui->site_dialog);
  // Typed text marks this dialog, so the second request shows whether it was kept or made anew. It
  // must be kept.
  app.ui->site_dialog->filter = "chi";
  run(pa::OpenWindow{WindowKind::Site});
  EXPECT_EQ(app.ui->site_dialog->filter, "chi");
  // Opening the help from its window command drops an old search, unlike Explain, which sets one.
  // A second request closes it.
  app.ui->help->query = "old";
  run(pa::OpenWindow{WindowKind::Help});
  EXPECT_TRUE(app.ui->help->open);
  EXPECT_EQ(app.ui->help->query, "");
  run(pa::OpenWindow{WindowKind::Help});
  EXPECT_FALSE(app.ui->help->open);
  run(pa::OpenWindow{WindowKind::StormTable});
  run(pa::OpenWindow{WindowKind::StormTable});
  EXPECT_FALSE(app.ui->storm_cells_window->open);
  run(pa::OpenWindow{WindowKind::Placefiles});
  EXPECT_TRUE(app.ui->placefile_manager->open);
  run(pa::OpenWindow{WindowKind::Verify});
  EXPECT_TRUE(app.ui->verification->open);
  run(pa::TogglePanel{});
  EXPECT_TRUE(app.ui->panel->open);
  run(pa::SetContours{ContourField::Cape});
  EXPECT_EQ(app.contour_field, ContourField::Cape);
}

TEST_F(PaletteActions, TheTablesFirstOpeningSortsBySeverityAndKeepsAPickedCard) {
  // A map click picked a cell and its popover's place before the table was ever opened.
  auto& table = app.ui->storm_cells_window;
  dezova::StormCell cell;
  cell.id = "K3";
  table->card = cell;
  table->popover_at = std::array<float, 2>{400, 80};
  // Any column but Severity would do: it shows that the first opening really sets the sort, which
  // sort_initialised then marks as done.
  table->sort_column = StormCellSortColumn::Id;
  run(pa::OpenWindow{WindowKind::StormTable});
  EXPECT_TRUE(table->open);
  EXPECT_TRUE(table->sort_initialised);
  EXPECT_TRUE(table->sort_descending);
  EXPECT_EQ(table->sort_column, StormCellSortColumn::Severity);
  ASSERT_TRUE(table->card) << "the first opening sets the sort only";
  EXPECT_EQ(table->card->id, "K3");
  EXPECT_EQ(table->popover_at, (std::array<float, 2>{400, 80}));
}

TEST_F(PaletteActions, TheThreeDViewBuildsOncePerVolumeAndAgainAfterAFailure) {
  const auto volume3d_open = [&] { return app.ui->radar_tools->volume3d.open; };
  // No volume on screen: the window opens, nothing starts.
  run(pa::OpenWindow{WindowKind::Volume3d});
  EXPECT_TRUE(volume3d_open());
  EXPECT_TRUE(host.volume3d_jobs.empty());

  pane().scan = scan_with_tilts({0.5f});
  // A build needs a decoded scan, and moments[0], the reflectivity, has to be present. Both are
  // set here so that the next request starts a job.
  pane().scan->scan = std::make_shared<radar_archive::RadarScan>();
  pane().scan->name = "KLOT20240506_200000_V06";
  pane().scan->moments[0] = true;
  run(pa::OpenWindow{WindowKind::Volume3d});
  run(pa::OpenWindow{WindowKind::Volume3d});  // one build at a time
  ASSERT_EQ(host.volume3d_jobs.size(), 1u);
  // The volume is noted when the build starts, before any answer has come. That is why a failure
  // has to clear it again.
  EXPECT_EQ(app.ui->radar_tools->volume3d.built_for, (std::pair<std::string, std::uint64_t>{pane().scan->name, 192}));

  // Nothing answered yet: nothing changes; a failed build forgets its volume.
  EXPECT_FALSE(poll_volume3d_build(app));
  EXPECT_TRUE(app.ui->radar_tools->volume3d.job);
  // Closing the channel without sending is how a failed build looks to the poll. If built_for were
  // kept, the next request would take this volume as built and never retry.
  host.volume3d_jobs[0]->close();
  EXPECT_FALSE(poll_volume3d_build(app));
  EXPECT_FALSE(app.ui->radar_tools->volume3d.job);
  EXPECT_FALSE(app.ui->radar_tools->volume3d.built_for);

  // Asked again, it builds again; the answer becomes the view's upload.
  run(pa::OpenWindow{WindowKind::Volume3d});
  ASSERT_EQ(host.volume3d_jobs.size(), 2u);
  Volume3dBuilt built;
  // An arbitrary mark, to recognise this answer again in the upload.
  built.value_max = 75;
  host.volume3d_jobs[1]->send(std::move(built));
  // The poll returns true only when a result has arrived; both the waiting and the failed build
  // gave false.
  EXPECT_TRUE(poll_volume3d_build(app));
  ASSERT_TRUE(app.ui->radar_tools->volume3d.upload);
  EXPECT_EQ(app.ui->radar_tools->volume3d.upload->value_max, 75);
  EXPECT_FALSE(app.ui->radar_tools->volume3d.job);
  run(pa::OpenWindow{WindowKind::Volume3d});  // the same volume: built already
  EXPECT_EQ(host.volume3d_jobs.size(), 2u);

  // A volume without reflectivity has nothing to build and remembers nothing.
  pane().scan->name = "KLOT20240506_201000_V06";
  pane().scan->moments[0] = false;
  run(pa::OpenWindow{WindowKind::Volume3d});
  EXPECT_EQ(host.volume3d_jobs.size(), 2u);
  // The refused request leaves the last good volume noted, not the new name.
  EXPECT_EQ(app.ui->radar_tools->volume3d.built_for->first, "KLOT20240506_200000_V06");
}

// F5 starts no download of its own: it has the day listed afresh, makes the
// site's failing fetches due at once (another site's keep their wait), and
// for a live pane lets the newest-volume poll follow that listing at once.
TEST_F(PaletteActions, ReloadRelistsAfreshAndMakesTheSitesFailuresDue) {
  // The rows are a pane without a site, an archive pane and a live pane. Only the last one may
  // have its newest-volume poll released.
  struct Case {
    std::optional<std::string> site;
    bool live;
  };
  const auto t0 = std::chrono::steady_clock::now();
  for (const Case& c : {Case{std::nullopt, true}, Case{"KLOT", false}, Case{"KLOT", true}}) {
    // A new host for each row, so that the check for started tasks covers this row alone.
    RecordingActionHost h;
    pane().site = c.site;
    pane().live = c.live;
    pane().reload = pane().relist_fresh = false;
    pane().loading = false;
    pane().live_polled_at = t0;
    pane().next_try = app.clock->now() + std::chrono::seconds(8);
    // Recorded anew in each round, because the reload of the round before may have cleared them.
    // The volume key and the "newest volume of" form both have to be matched to the site.
    app.radar_backoff.failed("KLOT20240506_201000_V06", "HTTP 500", t0);
    app.radar_backoff.failed("newest volume of KLOT", "HTTP 500", t0);
    app.radar_backoff.failed("newest volume of KTLX", "HTTP 500", t0);
    run_palette_action(app, pa::Reload{}, h);
    EXPECT_TRUE(pane().reload);
    EXPECT_EQ(pane().relist_fresh, c.site.has_value());
    EXPECT_TRUE(h.started.empty()) << "a reload downloads nothing by itself";
    EXPECT_FALSE(pane().loading);
    EXPECT_EQ(pane().live_polled_at.has_value(), !(c.site && c.live));
    // The pane's own retry wait is dropped as soon as there is a site, live or not. Without a site
    // it stays.
    EXPECT_EQ(pane().next_try.has_value(), !c.site);
    EXPECT_EQ(app.radar_backoff.due("KLOT20240506_201000_V06", t0), c.site.has_value());
    EXPECT_EQ(app.radar_backoff.due("newest volume of KLOT", t0), c.site.has_value());
    EXPECT_FALSE(app.radar_backoff.due("newest volume of KTLX", t0));
  }
}

TEST_F(PaletteActions, InstantReplayStartsAtTheOldestCachedFrame) {
  for (int i = 0; i < 10; ++i) pane().frame_keys.push_back("k" + std::to_string(i));
  // Only k4 to k9 are cached, so the replay starts at index 4. The scans are null because the
  // choice depends on the key being present.
  for (int i = 4; i < 10; ++i) app.volume_cache.put("k" + std::to_string(i), nullptr);
  pane().frame_cursor = 9;
  run(pa::InstantReplay{});
  EXPECT_EQ(pane().frame_cursor, 4u);
  EXPECT_FALSE(pane().live);
  EXPECT_TRUE(pane().playing);
  EXPECT_TRUE(pane().looping);
  // An empty cache gives no oldest cached frame, and the replay starts at the first frame of the
  // list.
  app.volume_cache = LruMap<std::string, radar_archive::SharedScan>{kVolumeCacheEntries};
  pane().frame_cursor = 9;
  run(pa::InstantReplay{});
  EXPECT_EQ(pane().frame_cursor, 0u);

  Pane& empty = pane();
  empty.frame_keys.clear();
  empty.playing = false;
  empty.live = true;
  // With no frames there is nothing to replay, and the pane must not be taken out of live mode for
  // it.
  run(pa::InstantReplay{});
  EXPECT_FALSE(empty.playing);
  EXPECT_TRUE(empty.live);
}

TEST(PaletteClosestPass, ApproachesAndHoldsStillBelowOneKnot) {
  // A storm 60 km west of the point moving east at 30 kt (55.56 km/h)
  // passes it after about 65 minutes.
  const double lat = 35.0, lon = -97.0;
  const auto start = destination_point(lon, lat, 270.0, 60.0);
  // The point comes back as longitude, latitude, while closest_pass takes latitude first, hence
  // the swapped indices.
  const auto pass = closest_pass(start[1], start[0], 90.0, 30.0, lat, lon);
  // At 55.56 km/h the storm covers about 0.93 km a minute, so 0.6 km is less than one minute of
  // travel. 60 / 55.56 hours is 64.8 minutes.
  EXPECT_LT(pass.km, 0.6);
  EXPECT_NEAR(pass.minute, 65, 1);
  // The course still points at the place, but at exactly 1 knot the storm counts as standing, so
  // the answer is now and the full 60 km.
  const auto still = closest_pass(start[1], start[0], 90.0, 1.0, lat, lon);
  EXPECT_EQ(still.minute, 0);
  EXPECT_NEAR(still.km, 60.0, 0.1);
  // Moving away: now is the closest.
  EXPECT_EQ(closest_pass(start[1], start[0], 270.0, 30.0, lat, lon).minute, 0);
}

}  // namespace
}  // namespace gustline
