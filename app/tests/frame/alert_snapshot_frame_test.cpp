// A serious warning over a saved place, taken in by the whole frame: with
// "Attach a picture of the radar" on and a push topic, the frame asks the
// shell for the view it drew and the push service receives it as a PNG under
// the alert's title; without the setting or without a topic nothing is read
// back or sent.

#include <gtest/gtest.h>

#include "app/frame/feed_results.hpp"
#include "app/tasks/snapshot_push.hpp"
#include "app/tests/frame/loaded_screen.hpp"
#include "test-support/http_server.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using loaded_screen::LoadedScreen;

// A destructive severe thunderstorm warning over the view's centre.
dezova::GeoFeature alert_snapshot_warning() {
  dezova::GeoFeature f;
  f.kind = dezova::FeatureKind::Warning;
  f.rings = {{{-88.2, 41.5}, {-87.9, 41.5}, {-87.9, 41.7}, {-88.2, 41.7}}};
  f.alert = dezova::AlertInfo{};
  f.alert->id = "urn:test:1";
  f.alert->event = "Severe Thunderstorm Warning";
  f.alert->headline = "Headline";
  f.alert->area = "Will, IL";
  f.alert->damage_threat = "DESTRUCTIVE";
  return f;
}

// Clears the process's rewrites when the test ends, whatever happens.
struct AlertSnapshotRewrites {
  explicit AlertSnapshotRewrites(std::string to) {
    base::set_process_rewrites({{std::string(kNtfyService), to}});
  }
  ~AlertSnapshotRewrites() { base::set_process_rewrites({}); }
};

struct AlertSnapshotCase {
  const char* name;
  bool snapshot_on;
  std::string topic;
  bool pushed;
};

TEST(AlertSnapshotFrame, ASeriousWarningPushesAPictureOfTheViewWhenAsked) {
  const AlertSnapshotCase cases[] = {
      {"setting on, topic set", true, "storm-alerts", true},
      {"setting off", false, "storm-alerts", false},
      {"no topic to push to", true, "  ", false},
  };
  for (const AlertSnapshotCase& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::FixtureServer push_service;
    push_service.route_prefix("PUT", "/", [](const test_support::FixtureRequest&) {
      return test_support::FixtureResponse{200, {{"Content-Type", "application/json"}}, R"({"id":"x1"})"};
    });
    AlertSnapshotRewrites rewrites(push_service.base_url());
    LoadedScreen screen(nullptr);
    App& app = screen.app;
    Marker home;
    home.id = home.name = "Home";
    home.lat = 41.6;
    home.lon = -88.08;
    home.home = true;
    app.settings.markers = {home};
    app.settings.ntfy_snapshot = c.snapshot_on;
    app.settings.ntfy_topic = c.topic;
    app.feeds.warnings_primed = true;

    apply_layer_payload(app, layer_payload::Alerts{{alert_snapshot_warning()}}, app.frame_times.now);
    FrameOutcome out;
    screen.ui.frame([&] { out = update_frame(app, screen.input()); });
    EXPECT_EQ(out.want_screenshot, c.pushed) << "the view this frame drew is asked of the shell";
    EXPECT_FALSE(app.feeds.rules.pending_snapshot_caption) << "the caption is taken once";
    if (!c.pushed) continue;

    // The shell hands the drawn frame in with the next one.
    FrameInput in = screen.input();
    in.screenshot = RgbaImage{std::vector<std::uint8_t>(4 * 3 * 2, 200), 3, 2};
    screen.ui.frame([&] { out = update_frame(app, in); });
    std::optional<test_support::FixtureRequest> put;
    ASSERT_TRUE(test_support::wait_until(
        [&] {
          for (const auto& r : push_service.requests())
            if (r.method == "PUT") put = r;
          return put.has_value();
        },
        std::chrono::seconds(30)))
        << "the picture reaches the push service";
    const auto& r = *put;
    EXPECT_EQ(r.target, "/storm-alerts");
    EXPECT_EQ(r.header("title"), "⚠ Severe Thunderstorm Warning — covers Home");
    EXPECT_EQ(r.header("filename"), "radar.png");
    ASSERT_GE(r.body.size(), 8u);
    EXPECT_EQ(r.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << "a PNG of the view";
  }
}

}  // namespace
}  // namespace gustline
