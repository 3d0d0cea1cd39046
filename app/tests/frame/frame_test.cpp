// The frame driver on a record built by hand, drawn in the headless UI
// harness: background failures, wake-up and link polls, the theme, the
// release check against a loopback listing, the crash notice and the pace.

#include <atomic>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include <imgui.h>

#include "app/ui/crash_notice/crash_notice_body.hpp"
#include "app/links/goto_file.hpp"
#include "app/frame/frame.hpp"
#include "app/frame/theme.hpp"
#include "app/frame/windows.hpp"
#include "app/main/instance.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tasks/release_check.hpp"
#include "app/tasks/task_errors.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/ui_state.hpp"
#include "test-support/client_options.hpp"
#include "test-support/http_server.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

class Frame : public ::testing::Test {
 protected:
  test_support::LoopbackOnly loopback;  // the standing feeds go nowhere
  test_support::TempHome home;
  test_support::UiHarness ui;
  TestRecord app{{.panes = {"KTLX"}, .view = {0.2, 0.4, 7}, .runtime = RuntimeThreads{2, 2}, .http_client = true}};
  Instant t0 = Instant{} + 100h;

  void SetUp() override { (void)take_task_errors(); }
  FrameOutcome run(FrameInput in) {
    FrameOutcome out;
    ui.frame([&] { out = update_frame(app, in); });
    return out;
  }
  FrameInput at(Instant t, bool focused = true) {
    FrameInput in;
    in.now = t;
    in.wall = base::clock().now();
    in.focused = focused;
    in.ui_time = 2;  // past the launch sweep, before the release check
    return in;
  }
  std::filesystem::path goto_file() const { return *goto_link_path(); }
  void hand_off(std::string_view link) {
    std::filesystem::create_directories(goto_file().parent_path());
    std::ofstream(goto_file()) << link;
  }
};

// Waits (briefly) until the runtime's jobs have queued what they report.
std::vector<TaskError> wait_for_errors(std::size_t n) {
  std::vector<TaskError> got;
  test_support::wait_until(
      [&] {
        auto more = take_task_errors();
        got.insert(got.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        return got.size() >= n;
      },
      60s, 10ms);
  return got;
}

TEST_F(Frame, FailingAndThrowingTasksReachTheErrorListAndOneToastPerName) {
  test_support::LogCapture log("warn");
  spawn_task(*app.runtime, "Windy webcams", []() -> base::Status { return base::fail("HTTP 500"); });
  auto errors = wait_for_errors(1);
  spawn_task(*app.runtime, "Windy webcams", []() -> base::Status { return base::fail("HTTP 503"); });
  spawn_task(*app.runtime, "Buoy observations",
             []() -> base::Status { throw std::runtime_error("stoi: no conversion"); });
  spawn_task(*app.runtime, "Overlay", [] {});  // succeeds: reports nothing
  auto more = wait_for_errors(2);
  errors.insert(errors.end(), more.begin(), more.end());
  ASSERT_EQ(errors.size(), 3u);
  app.runtime->shutdown();
  EXPECT_TRUE(take_task_errors().empty());
  EXPECT_EQ(log.count("Windy webcams: HTTP 50"), 2u);
  // A library's own spelling reaches the log and the toast as what went wrong.
  EXPECT_EQ(log.count("Buoy observations: a value in the data could not be read"), 1u);

  for (auto& e : errors) log_task_failure(e.what, e.error);
  drain_task_errors(app, t0);
  ASSERT_EQ(app.toasts.size(), 2u);
  EXPECT_EQ(app.toasts[0].text, "Windy webcams unavailable — HTTP 500");
  EXPECT_EQ(app.toasts[0].kind, ToastKind::Error);
  EXPECT_EQ(app.toasts[1].text, "Buoy observations unavailable — a value in the data could not be read");
  // Later failures of a name already shown reach only the log.
  log_task_failure("Windy webcams", "");
  drain_task_errors(app, t0);
  EXPECT_EQ(app.toasts.size(), 2u);
  log_task_failure("FAA webcams", "");
  drain_task_errors(app, t0);
  ASSERT_EQ(app.toasts.size(), 3u);
  EXPECT_EQ(app.toasts[2].text, "FAA webcams unavailable — the last fetch failed");
}

// A wake is a return of focus or a suspend: the boot clock, which runs on
// while the machine sleeps, ran further between two frames than the steady
// clock, which stands still then. A slow frame under load moves both clocks
// alike and is no wake; neither is a shell that reads no boot clock.
TEST_F(Frame, WakesAfterASuspendOrAReturnOfFocus) {
  const std::chrono::nanoseconds boot0 = 50h;
  FrameInput first = at(t0);
  first.boot = boot0;
  run(first);
  const struct {
    const char* what;
    std::chrono::milliseconds steady_gap;
    std::optional<std::chrono::milliseconds> boot_gap;  // none: no boot clock
    bool was_focused, focused, wakes;
  } cases[] = {
      {"a slow frame under load", 10000ms, 10000ms, true, true, false},
      {"a suspend of an hour", 200ms, 3600200ms, true, true, true},
      {"slept 3 s", 100ms, 3100ms, true, true, false},
      {"slept just over 3 s", 100ms, 3101ms, true, true, true},
      {"the focus returns", 10ms, 10ms, false, true, true},
      {"a suspend while out of focus", 200ms, 3600200ms, true, false, false},
      {"a long gap, no boot clock", 10000ms, std::nullopt, true, true, false},
  };
  Instant t = t0;
  std::chrono::nanoseconds boot = boot0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FrameInput before = at(t, c.was_focused);
    before.boot = c.boot_gap ? std::optional(boot) : std::nullopt;
    run(before);
    app.panes[0].live_polled_at = t;
    app.panes[0].loading = false;
    app.last_feed_refresh = t;
    t += c.steady_gap;
    if (c.boot_gap) boot += *c.boot_gap;
    FrameInput after = at(t, c.focused);
    after.boot = c.boot_gap ? std::optional(boot) : std::nullopt;
    run(after);
    // A wake clears the poll stamp, so the pane asks for its newest volume
    // on this very frame.
    EXPECT_EQ(app.panes[0].live_polled_at == t, c.wakes);
    // A wake clears the stamp, so the standing feeds are refreshed on this very frame.
    EXPECT_EQ(app.last_feed_refresh == t, c.wakes);
    t += 5s;
    boot += 5s;
  }
}

