// Camera links and the video window: which links play here and which go to
// the outside opener (web addresses only), one window replacing the last,
// the placeholder texts by the player's state, the window's "Open in
// browser" and its close, and a real MJPEG stream from loopback turning the
// picture from the first colour to the second.

#include "app/ui/ui_state.hpp"
#include "app/ui/video_window/video_window_apply.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <imgui.h>

#include "app/actions/camera_links.hpp"
#include "app/ui/video_window/video_window_body.hpp"
#include "app/ui/video_window/video_window_view.hpp"
#include "app/tests/actions/recording_host.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui/fake_ui_textures.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/tests/video_probe.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/video_fixtures.hpp"
#include "test-support/wait.hpp"

namespace {

using namespace gustline;
using namespace std::chrono_literals;

// Every option but the back-off unit keeps its default. At 20 ms per unit, a player that retries a
// dead address doesn't hold a test up; the stream test below raises the same field again.
CameraOptions video_window_quick() {
  CameraOptions o;
  o.backoff_second = 20ms;
  return o;
}

TEST(CameraLinks, DirectStreamsPlayHereAndEveryOtherWebAddressGoesOut) {
  struct Case {
    const char* link;
    bool plays_here;
  };
  // The ending of the path decides, whatever its case: "Stream.M3U8?token=abc#t" plays although a
  // query and a fragment follow, while "live.m3u8.html" doesn't. A stream name inside the query,
  // as in "watch?v=abc&list=live.m3u8", counts for nothing, and the youtu.be and twitch.tv rows go
  // out even though their paths look like streams.
  const Case cases[] = {
      {"https://cams.example.org/live/Stream.M3U8?token=abc#t", true},
      {"http://10.1.2.3/axis-cgi/mjpg/video.cgi", true},
      {"http://cam.example.org/video.mjpeg", true},
      {"http://cam.example.org/snapshot.cgi?user=x", true},
      {"https://cams.example.org/clips/storm.mp4", false},
      {"https://www.youtube.com/watch?v=abc&list=live.m3u8", false},
      {"https://youtu.be/abc.m3u8", false},
      {"https://www.twitch.tv/chaser/mjpg", false},
      {"https://example.org/live.m3u8.html", false},
  };
  for (const Case& c : cases) EXPECT_EQ(camera_link_is_direct_stream(c.link), c.plays_here) << c.link;
}

TEST(CameraLinks, OnlyWebAddressesReachTheOpenerAndASecondStreamStopsTheFirst) {
  TestRecord app;
  app.camera_options = video_window_quick();
  RecordingActionHost host;
  // An empty link does nothing at all: no window opens and the opener isn't called.
  open_camera_link(app, host, "Chaser", "");
  EXPECT_FALSE(app.video_window);
  EXPECT_TRUE(host.opened.empty());

  open_camera_link(app, host, "Chaser", "https://cams.example.org/clips/storm.mp4");
  // None of these has an http or https scheme. The list of opened links is compared whole
  // afterwards, so a single one slipping through would show as an extra entry.
  for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "--help", "chaser notes"})
    open_camera_link(app, host, "Chaser", refused);
  EXPECT_EQ(host.opened, std::vector<std::string>{"https://cams.example.org/clips/storm.mp4"});
  EXPECT_FALSE(app.video_window);
  // The refusal comes back as text for the caller. That the opener wasn't called for it shows in
  // the final count, which is still 1 after this link and both streams.
  EXPECT_EQ(open_externally(host, "ftp://x.example/a"), "could not open ftp://x.example/a: not a web address");

  // Nothing has to answer at this address, because the checks look only at the window and the stop
  // flag, not at a picture.
  open_camera_link(app, host, "Tower ##cam", "http://127.0.0.1:9/first.mjpg");
  ASSERT_TRUE(app.video_window);
  // The handle has to be taken before the second link replaces the window. It keeps the first
  // player's shared state alive, so its stop flag can still be read once that player is gone.
  const auto first = app.video_window->player.shared_handle();
  open_camera_link(app, host, "Tower", "http://127.0.0.1:9/second.mjpg");
  ASSERT_TRUE(app.video_window);
  EXPECT_EQ(app.video_window->url, "http://127.0.0.1:9/second.mjpg");
  EXPECT_TRUE(first->stop_requested.load()) << "the first stream was stopped";
  EXPECT_EQ(host.opened.size(), 1u);
}

