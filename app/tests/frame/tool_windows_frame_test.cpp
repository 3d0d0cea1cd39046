// The tool windows as units: every window kind opens its own window's flag
// through the one way in (the catalogue, bindings, workspaces and menus all
// go through it), and the units split into Draw and Apply rows leave the
// record alone while they draw and write it at their Apply row.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/actions/palette_actions.hpp"
#include "app/frame/action_host.hpp"
#include "app/actions/camera_links.hpp"
#include "app/frame/frame.hpp"
#include "app/frame/palette_run.hpp"
#include "app/frame/phases.hpp"
#include "app/frame/windows.hpp"
#include "app/frame/workspace.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tests/frame/phase_walk.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/event_library/event_library_state.hpp"
#include "app/ui/radar_tools/radar_tools_state.hpp"
#include "app/ui/widgets/drawer.hpp"
#include "app/ui/palette_editor/palette_editor_view.hpp"
#include "app/ui/place_windows/place_windows_view.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/window_flags.hpp"
#include "test-support/client_options.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

struct ToolWindowKindCase {
  WindowKind kind;
  std::function<bool(const UiState&)> open;
};

// Each kind with the flag of the window it names, written out apart from
// the code under test so a kind wired to another window's flag shows.
std::vector<ToolWindowKindCase> tool_window_kind_cases() {
  using W = WindowKind;
  return {
      {W::Site, [](const UiState& u) { return u.site_dialog.has_value(); }},
      {W::Settings, [](const UiState& u) { return u.settings_window->open; }},
      {W::Markers, [](const UiState& u) { return u.place_windows->markers_open; }},
      {W::Placefiles, [](const UiState& u) { return u.placefile_manager->open; }},
      {W::Palettes, [](const UiState& u) { return u.palette_editor->open; }},
      {W::Events, [](const UiState& u) { return u.event_library->open; }},
      {W::ChaseReplay, [](const UiState& u) { return u.chase_replay->open; }},
      {W::Digest, [](const UiState& u) { return u.digest->open; }},
      {W::Afd, [](const UiState& u) { return u.point_windows->discussion_open; }},
      {W::Cappi, [](const UiState& u) { return u.radar_tools->cappi.open; }},
      {W::Volume3d, [](const UiState& u) { return u.radar_tools->volume3d.open; }},
      {W::StormTable, [](const UiState& u) { return u.storm_cells_window->open; }},
      {W::Help, [](const UiState& u) { return u.help->open; }},
      {W::AlertRules, [](const UiState& u) { return u.alert_rules->open; }},
      {W::Verify, [](const UiState& u) { return u.verification->open; }},
      {W::Climatology, [](const UiState& u) { return u.climatology->open; }},
      {W::LayerManager, [](const UiState& u) { return u.radar_tools->layer_manager.open; }},
      {W::Setup, [](const UiState& u) { return u.first_run->open; }},
      {W::Tour, [](const UiState& u) { return u.tour->open; }},
      {W::About, [](const UiState& u) { return u.about->open; }},
  };
}

std::string tool_window_kind_name(WindowKind k) {
  return std::string(EnumNames<WindowKind>::names.at(static_cast<std::size_t>(k)));
}

// How many windows of the table are open.
std::size_t tool_windows_open_count(const UiState& ui) {
  std::size_t n = 0;
  for (const auto& c : tool_window_kind_cases()) n += c.open(ui);
  return n;
}

TEST(WindowKinds, EachKindOpensItsOwnWindowAndNoOther) {
  const auto cases = tool_window_kind_cases();
  ASSERT_EQ(cases.size(), EnumNames<WindowKind>::names.size()) << "a kind without a case";
  for (const auto& c : cases) {
    const std::string name = tool_window_kind_name(c.kind);
    SCOPED_TRACE(name);
    // No site: the discussion and the digest start nothing that leaves the process.
    TestRecord app({.panes = {std::optional<std::string>{}}});
    FrameActionHost host(app);
    ASSERT_EQ(tool_windows_open_count(*app.ui), 0u);
    run_palette_action(app, palette_action::OpenWindow{c.kind}, host);
    EXPECT_TRUE(c.open(*app.ui)) << name << " did not open";
    EXPECT_TRUE(window_open(*app.ui, c.kind));
    EXPECT_EQ(tool_windows_open_count(*app.ui), 1u) << name << " opened another window too";
  }
}

