// Texts that must fit their boxes, drawn in the harness at the widths the
// windows have on screen with the program's fonts: every recorded item stays
// inside the edge its window clips at (the Event Library's rows and blurbs,
// the sounding's header row, the verification error, the Storage rows'
// buttons, the side panel's App section with its relay note, the hover
// readout), and a status line too long for its pane is
// cut with an ellipsis short of the right edge's controls.

#include <gtest/gtest.h>

#include <date/tz.h>
#include <imgui.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/ui/map_pane/pane_tooltip.hpp"
#include "app/pane/pane_layout.hpp"
#include "app/tiles/cache_trim.hpp"
#include "app/ui/panel/app_menu.hpp"
#include "app/tests/ui/settings_drawn.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/event_library/event_library_body.hpp"
#include "app/ui/point_windows/sounding_window.hpp"
#include "app/ui/settings_window/settings_window.hpp"
#include "app/ui/ui_context.hpp"
#include "app/ui/ui_text.hpp"
#include "app/ui/verification/verification_body.hpp"
#include "app/ui/verification/verification_view.hpp"

namespace gustline {
namespace {

dezova::ModelSounding text_fit_sounding() {
  dezova::ModelSounding s;
  s.lat = 41.6, s.lon = -88.08;
  s.run_time = std::chrono::sys_days{std::chrono::year{2024} / 5 / 20} + std::chrono::hours(18);
  s.forecast_hour = 3;
  s.levels = {{1000, 30, 22, 2, 8},     {925, 24, 19, 6, 14},   {850, 19, 15, 10, 16}, {700, 9, 2, 14, 15},
              {500, -10, -22, 20, 12},  {400, -20, -35, 25, 10}, {300, -34, -48, 30, 8}, {250, -44, -57, 32, 6},
              {200, -54, -65, 35, 4},   {150, -60, -72, 38, 2}};
  return s;
}

struct TextFitCase {
  const char* what;
  const char* window;
  float width;
  std::function<void()> body;
  // An item the body must have drawn (so the case measures something).
  const char* must_draw;
};

TEST(TextFit, EveryTextStaysInsideItsWindow) {
  const std::vector<Bookmark> bookmarks{
      {"Tornado outbreak over the northern suburbs, second round", "KLOT", 0.25, 0.37, 8, 1700000000, 60},
      {"Hail core", "KLOT", 0.25, 0.37, 8, std::nullopt, 0}};
  const dezova::ModelSounding sounding = text_fit_sounding();
  PointSoundingView sounding_view;
  sounding_view.sounding = &sounding;
  sounding_view.sounding_forecast_hour = 3;
  sounding_view.display_zone = date::locate_zone("America/Chicago");
  VerificationViewModel verification;
  verification.error =
      "The storm report service answered 503 Service Unavailable; the day's warnings were not scored, try again "
      "in a few minutes";
  VerificationState form;
  form.office = "LOT";
  form.day = "2024-05-20";
  SettingsWindowState settings_state;
  settings_state.page = SettingsPage::Storage;
  settings_state.cache_results = std::vector<CacheUsageRow>{
      {kDefaultVectorTileCacheCap, "/c/tiles", "Map tiles", 734003200},
      {kDefaultVolumeCacheCap, "/c/volumes", "Radar volumes", 1610612736},
      {std::uint64_t{64} << 20, "/c/raob", "Soundings (RAOB)", 1536},
      {std::nullopt, "/c", "Other cached files", 1023}};
  Settings settings = default_settings();
  const std::string readout =
      "235° at 118 nm · beam 17400 ft\n▸ REF 52.5 dBZ\n  VEL -23.5 kt\n  SW  4.5 kt\n  ZDR 1.2 dB\n"
      "  CC  0.981";
  const PaneRect pane{0, 0, 1280, 800};
  // The App section of the side panel (300 points wide at scale 1) with no
  // relay yet, a GPS reader waiting and peers heard.
  AppMenuView menu;
  menu.gps_connected = true;
  menu.gps_line = "gpsd on 127.0.0.1:2947 · waiting for a fix (no satellites in view yet)";
  menu.share_position = true;
  menu.peers_line = "3 peers heard on the local network · nearest 12 mi north-northeast";

  const TextFitCase cases[] = {
      {"Event Library", "Event Library", 380, [&] { (void)event_library_body(bookmarks); }, "delete Hail core"},
      {"sounding header", kPointSoundingTitle, kPointSoundingWidth,
       [&] { (void)draw_point_sounding_body(sounding_view); }, "f03"},
      {"verification error", "Warning Verification", 560,
       [&] { (void)draw_verification_body(verification, form, nullptr); }, verification.error->c_str()},
      {"Storage rows", "Settings", kSettingsWidth, [&] { (void)draw_settings_and_apply(settings_state, settings); },
       "Clear Soundings (RAOB)"},
      {"App section of the panel", "panel", 300, [&] { (void)draw_app_menu(menu); },
       "NOAA broadcasts on VHF only; these are listener-run relays."},
  };
  for (const TextFitCase& c : cases) {
    test_support::UiHarness ui;
    const auto draw = [&] {
      ImGui::SetNextWindowPos({20, 20});
      ImGui::SetNextWindowSize({c.width, 700});
      ImGui::Begin(c.window, nullptr, ImGuiWindowFlags_NoSavedSettings);
      c.body();
      ImGui::End();
    };
    ui.frame(draw);
    ui.frame(draw);
    EXPECT_TRUE(ui.find(c.window, c.must_draw)) << c.what << ": \"" << c.must_draw << "\" not drawn";
    for (const std::string& fault : ui.items_past_side_edges(c.window)) ADD_FAILURE() << c.what << ": " << fault;
  }

  // The readout sizes its box to its text, header line included, at both scales.
  for (const float scale : {1.0f, 1.5f}) {
    test_support::UiHarness ui;
    ImGui::GetIO().FontGlobalScale = scale;
    const auto draw = [&] {
      ImGui::SetNextWindowPos({0, 0});
      ImGui::SetNextWindowSize({1280, 800});
      ImGui::Begin("map", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
      show_pane_readout(readout, pane, {1100, 700}, {});
      ImGui::End();
    };
    ui.frame(draw);
    ui.frame(draw);
    ASSERT_TRUE(ui.find("##pane_readout", readout)) << scale;
    for (const std::string& fault : ui.items_past_side_edges("##pane_readout")) ADD_FAILURE() << scale << ": " << fault;
  }
}

// The status lines under the time bar: a line that fits is kept whole, a
// longer one cut at a whole character with an ellipsis, never wider than the
// room it has, short of the controls at the pane's right edge.
TEST(TextFit, AStatusLineIsCutShortOfThePanesRightEdge) {
  test_support::UiHarness ui;
  const auto measure = [](std::string_view t) { return ui_text_width(t); };
  const std::string error =
      "KLOT volume 20220317_000842 could not be read: the archive answered 503 Service Unavailable after three "
      "tries — showing the last good scan";
  struct Case {
    float pane_width;
    bool whole;
  };
  const Case cases[] = {{2560, true}, {640, false}, {400, false}, {200, false}};
  ui.frame([&] {
    for (const Case& c : cases) {
      const PaneRect pane{0, 0, c.pane_width, 800};
      const float room = pane_status_line_right(pane) - 8;
      EXPECT_LT(pane_status_line_right(pane), pane.max_x) << "the line stops before the button column";
      const std::string line = text_cut_to_width(error, room, measure);
      EXPECT_LE(measure(line), room) << c.pane_width;
      if (c.whole) {
        EXPECT_EQ(line, error);
      } else {
        ASSERT_TRUE(line.ends_with("…")) << line;
        const std::string kept = line.substr(0, line.size() - std::string("…").size());
        EXPECT_TRUE(error.starts_with(kept)) << line;
        // The cut uses the room it has, not a fixed count of letters.
        EXPECT_GT(measure(line), room - 2 * measure("W")) << line;
      }
    }
    // Multi-byte characters are never split.
    const std::string dashes = "——————————————————————————";
    const std::string cut = text_cut_to_width(dashes, measure("———…") + 0.5f, measure);
    EXPECT_EQ(cut, "———…");
  });
}

// A text drawn at a size of its own (a window's heading) follows the
// interface's scale as the body text does: twice as tall and as wide at 2,
// and at scale 2 the Storage rows still end inside the Settings window
// made as much wider.
TEST(TextFit, HeadingsFollowTheInterfacesScale) {
  const auto heading = [](float zoom) {
    test_support::UiHarness ui;
    ui_context_state()->zoom = zoom;
    ImGui::GetIO().FontGlobalScale = zoom * ImGui::GetIO().FontGlobalScale;
    const auto draw = [] {
      ImGui::SetNextWindowPos({20, 20});
      ImGui::SetNextWindowSize({900, 700});
      ImGui::Begin("Settings", nullptr, ImGuiWindowFlags_NoSavedSettings);
      ui_sized_text("Settings", 16, IM_COL32_WHITE);
      ImGui::End();
    };
    ui.frame(draw);
    ui.frame(draw);
    return ui.find("Settings", "Settings");
  };
  const auto one = heading(1), two = heading(2);
  ASSERT_TRUE(one && two);
  EXPECT_NEAR(two->max_y - two->min_y, 2 * (one->max_y - one->min_y), 1.0f);
  EXPECT_NEAR(two->max_x - two->min_x, 2 * (one->max_x - one->min_x), 1.0f);

  test_support::UiHarness ui;
  ui_context_state()->zoom = 2;
  ImGui::GetIO().FontGlobalScale *= 2;
  ImGui::GetStyle().ScaleAllSizes(2);
  SettingsWindowState settings_state;
  settings_state.page = SettingsPage::Storage;
  settings_state.cache_results =
      std::vector<CacheUsageRow>{{kDefaultVolumeCacheCap, "/c/volumes", "Radar volumes", 1610612736}};
  Settings settings = default_settings();
  const auto draw = [&] {
    ImGui::SetNextWindowPos({20, 20});
    ImGui::SetNextWindowSize({2 * kSettingsWidth, 1400});
    ImGui::Begin("Settings", nullptr, ImGuiWindowFlags_NoSavedSettings);
    (void)draw_settings_and_apply(settings_state, settings);
    ImGui::End();
  };
  ui.frame(draw);
  ui.frame(draw);
  EXPECT_TRUE(ui.find("Settings", "Clear Radar volumes"));
  for (const std::string& fault : ui.items_past_side_edges("Settings")) ADD_FAILURE() << "at scale 2: " << fault;
}

}  // namespace
}  // namespace gustline