TEST(VideoWindow, PlaceholderTextsByStateAndATitleWithoutIdMarkers) {
  struct Case {
    CameraStatus status;
    const char* text;
  };
  // With no picture yet, Live and Stopped read the same as Connecting. Only Offline, which adds
  // its detail text, and DecoderMissing have wording of their own.
  const Case cases[] = {
      {{CameraState::Connecting, ""}, "Connecting…"},
      {{CameraState::Live, ""}, "Connecting…"},
      {{CameraState::Stopped, ""}, "Connecting…"},
      {{CameraState::Offline, "HTTP 404"}, "Stream offline: HTTP 404"},
      {{CameraState::DecoderMissing, ""}, "This stream is HLS — install ffmpeg to watch it here"},
  };
  for (const Case& c : cases) {
    const VideoWindowView v = video_window_view("Tower ##2 %s", "http://cam.example/a.mjpg", c.status, false);
    EXPECT_EQ(v.placeholder, c.text);
    // The "##" is removed because ImGui hides whatever follows it in a label, which would cut the
    // title to "Tower ". The "%s" stays, as the title is plain text and not a format.
    EXPECT_EQ(v.title, "📹 Tower 2 %s");
    // ImGui takes the window's identity from "###" onward only. The address after it therefore
    // identifies the window, whatever title stands in front.
    EXPECT_EQ(v.window_name, "📹 Tower 2 %s###video-windowhttp://cam.example/a.mjpg");
  }
  EXPECT_FALSE(video_window_view("Tower", "u", {CameraState::Offline, "x"}, true).placeholder)
      << "no state once a picture is there";
}

TEST(VideoWindow, OpenInBrowserInAnyStateAndCloseDropsThePlayer) {
  test_support::UiHarness ui;
  // The "%n" in the address is deliberate: finding it unchanged on the page below shows that the
  // address isn't read as a format string.
  const VideoWindowView view =
      video_window_view("Tower", "http://cam.example/a.mjpg?x=%n", {CameraState::Connecting, ""}, false);
  VideoWindowOutcome last;
  const auto draw = [&] {
    ImGui::SetNextWindowSize({480, 400});
    if (ImGui::Begin(view.window_name.c_str())) {
      note_window(view.title);
      const auto out = show_video_body(view, std::nullopt);
      // Only an outcome with the button pressed is kept. A later frame in which nothing is pressed
      // would otherwise overwrite it before the check.
      if (out.open_in_browser) last = out;
    }
    // ImGui needs End for every Begin, even when Begin returned false, so this stands outside the
    // condition.
    ImGui::End();
  };
  ui.frame(draw);
  EXPECT_TRUE(ui.find("Connecting…"));
  EXPECT_TRUE(ui.find("http://cam.example/a.mjpg?x=%n"));
  ASSERT_TRUE(ui.click("Open in browser", draw));
  EXPECT_TRUE(last.open_in_browser);

  TestRecord app;
  app.camera_options = video_window_quick();
  RecordingActionHost host;
  open_camera_link(app, host, "Tower", "http://127.0.0.1:9/a.mjpg");
  const auto shared = app.video_window->player.shared_handle();
  // The link goes to the opener although it is a stream that plays here, and the window stays
  // open. Only the closed outcome below drops the window and stops its player.
  apply_video_window_outcome(app, {.open_in_browser = true}, host);
  EXPECT_EQ(host.opened, std::vector<std::string>{"http://127.0.0.1:9/a.mjpg"});
  ASSERT_TRUE(app.video_window);
  apply_video_window_outcome(app, {.closed = true}, host);
  EXPECT_FALSE(app.video_window);
  EXPECT_TRUE(shared->stop_requested.load());
}