TEST(WindowKinds, AKindStandsForTheFlagItsWindowIsDrawnBy) {
  std::set<const bool*> seen;
  for (const auto& c : tool_window_kind_cases()) {
    const std::string name = tool_window_kind_name(c.kind);
    SCOPED_TRACE(name);
    UiState ui;
    bool* flag = window_open_flag(ui, c.kind);
    if (c.kind == WindowKind::Site) {
      EXPECT_EQ(flag, nullptr) << "the site dialog is open while its state exists";
      ui.site_dialog = SiteDialogState{};
      EXPECT_TRUE(window_open(ui, c.kind));
      continue;
    }
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(seen.insert(flag).second) << "two kinds share one flag";
    *flag = true;
    EXPECT_TRUE(c.open(ui));
    EXPECT_TRUE(window_open(std::as_const(ui), c.kind));
  }
}

// A workspace saved with a page on top of the drawer opens that page's window
// again: the stored titles read as before, and the window opens through the
// same way in as the catalogue's.
TEST(WindowKinds, AWorkspaceOpensTheDrawerPageItWasSavedWith) {
  const test_support::TempHome home;
  const auto cases = tool_window_kind_cases();
  for (const std::string_view title :
       {"Select Radar Site", "Settings", "Location Markers", "Placefile Manager", "Color-Table Editor",
        "Event Library", "Chase Replay", "Storm Digest", "Forecast Discussion", "CAPPI slice", "3D Reflectivity",
        "Storm attributes", "Help", "Alert rules", "Warning Verification", "Tornado climatology", "Layer Manager",
        "About Gustline"}) {
    SCOPED_TRACE(std::string(title));
    const auto kind = drawer_window_of_title(title);
    ASSERT_TRUE(kind);
    const auto c = std::ranges::find_if(cases, [&](const ToolWindowKindCase& k) { return k.kind == *kind; });
    ASSERT_NE(c, cases.end());
    TestRecord app({.panes = {std::optional<std::string>{}}});
    Workspace w = snapshot_workspace(app, app, app);
    w.chrome = Chrome{};
    w.chrome->drawer = std::string(title);
    app.settings.workspaces = {w};
    FrameActionHost host(app);
    run_palette_action(app, palette_action::ApplyWorkspace{0}, host);
    EXPECT_TRUE(c->open(*app.ui)) << tool_window_kind_name(*kind) << " is not open";
    EXPECT_EQ(tool_windows_open_count(*app.ui), 1u);
  }
}

class ToolWindowsFrame : public ::testing::Test {
 protected:
  test_support::LoopbackOnly loopback;
  test_support::TempHome home;
  test_support::UiHarness ui;
  TestRecord app{siteless_frame_record()};
  FrameActionHost host{app};
  Instant t0 = Instant{} + 100h;

  FrameInput at() const { return focused_frame_at(t0); }
  void frame() { ui.frame([&] { update_frame(app, at()); }); }

  // A frame whose table is walked row by row, reading `read` around `apply_row`.
  std::function<void()> walk(std::string_view apply_row, std::function<std::size_t()> read,
                             std::vector<PhaseWalkSeen<std::size_t>>& frames) {
    return [this, apply_row, read, &frames] {
      const FrameInput in = at();
      FrameOutcome out;
      FrameContext c{.app = app, .in = in, .out = out, .host = host};
      walk_phases_reading(c, apply_row, read, frames);
    };
  }
};

