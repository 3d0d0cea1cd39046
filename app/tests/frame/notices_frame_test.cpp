// The notices and guides as the frame runs them on a test record, in the
// headless harness: the error chip's click, the cheat sheet opened and
// closed by its keys, Help in the drawer, the strip's and the caption
// stamp's rows, and the first-run guide's "Use my location" against a real
// gpsd fed by gpsfake.

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <utility>

#include "app/actions/palette_actions.hpp"
#include "app/frame/action_host.hpp"
#include "app/frame/captures.hpp"
#include "app/frame/frame.hpp"
#include "app/frame/palette_run.hpp"
#include "app/frame/phases.hpp"
#include "app/platform/folders.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tasks/release_check.hpp"
#include "app/tests/frame/phase_walk.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/basemap_popup/basemap_popup_state.hpp"
#include "app/ui/cheat_sheet/cheat_sheet_state.hpp"
#include "app/ui/widgets/drawer.hpp"
#include "app/ui/drawer_strip/drawer_strip_body.hpp"
#include "app/ui/first_run/first_run_body.hpp"
#include "app/ui/help/help_body.hpp"
#include "app/ui/motion_flags.hpp"
#include "app/ui/settings_window/settings_window.hpp"
#include "app/ui/ui_state.hpp"
#include "base/fs.hpp"
#include "test-support/client_options.hpp"
#include "test-support/gps_fake.hpp"
#include "test-support/http_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/silent_gpsd.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

constexpr int kNoticesSlotF1 = 290;

class NoticesFrame : public ::testing::Test {
 protected:
  test_support::LoopbackOnly loopback;
  test_support::TempHome home;
  test_support::UiHarness ui;
  // No site: the pane's data step starts no fetch, so its error is the test's.
  TestRecord app{siteless_frame_record()};
  Instant t0 = Instant{} + 100h;

  void frame() { ui.frame([&] { update_frame(app, at()); }); }
  std::function<void()> draw() {
    return [this] { update_frame(app, at()); };
  }
  FrameInput at() const { return focused_frame_at(t0, ui.frame_keys()); }
};

TEST_F(NoticesFrame, ErrorChipCopiesItsTextOnceAndSaysSo) {
  active_pane(app).error = "Archive volume failed: HTTP 503";
  frame();
  frame();
  frame();
  const auto chip = ui.find("Archive volume failed: HTTP 503");
  ASSERT_TRUE(chip);
  ASSERT_TRUE(ui.click(*chip, draw()));
  EXPECT_STREQ(ImGui::GetClipboardText(), "Archive volume failed: HTTP 503");
  const auto copied = std::find_if(app.toasts.begin(), app.toasts.end(),
                                   [](const StatusToast& t) { return t.text == "Error copied"; });
  ASSERT_NE(copied, app.toasts.end());
  EXPECT_EQ(copied->kind, ToastKind::Success);
  // The pane still holds the error: the chip does not come back for it.
  frame();
  frame();
  EXPECT_FALSE(ui.find("##error_chip", "Archive volume failed: HTTP 503"));
}

// A download's failure as the library words it: the pane's line and its
// chip say which volume and what came back, the chip stands above the line
// it repeats, and a click still copies the whole message for a report.
TEST_F(NoticesFrame, APanesErrorReadsInAForecastersWordsAboveItsLine) {
  const std::string raw =
      "downloading KLOT20240317_001342_V06: error getting AWS S3 object: HTTP status server error (500 Internal "
      "Server Error) for url (http://127.0.0.1:40411/unidata-nexrad-level2/2024/03/17/KLOT/KLOT20240317_001342_V06)";
  const std::string words = "downloading KLOT20240317_001342_V06: the service answered 500";
  active_pane(app).error = raw;
  frame();
  frame();
  frame();
  const auto chip = ui.find("##error_chip", words);
  ASSERT_TRUE(chip);
  std::optional<UiItem> line;
  for (const UiItem& item : ui.recorder().items())
    if (item.label == words && item.window != chip->window) line = item;
  ASSERT_TRUE(line) << "the pane's line reads the words too";
  EXPECT_FALSE(ui.find(raw)) << "the library's text is drawn nowhere";
  EXPECT_LE(chip->max_y, line->min_y) << "the chip stands above the line it repeats";
  ASSERT_TRUE(ui.click(*chip, draw()));
  EXPECT_EQ(std::string(ImGui::GetClipboardText()), raw);
}