TEST_F(Frame, AHandedOffLinkReachesThePaneOnTheFrameItsWordWakes) {
  run(at(t0));
  // A link left in the file without its word waits: nothing polls the file.
  hand_off("gustline://goto/KAMA");
  run(at(t0 + 2s));
  EXPECT_EQ(app.panes[0].site, "KTLX") << "the file was polled";
  // The later start's word: the next frame takes the link.
  note_link_handed();
  run(at(t0 + 2s + 16ms));
  EXPECT_EQ(app.panes[0].site, "KAMA");
  EXPECT_EQ(app.panes[0].zoom, 8);
  EXPECT_FALSE(std::filesystem::exists(goto_file()));

  // Unfocused, two hand-offs before a frame: the later link wins.
  hand_off("gustline://goto/KFWS");
  note_link_handed();
  hand_off("gustline://goto/KLOT");
  note_link_handed();
  run(at(t0 + 3s, false));
  EXPECT_EQ(app.panes[0].site, "KLOT");
  EXPECT_EQ(app.frame_count, 4u);
}

TEST_F(Frame, StyleIsRebuiltOnlyWhenItsInputsChange) {
  run(at(t0));
  const ImVec4 dark_bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  EXPECT_NEAR(dark_bg.x, 0x14 / 255.0f, 1e-6);
  // A change made behind the frame's back survives until an input changes.
  ImGui::GetStyle().Colors[ImGuiCol_WindowBg] = ImVec4(1, 0, 0, 1);
  run(at(t0 + 10ms));
  EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].x, 1.0f);

  app.settings.theme = UiTheme::System;
  FrameInput light = at(t0 + 20ms);
  light.os_dark = false;
  run(light);
  EXPECT_NEAR(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].x, 0xf6 / 255.0f, 1e-6);

  app.settings.accent = Rgb{255, 0, 0};
  run(light);
  EXPECT_NEAR(ImGui::GetStyle().Colors[ImGuiCol_CheckMark].x, 1.0f, 1e-6);
  EXPECT_NEAR(ImGui::GetStyle().Colors[ImGuiCol_CheckMark].y, 0.0f, 1e-6);
  app.settings.density = Density::Compact;
  run(light);
  EXPECT_EQ(ImGui::GetStyle().ItemSpacing.x, 6.0f);
}

