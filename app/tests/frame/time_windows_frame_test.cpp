// The time windows as units of the frame: a click in the Event Library, the
// Chase Replay or on the GOES bar is seen by that unit's Apply row alone. The frames are walked row by row, and what the click changes is
// read at the frame's start, just before that row and at the frame's end.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include <fmt/core.h>

#include "app/frame/frame.hpp"
#include "app/frame/phases.hpp"
#include "app/ui/chase_replay/chase_replay_body.hpp"
#include "app/ui/event_library/event_library_body.hpp"
#include "app/ui/event_library/event_library_state.hpp"
#include "app/ui/time_controls/time_controls_body.hpp"
#include "app/tests/frame/phase_walk.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/ui_state.hpp"
#include "test-support/client_options.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

TEST(TimeWindowsFrame, EachClickLeavesTheRecordUntilItsUnitsApplyRow) {
  const test_support::LoopbackOnly loopback;
  const test_support::TempHome home;
  test_support::UiHarness ui(1280, 1100);  // tall enough for the bookmarks below the famous events
  struct Case {
    const char* what;
    const char* window;
    const char* button;
    const char* row;  // the unit's Apply row
    std::function<void(App&)> set_up;
    std::function<std::string(const App&)> read;
  };
  const Case cases[] = {
      {"a bookmark's delete in the Event Library", kEventLibraryTitle, "delete Storm day", "event library outcome",
       [](App& app) {
         app.settings.bookmarks = {Bookmark{"Storm day", "KTLX", 0.25, 0.4, 9, 1'368'000'000, 60},
                                   Bookmark{"Other", "KLOT", 0.3, 0.35, 8, std::nullopt, 0}};
         app.ui->event_library->open = true;
       },
       [](const App& app) {
         std::string names;
         for (const Bookmark& b : app.settings.bookmarks) names += b.name + ";";
         return names;
       }},
      {"a speed in the Chase Replay", kChaseReplayTitle, "10×", "chase replay outcome",
       [](App& app) {
         app.ui->chase_replay->track.points = {{-97.5, 35.2, 1'700'000'000}, {-97.4, 35.3, 1'700'000'060}};
         app.ui->chase_replay->label = "drive.gpx";
         app.ui->chase_replay->open = true;
       },
       [](const App& app) { return fmt::format("{}", app.ui->chase_replay->speed); }},
      {"a step back on the GOES bar", kGoesBarWindow, "goes previous", "time controls outcome",
       [](App& app) {
         const base::UtcTime t0{base::SysTime{std::chrono::sys_days{std::chrono::year{2024} / 5 / 21}}};
         app.panes[0].basemap = BasemapKind::goes_east;
         app.satellite.times = {t0, t0 + 10min, t0 + 20min};
         // As if the live window's times had been asked for and answered.
         app.satellite.kind = static_cast<std::uint8_t>(BasemapKind::goes_east);
       },
       [](const App& app) { return fmt::format("{}", app.satellite.pick ? int(*app.satellite.pick) : -1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No site: nothing is fetched for the panes.
    TestRecord app(siteless_frame_record());
    const Instant t0 = Instant{} + 100h;
    const auto frame = [&] { ui.frame([&] { update_frame(app, focused_frame_at(t0)); }); };
    c.set_up(app);
    for (int i = 0; i < 4; ++i) frame();
    const auto button = ui.find(c.window, c.button);
    ASSERT_TRUE(button);
    const std::string before = c.read(app);
    test_support::PhaseWalk walk(app, c.row, [&] { return c.read(app); });
    ASSERT_TRUE(ui.click(*button, [&] { walk.frame(focused_frame_at(t0)); }));
    EXPECT_NE(c.read(app), before) << "the click wrote nothing";
    walk.expect_only_the_row_wrote();
  }
}

}  // namespace
}  // namespace gustline