// "Read" of a discussion, and every other link, with nothing to take the
// address: the opener's failure is a toast naming what did not open (a page
// by its path, so it can be opened by hand), not only a log line.
TEST_F(NoticesFrame, AnAddressNothingOpensIsSaidInAToast) {
  test_support::TempDir bin;
  const std::string saved_path = std::getenv("PATH");
  struct RestorePath {
    std::string path;
    ~RestorePath() { setenv("PATH", path.c_str(), 1); }
  } restore{saved_path};
  setenv("PATH", bin.path().c_str(), 1);
  const auto toast_with = [&](std::string_view part) -> const StatusToast* {
    for (const auto& t : app.toasts)
      if (t.text.find(part) != std::string::npos) return &t;
    return nullptr;
  };
  FrameActionHost host(app);
  struct Case {
    const char* name;
    const char* opener;  // the xdg-open script's body; none: no opener installed
    std::string address;
    std::string shown;
  };
  const Case cases[] = {
      // xdg-open's answer when it finds no browser to hand the address to.
      {"no browser", "exit 3", "file:///home/a%20b/50%25/AFD-OUN.html",
       "Couldn't open /home/a b/50%/AFD-OUN.html \u2014 the opener failed, exit code: 3"},
      {"no opener", nullptr, "https://www.weather.gov/oun",
       "Couldn't open https://www.weather.gov/oun \u2014 no desktop opener (xdg-open) is installed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(bin.path() / "xdg-open");
    if (c.opener) {
      std::ofstream(bin.path() / "xdg-open") << "#!/bin/sh\n" << c.opener << "\n";
      std::filesystem::permissions(bin.path() / "xdg-open", std::filesystem::perms::owner_all);
    }
    app.toasts.clear();
    host.open_address(c.address);
    ASSERT_TRUE(test_support::wait_until(
        [&] {
          frame();
          return toast_with("Couldn't open") != nullptr;
        },
        60s));
    EXPECT_EQ(toast_with("Couldn't open")->text, c.shown);
    EXPECT_EQ(toast_with("Couldn't open")->kind, ToastKind::Error);
  }
}

TEST_F(NoticesFrame, QuestionMarkOpensTheSheetWithoutClosingItAndClosesItAgain) {
  const auto question = [&] {
    ImGui::SetCurrentContext(ui.context());
    ImGui::GetIO().KeyShift = true;
    ui.type_characters("?");
    frame();
    ImGui::GetIO().KeyShift = false;
    frame();
  };
  question();
  // The '?' that opened it was the binding's: the sheet shows.
  ASSERT_TRUE(app.ui->cheat_sheet->open);
  EXPECT_TRUE(ui.find("##cheat_sheet", "Keyboard shortcuts"));
  EXPECT_TRUE(ui.find("##cheat_sheet", "Tilt up"));
  question();
  EXPECT_FALSE(app.ui->cheat_sheet->open);
  frame();
  EXPECT_FALSE(ui.find("##cheat_sheet", "Keyboard shortcuts"));
  // Escape closes it, and so does a click anywhere.
  question();
  ASSERT_TRUE(app.ui->cheat_sheet->open);
  ui.press_key(ImGuiKey_Escape, draw());
  EXPECT_FALSE(app.ui->cheat_sheet->open);
  question();
  ASSERT_TRUE(app.ui->cheat_sheet->open);
  ASSERT_TRUE(ui.click("Tilt up", draw()));
  EXPECT_FALSE(app.ui->cheat_sheet->open);
}

TEST_F(NoticesFrame, F1OpensHelpInTheDrawerAndItsTourButtonStartsTheTour) {
  ui.key(kNoticesSlotF1, true);
  frame();
  ui.key(kNoticesSlotF1, false);
  frame();
  ASSERT_TRUE(app.ui->help->open);
  EXPECT_EQ(app.ui->drawer.stack, std::vector<std::string>{kHelpTitle});
  ASSERT_TRUE(ui.find(kDrawerHeaderId, "Close"));
  const auto body = ui.find(kHelpTitle, kHelpTitle);
  ASSERT_TRUE(body);
  EXPECT_FLOAT_EQ(body->min_x, 10);
  ASSERT_TRUE(ui.click("\xee\x8f\x92 Take the 60-second tour", draw()));
  EXPECT_TRUE(app.ui->tour->open);
  EXPECT_TRUE(app.ui->help->open);  // the page stays open
  frame();  // the card knows its size from its second frame on
  EXPECT_TRUE(ui.find("##tour_card", "Time travel"));
  ASSERT_TRUE(ui.click("Skip tour", draw()));
  EXPECT_FALSE(app.ui->tour->open);
  ASSERT_TRUE(ui.click("Close", draw()));
  EXPECT_FALSE(app.ui->help->open);
  frame();
  EXPECT_FALSE(ui.find(kDrawerHeaderId, "Close"));
}

// With motion on, Help slides in from the left; after thirty frames slower
// than 30 per second the governor trips and the same page stands at its
// place at once, while the setting still says motion is on.
TEST_F(NoticesFrame, TheDrawerStopsSlidingOnceTheFramesRunSlow) {
  app.settings.reduce_motion = false;
  app.saved_settings = app.settings;
  const auto help_left_edge = [&] {
    app.ui->help->open = true;
    frame();
    const auto body = ui.find(kHelpTitle, kHelpTitle);
    app.ui->help->open = false;
    frame();
    frame();
    return body ? std::optional<float>(body->min_x) : std::nullopt;
  };
  const auto sliding = help_left_edge();
  ASSERT_TRUE(sliding);
  EXPECT_LT(*sliding, 10) << "the page starts its slide off to the left";

  ImGui::SetCurrentContext(ui.context());
  ImGui::GetIO().DeltaTime = 0.05f;
  for (int i = 0; i < 30; ++i) frame();
  ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
  ASSERT_TRUE(motion_governor());
  EXPECT_TRUE(motion_governor()->motion_reduced);
  const auto still = help_left_edge();
  ASSERT_TRUE(still);
  EXPECT_FLOAT_EQ(*still, 10);
}

TEST_F(NoticesFrame, SettingsOpensInTheDrawerAndItsRequestsReachTheFrame) {
  FrameActionHost host(app);
  run_palette_action(app, palette_action::OpenWindow{WindowKind::Settings}, host);
  frame();
  frame();
  ASSERT_TRUE(app.ui->settings_window->open);
  EXPECT_EQ(app.ui->drawer.stack, std::vector<std::string>{kSettingsTitle});
  EXPECT_TRUE(ui.find(kSettingsTitle, "Hotkeys"));
  ASSERT_TRUE(ui.click("Take the tour\u2026", draw()));
  EXPECT_TRUE(app.ui->tour->open);
  EXPECT_FALSE(app.ui->settings_window->tour_requested);
  ASSERT_TRUE(ui.click("Set up again\u2026", draw()));
  EXPECT_TRUE(app.ui->first_run->open);
  EXPECT_TRUE(app.ui->tour->open);
  EXPECT_FALSE(ui.find("##tour_card", "Time travel"));  // hidden while the guide shows
  // The guide's search takes the keyboard on its second frame; a press in
  // that frame would go to the field.
  frame();
  frame();
  ASSERT_TRUE(ui.click("Close", draw()));
  EXPECT_FALSE(app.ui->settings_window->open);
}

// The window draws from the record and answers its edit; the record
// changes only at the apply row after every window drew, so no window drawn
// later in the same frame sees another's half-done change.
TEST_F(NoticesFrame, TheSettingsDrawLeavesTheRecordAndItsApplyRowWritesIt) {
  FrameActionHost host(app);
  run_palette_action(app, palette_action::OpenWindow{WindowKind::Settings}, host);
  app.ui->settings_window->page = SettingsPage::Units;
  // The drawer takes the page in, then the grid's columns know their widths.
  for (int i = 0; i < 4; ++i) frame();
  ASSERT_TRUE(ui.find(kSettingsTitle, "m/s"));
  ASSERT_EQ(app.settings.velocity_unit, VelocityUnit::Knots);
  // Each frame's table walked by hand: the unit at the frame's start, just
  // before the window's apply row, and at the frame's end.
  test_support::PhaseWalk walk(app, "settings window outcome",
                               [&] { return std::to_string(static_cast<int>(app.settings.velocity_unit)); });
  ASSERT_TRUE(ui.click("m/s", [&] { walk.frame(at()); }));
  EXPECT_EQ(app.settings.velocity_unit, VelocityUnit::MetersPerSecond);
  walk.expect_only_the_row_wrote();
}

// The guides and notices follow the same contract: each draw answers what
// was clicked and the record changes only at that unit's apply row.
TEST_F(NoticesFrame, EachGuideDrawLeavesTheRecordAndItsApplyRowWritesIt) {
  FrameActionHost host(app);
  const auto has_toast = [](const App& a, std::string_view text) {
    return std::ranges::any_of(a.toasts, [&](const StatusToast& t) { return t.text == text; });
  };
  const auto first_rows = first_run_site_rows("");
  ASSERT_GE(first_rows.size(), 2u);
  const std::string second_site(first_rows[1]->id);
  struct Case {
    const char* name;
    std::string_view apply_row;
    std::function<void()> arrange;
    std::string click;
    // What the unit's apply writes, read off the record.
    std::function<std::string(const App&)> written;
  };
  const Case cases[] = {
      {"help's tour button", "help outcome", [&] { app.ui->help->open = true; },
       "\xee\x8f\x92 Take the 60-second tour", [](const App& a) { return std::to_string(a.ui->tour->open); }},
      {"a toast clicked", "notices outcome",
       [&] {
         app.ui->help->open = app.ui->tour->open = false;
         push_toast(app.toasts, "Volume saved", ToastKind::Success, t0);
       },
       "Volume saved",
       [&](const App& a) { return std::to_string(has_toast(a, "Volume saved")); }},
      {"the error chip clicked", "chips outcome",
       [&] { active_pane(app).error = "Archive volume failed: HTTP 503"; }, "Archive volume failed: HTTP 503",
       [&](const App& a) { return std::to_string(has_toast(a, "Error copied")); }},
      {"a radar picked in the first-run guide", "first run outcome",
       [&] {
         app.settings.default_site = "KTLX";
         restart_first_run(app.ui->first_run);
       },
       first_run_row_text(*first_rows[1]), [](const App& a) { return a.settings.default_site; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    // The drawer and the self-sizing areas take their places first.
    for (int i = 0; i < 4; ++i) frame();
    ASSERT_TRUE(ui.find(c.click));
    struct Seen {
      std::string start, before_apply, end;
    };
    std::vector<Seen> frames;
    const auto walk = [&] {
      const FrameInput in = at();
      FrameOutcome out;
      FrameContext context{.app = app, .in = in, .out = out, .host = host};
      Seen seen{c.written(app), {}, {}};
      bool reached = false;
      for (const FramePhase& phase : frame_phases()) {
        if (phase.name == c.apply_row) {
          seen.before_apply = c.written(app);
          reached = true;
        }
        phase.run(context);
      }
      ASSERT_TRUE(reached) << "no row named " << c.apply_row;
      seen.end = c.written(app);
      frames.push_back(seen);
    };
    const std::string before = c.written(app);
    ASSERT_TRUE(ui.click(c.click, walk));
    EXPECT_NE(c.written(app), before) << "the click changed nothing";
    std::size_t changed_by_the_apply_row = 0;
    for (const Seen& f : frames) {
      EXPECT_EQ(f.before_apply, f.start) << "a step before the apply row wrote the record";
      if (f.end != f.before_apply) ++changed_by_the_apply_row;
    }
    EXPECT_EQ(changed_by_the_apply_row, 1u);
  }
  EXPECT_EQ(app.settings.default_site, second_site);
}

// The strip's clicks and the caption stamp's countdown change the record
// only at their units' Apply rows; the strip's share is handed on there too.
TEST_F(NoticesFrame, TheStripsDrawLeavesTheRecordAndItsApplyRowWritesIt) {
  struct Case {
    const char* button;
    std::function<std::string(const App&)> written;
  };
  const Case cases[] = {
      {"Active alerts in view",
       [](const App& a) {
         return std::to_string(a.ui->panel->open) + std::to_string(overlay_on(a.overlays, OverlayKind::AlertPanel));
       }},
      {"Background map", [](const App& a) { return std::to_string(a.ui->basemap_popup->open); }},
      {"Mute all alert sounds", [](const App& a) { return std::to_string(a.settings.mute_alerts); }},
      // The catalogue's "copy view link" says so in a notice.
      {"Share this view", [](const App& a) { return a.toasts.empty() ? std::string() : a.toasts.back().text; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_TRUE(ui.find(kDrawerStripId, c.button));
    const std::string before = c.written(app);
    test_support::PhaseWalk walk(app, "drawer strip outcome", [&] { return c.written(app); });
    ASSERT_TRUE(ui.click(c.button, [&] { walk.frame(at()); }));
    EXPECT_NE(c.written(app), before) << "the click changed nothing";
    walk.expect_only_the_row_wrote();
  }
}

TEST_F(NoticesFrame, TheCaptionStampsDrawLeavesTheCountdownAndItsApplyRowStepsIt) {
  app.settings.share_card = true;
  request_screenshot(app, {CaptureKind::CopyToClipboard, {}, {}});
  const auto wait = [&] {
    return std::to_string(app.captures.caption_countdown) + "/" +
           std::to_string(app.captures.pending_caption_capture.has_value());
  };
  // Each of the two frames of the card steps the wait once, at the row.
  for (const char* left : {"1/1", "0/0"}) {
    SCOPED_TRACE(left);
    test_support::PhaseWalk walk(app, "caption stamp outcome", wait);
    ui.frame([&] { walk.frame(at()); });
    EXPECT_TRUE(ui.find("##caption_card", "Gustline \u00b7 data: NOAA/NWS"));
    EXPECT_EQ(wait(), left);
    walk.expect_only_the_row_wrote();
  }
  // The second frame's capture was asked of the shell; the card then goes.
  EXPECT_TRUE(app.captures.pending_capture);
  frame();
  EXPECT_FALSE(ui.find("##caption_card", "Gustline \u00b7 data: NOAA/NWS"));
}

TEST_F(NoticesFrame, APalettePickedOnItsPageRecoloursTheMomentAndAFailedOneShowsWhy) {
  const auto folder = colortables_dir();
  ASSERT_TRUE(folder);
  ASSERT_TRUE(base::write_file_atomic(*folder / "storm.pal", "Product: BR\nColor: 10 0 250 0\nColor: 60 250 0 250\n"));
  ASSERT_TRUE(base::write_file_atomic(*folder / "broken.pal", "no colours here\n"));
  FrameActionHost host(app);
  run_palette_action(app, palette_action::OpenWindow{WindowKind::Settings}, host);
  app.ui->settings_window->page = SettingsPage::Palettes;
  // The folder is listed on the runtime: frames until the list arrives.
  const auto listed = [&](std::size_t n) {
    return test_support::wait_until(
        [&] {
          frame();
          return app.ui->settings_window->palette_files.size() == n;
        },
        std::chrono::seconds(60), std::chrono::milliseconds(1));
  };
  ASSERT_TRUE(listed(2));
  // The list may come before the page's rows were laid out once with it.
  frame();
  frame();
  ASSERT_TRUE(app.ui->settings_window->palettes_scanned);
  EXPECT_EQ(app.ui->settings_window->palette_files, (std::vector<std::string>{"broken.pal", "storm.pal"}));
  ASSERT_TRUE(ui.pick("##pal_comboREF", "storm.pal", draw()));
  EXPECT_EQ(app.settings.palettes.at("REF"), (*folder / "storm.pal").string());
  ASSERT_TRUE(ui.pick("##pal_comboVEL", "broken.pal", draw()));
  // The frame's settings check (once a second) loads the tables again.
  t0 += 2s;
  frame();
  const auto& ref = app.color_tables->tables[0].stops;
  ASSERT_EQ(ref.size(), 2u);
  EXPECT_EQ(ref.front().color, (Rgba{0, 250, 0, 255}));
  EXPECT_FALSE(app.color_tables->errors[0]);
  ASSERT_TRUE(app.color_tables->errors[1]);
  frame();
  EXPECT_TRUE(ui.find(kSettingsTitle, "\u26a0 " + *app.color_tables->errors[1]));
  // A file copied in while the window is open waits for a rescan.
  ASSERT_TRUE(base::write_file_atomic(*folder / "late.pal", "Product: BR\nColor: 10 1 2 3\n"));
  frame();
  EXPECT_EQ(app.ui->settings_window->palette_files.size(), 2u);
  ASSERT_TRUE(ui.click("\u27f3 Rescan folder", draw()));
  EXPECT_TRUE(listed(3));
}

TEST_F(NoticesFrame, CatalogueCommandsOpenAboutRerunTheSetupAndStartTheTour) {
  FrameActionHost host(app);
  run_palette_action(app, palette_action::OpenWindow{WindowKind::About}, host);
  frame();
  frame();
  EXPECT_TRUE(app.ui->about->open);
  EXPECT_TRUE(ui.find("About Gustline", "Version 0.12.0-beta.1"));
  // Opening About also starts the release check (here against nothing: it fails quietly).
  EXPECT_FALSE(std::holds_alternative<release_status::NotStarted>(app.release_check));
  app.ui->tour->step = 2;
  run_palette_action(app, palette_action::OpenWindow{WindowKind::Tour}, host);
  EXPECT_TRUE(app.ui->tour->open);
  EXPECT_EQ(app.ui->tour->step, 0u);  // a start restarts at the first stop
  app.ui->first_run->query = "birm";
  run_palette_action(app, palette_action::OpenWindow{WindowKind::Setup}, host);
  EXPECT_TRUE(app.ui->first_run->open);
  EXPECT_TRUE(app.ui->first_run->query.empty());
  frame();
  frame();
  EXPECT_TRUE(ui.find(kWelcomeTitle, "Show me the radar"));
  ASSERT_TRUE(ui.click("Show me the radar", draw()));
  EXPECT_FALSE(app.ui->first_run->open);
  EXPECT_EQ(active_pane(app).site, std::optional<std::string>(app.settings.default_site));
  for (const auto& t : app.toasts) EXPECT_NE(t.text.rfind("Nearest radar", 0), 0u) << "a toast without GPS";
}

// A gpsd log of `seconds` one-second cycles at (lat, west longitude), with a fix or without.
std::filesystem::path write_gps_log(const std::filesystem::path& dir, double lat, double west, bool fix,
                                    int seconds = 40) {
  const auto path = dir / (fix ? "fix.nmea" : "nofix.nmea");
  test_support::write_nmea_log(path, std::vector<test_support::NmeaFix>(seconds, {lat, -west, fix}));
  return path;
}

// Clicks "Use my location" until gpsd (starting up) takes the connection.
bool locate_when_gpsd_is_up(test_support::UiHarness& ui, App& app, const std::function<void()>& draw) {
  return test_support::wait_until(
      [&] {
        if (!ui.click("Use my location", draw)) return app.ui->first_run->fix.has_value();
        return app.ui->first_run->fix.has_value();
      },
      60s, 100ms);
}

TEST_F(NoticesFrame, UseMyLocationPicksTheNearestRadarAndFinishesTheGuide) {
  app.settings.setup_done = false;
  app.settings.default_site = "KTLX";
  restart_first_run(app.ui->first_run);
  const test_support::SharedBindPort held;
  const auto port = held.port();
  app.ui->first_run->gpsd_port = port;
  // No gpsd yet: the note, and no receiver left behind, twice over.
  frame();  // the welcome window knows its size from its second frame on
  for (int i = 0; i < 2; ++i) {
    frame();
    ASSERT_TRUE(ui.click("Use my location", draw()));
    EXPECT_FALSE(app.ui->first_run->fix);
    EXPECT_TRUE(app.ui->first_run->no_gpsd);
  }
  test_support::TempDir dir;
  // Romeoville, Illinois: next to the Chicago radar.
  const auto fake = test_support::start_reporting_gpsfake(write_gps_log(dir.path(), 41.62, 88.10, true), port);
  ASSERT_TRUE(fake) << "gpsfake is not installed, or its daemon never reported";
  ASSERT_TRUE(locate_when_gpsd_is_up(ui, app, draw()));
  EXPECT_FALSE(app.ui->first_run->no_gpsd);
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        frame();
        return !app.ui->first_run->open;
      },
      60s, 50ms));
  EXPECT_EQ(app.settings.default_site, "KLOT");
  EXPECT_EQ(active_pane(app).site, std::optional<std::string>("KLOT"));
  EXPECT_FALSE(app.ui->first_run->fix);
  const auto toast = std::find_if(app.toasts.begin(), app.toasts.end(), [](const StatusToast& t) {
    return t.text == "Nearest radar: KLOT \u2014 change it any time in the panel";
  });
  ASSERT_NE(toast, app.toasts.end());
  EXPECT_EQ(toast->kind, ToastKind::Info);
  // setup_done is handed to the settings writer at once.
  app.settings_saves.wait_idle();
  const Settings saved = load_settings();
  EXPECT_TRUE(saved.setup_done);
  EXPECT_EQ(saved.default_site, "KLOT");
  frame();
  EXPECT_FALSE(ui.find(kWelcomeTitle, "Use my location"));
}

TEST_F(NoticesFrame, AReceiverDroppedBeforeAnyFixLetsItsReaderGo) {
  restart_first_run(app.ui->first_run);
  // gpsd answers but never reports: the reader waits in its read.
  auto gpsd = std::make_unique<test_support::SilentGpsd>();
  app.ui->first_run->gpsd_port = gpsd->port();
  frame();
  frame();
  ASSERT_TRUE(ui.click("Use my location", draw()));
  ASSERT_TRUE(app.ui->first_run->fix);
  EXPECT_TRUE(ui.find(kWelcomeTitle, "Finding the nearest radar\u2026"));
  // Setting up again drops the receiver: its socket is shut, so the drop
  // returns instead of waiting for a fix that never comes, and the daemon
  // sees the connection go.
  auto dropped = std::async(std::launch::async, [&] { restart_first_run(app.ui->first_run); });
  const bool returned =
      test_support::wait_until([&] { return dropped.wait_for(0s) == std::future_status::ready; }, 60s);
  EXPECT_TRUE(returned) << "the reader still holds its socket";
  if (returned) {
    EXPECT_FALSE(app.ui->first_run->fix);
    EXPECT_TRUE(test_support::wait_until([&] { return gpsd->closed_by_peer() == 1; }, 60s));
  }
  gpsd.reset();  // a reader still blocked ends when the daemon goes
  dropped.wait();
}

}  // namespace
}  // namespace gustline