TEST_F(Frame, UiScaleFollowsTheSettingBeyondAThousandth) {
  run(at(t0));
  EXPECT_EQ(app.ui_zoom, 1.0f);
  app.settings.ui_scale = 1.0005f;
  run(at(t0 + 10ms));
  EXPECT_EQ(app.ui_zoom, 1.0f);
  EXPECT_EQ(app.settings.ui_scale, 1.0f) << "the zoom in use is written back";
  app.settings.ui_scale = 1.25f;
  run(at(t0 + 20ms));
  EXPECT_EQ(app.ui_zoom, 1.25f);
  EXPECT_FLOAT_EQ(ImGui::GetStyle().ItemSpacing.x, 8.0f * 1.25f);
}

TEST_F(Frame, ChangedSettingsAreSavedByTheFrame) {
  run(at(t0));
  app.settings.default_site = "KAMA";
  run(at(t0 + 1s));
  // The frame handed the settings to the writer; the next frame after the
  // write takes them as saved.
  app.settings_saves.wait_idle();
  EXPECT_EQ(load_settings().default_site, "KAMA");
  run(at(t0 + 1s + 10ms));
  EXPECT_EQ(app.saved_settings, app.settings);
}

TEST_F(Frame, CloseToBackgroundAndPace) {
  // Nothing fetched, so no failure toast asks for faster frames meanwhile.
  app.last_feed_refresh = t0;
  app.panes.back().site.reset();
  FrameInput close = at(t0);
  close.close_requested = true;
  EXPECT_FALSE(run(close).cancel_close_and_minimise);
  app.settings.close_to_tray = true;
  EXPECT_TRUE(run(close).cancel_close_and_minimise);

  EXPECT_EQ(run(at(t0 + 1s)).next_frame_within, 100ms);
  app.settings.battery_saver = true;
  EXPECT_EQ(run(at(t0 + 2s)).next_frame_within, 1s);
  app.started_hidden = true;
  EXPECT_EQ(run(at(t0 + 3s)).next_frame_within, 60s);
  FrameInput touched = at(t0 + 4s);
  touched.input_active = true;
  EXPECT_EQ(run(touched).next_frame_within, 1s);
  EXPECT_TRUE(app.user_active);
}

TEST_F(Frame, CrashNoticeIsShownUntilDismissedAndThenDeleted) {
  const auto report = home.config_home() / "gustline" / "config" / "last-panic.txt";
  std::filesystem::create_directories(report.parent_path());
  std::ofstream(report) << "panic: boom\n";
  app.crash_report = "panic: boom\n";
  const auto draw = [&] { update_frame(app, at(t0)); };
  ui.frame(draw);
  ASSERT_TRUE(ui.find(kCrashNoticeTitle));
  ASSERT_TRUE(ui.find("Dismiss"));
  ui.frame(draw);
  EXPECT_TRUE(app.crash_report) << "shown again while not dismissed";
  ASSERT_TRUE(ui.click("Dismiss", draw));
  EXPECT_FALSE(app.crash_report);
  EXPECT_FALSE(std::filesystem::exists(report));
  ui.frame(draw);
  EXPECT_FALSE(ui.find(kCrashNoticeTitle));
}

// The listing as the release host answers it.
std::string release(std::string tag, bool draft = false, bool prerelease = false) {
  return fmt::format(R"({{"tag_name":"{}","draft":{},"prerelease":{},"name":"Gustline {}"}})", tag, draft,
                     prerelease, tag);
}