TEST(VideoWindow, ARealMjpegStreamFillsThePictureFirstRedThenBlue) {
  // A missing ffmpeg skips the test on a developer's machine but fails it in CI, where a skip
  // could go unnoticed.
  if (!video_probe::have_tool("ffmpeg")) {
    if (test_support::in_ci()) FAIL() << "ffmpeg is needed";
    GTEST_SKIP() << "ffmpeg is not installed";
  }
  const auto dir = test_support::camera_fixture_dir();
  ASSERT_TRUE(dir);
  const auto frames = test_support::camera_fixture_frames(*dir);
  test_support::FixtureServer camera;
  // The handler refers to `frames` by reference. That holds because `frames` is declared before
  // `camera` and so outlives the server.
  camera.route("GET", "/tower.mjpg", [&](const test_support::FixtureRequest&) {
    // The boundary named in this header has to match the one written between the parts, or the
    // reader can't split the stream into pictures.
    test_support::FixtureResponse r{200, {{"Content-Type", "multipart/x-mixed-replace; boundary=gustlineframe"}}, ""};
    // The first picture goes out with the body and each further one 400 ms after the last, which
    // leaves time for the first colour to be drawn before the second arrives.
    r.body = test_support::mjpeg_multipart({frames[0]});
    for (std::size_t i = 1; i < frames.size(); ++i)
      r.parts.emplace_back(std::chrono::milliseconds(400), test_support::mjpeg_multipart({frames[i]}));
    return r;
  });
  TestRecord app;
  app.camera_options = video_window_quick();
  app.camera_options.backoff_second = 5000ms;  // one pass of the stream
  std::vector<std::array<std::uint8_t, 3>> seen;
  // Each upload passes through here, so `seen` records the centre colour of every picture in order
  // before the fake texture is made.
  app.ui_textures = UiTextures([&](std::string name, const RgbaImage& image) {
    // Pixels are four bytes each, row after row. In a 4 by 2 image the centre is row 1, column 2:
    // (1 * 4 + 2) * 4 = byte 24. The cast comes first so that the product is worked out in
    // std::size_t.
    const std::size_t at = (static_cast<std::size_t>(image.height / 2) * image.width + image.width / 2) * 4;
    seen.push_back({image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]});
    return fake_ui_texture_upload(std::move(name), image);
  });
  RecordingActionHost host;
  open_camera_link(app, host, "Tower", camera.base_url() + "/tower.mjpg");
  test_support::UiHarness ui;
  const auto draw = [&] {
    // The newest picture is taken before the window is drawn, so it can show in the same frame.
    take_video_frame(app, app);
    if (const auto frame = video_window_frame(app)) (void)draw_video_window(*frame, app.ui->drawer);
  };
  // JPEG is lossy, so colours are compared by their largest channel difference: (250, 10, 0)
  // against (255, 0, 0) differs by 10 and passes, while a difference of 13 in one channel doesn't.
  const auto near = [](const std::array<std::uint8_t, 3>& a, const std::array<std::uint8_t, 3>& b) {
    int d = 0;
    for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(int(a[i]) - int(b[i])));
    return d <= 12;
  };
  // Each poll draws one frame, because pictures reach the texture only through `draw`. Waiting
  // without drawing would leave `seen` empty until the time ran out.
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        ui.frame(draw);
        return !seen.empty() && near(seen.back(), test_support::kCameraSecond);
      },
      std::chrono::seconds(60)));
  // The first frame was shown before the second (a loaded machine may decode
  // the first twice or upload it late, but never skips it at this spacing).
  EXPECT_TRUE(std::ranges::any_of(seen, [&](const auto& c) { return near(c, test_support::kCameraFirst); }));
  ASSERT_TRUE(app.video_window && app.video_window->texture);
  EXPECT_EQ(app.video_window->texture->name, "video");
  EXPECT_FALSE(ui.find("Connecting…")) << "the picture stands where the placeholder was";
}

}  // namespace