// Each unit's click is seen by its Apply row alone: the frames are walked
// row by row, and what the click writes is read at the frame's start, just
// before the unit's Apply row and at its end.
TEST_F(ToolWindowsFrame, EachUnitsDrawLeavesTheRecordAndItsApplyRowWritesIt) {
  struct Case {
    const char* what;
    std::function<void(App&, ActionHost&)> open;
    const char* window;  // where the button is
    const char* button;
    std::string_view apply_row;
    std::function<std::size_t(const App&)> read;
  };
  // The editor's save writes its file off the frame: what its Apply row
  // writes is the one write it hands the record's file writer, held here.
  std::vector<std::function<void()>> palette_writes;
  app.user_file_writer.set_spawn(
      [&](std::function<void()> job) { palette_writes.push_back(std::move(job)); });
  const Case cases[] = {
      {"the colour-table editor's save",
       [](App& a, ActionHost& h) {
         // The built-in tables, as the map holds them before any setting names a file.
         a.color_tables = load_configured_color_tables({});
         run_palette_action(a, palette_action::OpenWindow{WindowKind::Palettes}, h);
       },
       kPaletteEditorTitle, "\U0001F4BE Save & apply", "palette editor outcome",
       [&](const App&) { return palette_writes.size(); }},
      {"the wind profile's close",
       [](App& a, ActionHost&) { overlay_on(a.overlays, OverlayKind::Hodo) = true; }, kDrawerHeaderId,
       "Close", "radar tool outcomes",
       [](const App& a) { return std::size_t(overlay_on(a.overlays, OverlayKind::Hodo)); }},
      {"the watch zone card's save",
       [](App& a, ActionHost&) {
         a.ui->place_windows->pending_zone = PendingZone{{{-97, 35}, {-96, 35}, {-96, 36}}, "Barn"};
       },
       kZoneNameTitle, "Save", "zone name card outcome",
       [](const App& a) { return a.settings.alert_polygons.size(); }},
      {"the placefile manager's add",
       [](App& a, ActionHost&) {
         a.ui->placefile_manager->open = true;
         a.ui->placefile_manager->buffers.new_url = "https://placefiles.example/storms.txt";
       },
       kPlacefileManagerTitle, "Add##placefile", "placefile manager outcome",
       [](const App& a) { return a.settings.placefiles.size(); }},
      {"the video window's close",
       [](App& a, ActionHost& h) { open_camera_link(a, h, "Tower", "http://127.0.0.1:9/tower.mjpg"); },
       kDrawerHeaderId, "Close", "video window outcome",
       [](const App& a) { return std::size_t(a.video_window.has_value()); }},
      // Last: the pane it points at a radar asks for that radar's data.
      {"the site dialog's Home", [](App& a, ActionHost&) { a.ui->site_dialog = SiteDialogState{}; },
       kSiteDialogTitle, "Home", "site dialog outcome",
       [](const App& a) { return std::size_t(a.panes[0].site.has_value()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.open(app, host);
    for (int i = 0; i < 4; ++i) frame();
    ASSERT_TRUE(ui.find(c.window, c.button));
    const std::size_t before = c.read(app);
    std::vector<PhaseWalkSeen<std::size_t>> frames;
    ASSERT_TRUE(ui.click(c.button, walk(c.apply_row, [&] { return c.read(app); }, frames)));
    EXPECT_NE(c.read(app), before) << "the click wrote nothing";
    expect_written_once_from_the_row(frames);
    // The next case finds every window shut.
    app.ui->palette_editor->open = false;
    overlay_on(app.overlays, OverlayKind::Hodo) = false;
    app.ui->place_windows->pending_zone.reset();
    app.ui->placefile_manager->open = false;
    app.settings.placefiles.clear();
    app.video_window.reset();
    app.ui->site_dialog.reset();
    for (int i = 0; i < 2; ++i) frame();
  }
  // The palette's write, run now, reaches the settings at the next frame's take.
  ASSERT_EQ(palette_writes.size(), 1u);
  EXPECT_TRUE(app.settings.palettes.empty());
  palette_writes[0]();
  frame();
  EXPECT_EQ(app.settings.palettes.size(), 1u);
  app.user_file_writer.set_spawn({});
}

}  // namespace
}  // namespace gustline