TEST(ReleaseVersion, Parsing) {
  const std::pair<const char*, std::optional<ReleaseVersion>> cases[] = {
      {"v1.4.0", ReleaseVersion{1, 4, 0}},
      {"1.2.3-rc.1", ReleaseVersion{1, 2, 3}},
      {"0.12.0-beta.1", ReleaseVersion{0, 12, 0}},
      {"vv2.0.1", ReleaseVersion{2, 0, 1}},
      {"1.2.3.4", ReleaseVersion{1, 2, 3}},
      {" v1.0.0 ", ReleaseVersion{1, 0, 0}},
      {"+1.+2.3", ReleaseVersion{1, 2, 3}},
      {"V2.0.1", std::nullopt},
      {"1.2", std::nullopt},
      {"v1.x.0", std::nullopt},
      {"release-5", std::nullopt},
      {"1..2", std::nullopt},
      {"18446744073709551616.0.0", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(parse_release_version(text), want) << text;
}

TEST(ReleaseCheck, ListingsAgainstOurVersion) {
  using namespace release_status;
  const std::pair<std::string, ReleaseStatus> cases[] = {
      {"[" + release("v0.12.0") + "]", UpToDate{}},
      {"[" + release("v0.11.7") + "]", UpToDate{}},
      {"[" + release("v0.13.0") + "," + release("0.12.9") + "]", Newer{"v0.13.0"}},
      {"[" + release("0.12.9") + "," + release("v0.13.0") + "]", Newer{"v0.13.0"}},
      {"[" + release("v1.0.0") + "," + release("1.0.0") + "]", Newer{"v1.0.0"}},
      {"[" + release(" v1.0.0") + "]", Newer{" v1.0.0"}},
      {"[" + release("v0.13.0", false, true) + "," + release("v0.14.0", true) + "]", NoRelease{}},
      {R"([{"tag_name":"v0.13.0","draft":"true"}])", Newer{"v0.13.0"}},
      {R"([{"tag_name":7},{"name":"x"},3,)" + release("release-2") + "]", NoRelease{}},
      {"{}", NoRelease{}},
      {"[] trailing", NoRelease{}},
  };
  for (const auto& [body, want] : cases)
    EXPECT_EQ(release_status_of_listing(body, "0.12.0-beta.1"), want) << body;
  EXPECT_EQ(release_status_of_listing("[" + release("v1.0.0") + "]", "dev"), ReleaseStatus{Failed{}});
}

TEST(ReleaseCheck, AgainstTheLoopbackListing) {
  test_support::FixtureServer server;
  std::string body = "[" + release("v0.13.0") + "]";
  int status = 200;
  server.route("GET", "/repos/gustline/gustline/releases", [&](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{status, {{"Content-Type", "application/json"}}, body};
  });
  base::HttpClientOptions o;
  o.rewrites = {{"https://api.github.com", server.base_url()}};
  const base::HttpClient client(o);
  EXPECT_EQ(run_release_check(client, "0.12.0-beta.1"), ReleaseStatus{release_status::Newer{"v0.13.0"}});
  const auto req = server.requests().back();
  EXPECT_EQ(req.query_param("per_page"), "30");
  EXPECT_EQ(req.header("user-agent"), "gustline");
  for (int s : {403, 500}) {
    status = s;
    body = R"({"message":"API rate limit exceeded"})";
    EXPECT_EQ(run_release_check(client, "0.12.0-beta.1"), ReleaseStatus{release_status::Failed{}}) << s;
  }
  // An HTML error page served with 200 is no listing.
  status = 200;
  body = "<html><body>Service unavailable</body></html>";
  EXPECT_EQ(run_release_check(client, "0.12.0-beta.1"), ReleaseStatus{release_status::NoRelease{}});
}

TEST_F(Frame, ReleaseCheckStartsOnceAfterThirtySecondsAndItsResultArrives) {
  test_support::FixtureServer server;
  // The answer waits until the test has seen the check under way: a fast
  // machine could otherwise answer inside the frame that starts it.
  std::atomic<bool> answer{false};
  server.route("GET", "/repos/gustline/gustline/releases", [&](const test_support::FixtureRequest&) {
    test_support::wait_until([&] { return answer.load(); }, 60s);
    return test_support::FixtureResponse{200, {}, "[" + release("v0.12.0") + "]"};
  });
  base::HttpClientOptions o;
  o.rewrites = {{"https://api.github.com", server.base_url()}};
  app.http_client = std::make_shared<base::HttpClient>(o);

  FrameInput early = at(t0);
  early.ui_time = 30.0;
  run(early);
  EXPECT_TRUE(std::holds_alternative<release_status::NotStarted>(app.release_check));
  FrameInput later = at(t0 + 1s);
  later.ui_time = 30.5;
  run(later);
  EXPECT_TRUE(std::holds_alternative<release_status::Checking>(app.release_check));
  start_release_check(app);  // the About page asking too
  answer = true;
  test_support::wait_until(
      [&] {
        run(later);
        return !std::holds_alternative<release_status::Checking>(app.release_check);
      },
      60s, 10ms);
  EXPECT_EQ(app.release_check, ReleaseStatus{release_status::UpToDate{}});
  EXPECT_EQ(server.request_count(), 1u);
  run(later);
  EXPECT_EQ(server.request_count(), 1u) << "never checked twice in a run";
}

// A toast is gone at the first frame at or after four seconds of age; the
// others keep their order. (The standing feeds' failures add toasts of
// their own, so only these three are looked at.)
TEST_F(Frame, ExpiresToastsAtFourSeconds) {
  push_toast(app.toasts, "first", ToastKind::Info, t0);
  push_toast(app.toasts, "second", ToastKind::Success, t0 + 1s);
  push_toast(app.toasts, "in the future", ToastKind::Error, t0 + 60s);
  const auto ours = [&] {
    std::vector<std::string> texts;
    for (const auto& t : app.toasts)
      if (t.text == "first" || t.text == "second" || t.text == "in the future") texts.push_back(t.text);
    return texts;
  };
  using Texts = std::vector<std::string>;
  run(at(t0 + 3999ms));
  EXPECT_EQ(ours(), (Texts{"first", "second", "in the future"}));
  run(at(t0 + 4s));
  EXPECT_EQ(ours(), (Texts{"second", "in the future"}));
  run(at(t0 + 5s));
  EXPECT_EQ(ours(), (Texts{"in the future"}));
}

// The age the toast step compares and the drawing will fade by.
TEST(StatusToasts, AgeInSeconds) {
  const Instant t = Instant{} + 100h;
  const StatusToast toast{"x", ToastKind::Info, t};
  EXPECT_EQ(toast_age_seconds(toast, t - 1s), 0.0f);  // a clock that reads earlier
  EXPECT_EQ(toast_age_seconds(toast, t), 0.0f);
  EXPECT_FLOAT_EQ(toast_age_seconds(toast, t + 3500ms), 3.5f);
  EXPECT_FLOAT_EQ(toast_age_seconds(toast, t + 4s + 1ns), 4.0f);
  EXPECT_FLOAT_EQ(toast_age_seconds(toast, t + 1000h), 3.6e6f);
}

// The Placefile Manager page drawn by the frame from the record, used like a
// user would: the frame applies what the page answered after its phase.
TEST_F(Frame, AppliesThePlacefileManagersEdits) {
  app.settings.reduce_motion = true;  // the drawer shows the page in place, without its slide-in
  app.ui->placefile_manager->open = true;
  app.settings.placefiles = {{"https://a.example/1.txt", true, 1.0f}};
  app.settings.plugins = {{"hail", "/opt/hail", {}, 60, true}};
  app.feeds.placefile_layers.resize(2);
  app.feeds.placefile_layers[0].key = "https://a.example/1.txt";
  app.feeds.placefile_layers[0].payload =
      std::make_shared<const dezova::Placefile>(
          dezova::Placefile{"Storms", std::vector<dezova::PlacefileItem>(12), {}, 0});
  app.feeds.placefile_layers[0].loaded = true;
  app.feeds.placefile_layers[1].key = "plugin:hail";
  app.feeds.placefile_layers[1].loaded = true;
  app.feeds.placefile_layers[1].error = "hail exited with exit code: 3";
  // Both fetched just now: the frame starts neither again during the test.
  for (auto& layer : app.feeds.placefile_layers) layer.started_at = t0;
  const auto draw = [&] { update_frame(app, at(t0)); };
  ui.frame(draw);
  ui.frame(draw);  // laid out in the style the first frame's theme step built
  EXPECT_TRUE(ui.find(kPlacefileManagerTitle, "status: 12 items"));
  EXPECT_TRUE(ui.find(kPlacefileManagerTitle, "error: hail exited with exit code: 3"));

  ASSERT_TRUE(ui.type_text("##new placefile url", "https://b.example/pf.txt", draw));
  EXPECT_EQ(app.settings.placefiles.size(), 1u);
  ASSERT_TRUE(ui.click("Add##placefile", draw));
  ASSERT_EQ(app.settings.placefiles.size(), 2u);
  EXPECT_EQ(app.settings.placefiles[1].url, "https://b.example/pf.txt");
  EXPECT_EQ(app.ui->placefile_manager->buffers.new_url, "");

  ASSERT_TRUE(ui.drag("##refresh", 30, 0, draw));
  EXPECT_GT(app.settings.plugins[0].refresh_secs, 60u);
  EXPECT_LE(app.settings.plugins[0].refresh_secs, 90u);
  ASSERT_TRUE(ui.click("##enabled plugin 0", draw));
  EXPECT_FALSE(app.settings.plugins[0].enabled);

  app.ui->placefile_manager->open = false;
  ui.frame(draw);
  EXPECT_FALSE(ui.find(kPlacefileManagerTitle, kPlacefileManagerTitle));
}

}  // namespace
}  // namespace gustline
