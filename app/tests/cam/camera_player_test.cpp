// The camera player against a loopback camera: an HLS playlist decoded by
// ffmpeg and an MJPEG stream read by the program, both made by ffmpeg from
// generated frames; the status, the frame slot, reconnects and release.

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "app/cam/camera_player.hpp"
#include "app/tests/video_probe.hpp"
#include "test-support/http_server.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/video_fixtures.hpp"

namespace {

using gustline::CameraState;
using gustline::CameraStatus;
using test_support::FixtureRequest;
using test_support::FixtureResponse;

// Waits (at most 30 s) for a condition the worker brings about.
template <class F>
bool camera_player_eventually(F&& f) {
  for (int i = 0; i < 3000; ++i) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One more look after the last sleep, so that a condition met during those final 10 ms still
  // counts.
  return f();
}

gustline::CameraOptions quick() {
  gustline::CameraOptions o;
  // This is the length of one "second" in the pauses between attempts. The first pause is two of
  // them, so it takes 40 ms here instead of 2 s, and tests that need several attempts stay short.
  o.backoff_second = std::chrono::milliseconds(20);
  o.user_agent = "gustline-test/1";
  return o;
}

// The largest difference in red, green or blue; alpha is not compared. Callers allow a few steps
// because the JPEG and video encodings do not keep colours exactly. The point must lie inside the
// image, as nothing here checks it.
int distance(const gustline::RgbaImage& img, std::uint32_t x, std::uint32_t y, std::array<std::uint8_t, 3> c) {
  const std::uint8_t* p = &img.pixels[(std::size_t{y} * img.width + x) * 4];
  return std::max({std::abs(p[0] - c[0]), std::abs(p[1] - c[1]), std::abs(p[2] - c[2])});
}

TEST(CameraLink, OnlyPlaylistPathsGoThroughTheDecoder) {
  // Only the path decides: the query and the fragment are cut off first, so ".m3u8" inside either
  // of them does not count. The ending is matched without regard to letter case and must include
  // the dot.
  const std::pair<std::string_view, bool> cases[] = {
      {"https://cam.example/live/Playlist.M3U8?token=abc", true},
      {"http://cam.example/a.m3u8#t=5", true},
      {"https://cam.example/live.m3u8x", false},
      {"https://cam.example/a.m3u", false},
      {"https://cam.example/stream?format=.m3u8", false},
      {"https://cam.example/stream#.m3u8", false},
      {".m3u8", true},
      {"m3u8", false},
  };
  for (const auto& [link, through] : cases) EXPECT_EQ(gustline::camera_link_through_decoder(link), through) << link;
  // The link holds a blank to show that it stays a single argument and is neither split nor
  // quoted.
  const auto args = gustline::camera_decoder_arguments("https://cam.example/a b.m3u8");
  // The protocol list has no "file", so a playlist cannot lead ffmpeg to local files. Scaling and
  // padding bring every picture to 640 x 360, and with rgba each frame on standard output is
  // exactly 640 x 360 x 4 = 921600 bytes, which lets the reader cut the stream by size alone.
  const std::vector<std::string> expected{
      "-loglevel", "error", "-nostdin", "-fflags", "nobuffer", "-protocol_whitelist", "http,https,tcp,tls,crypto",
      "-i", "https://cam.example/a b.m3u8", "-an", "-vf",
      "scale=640:360:force_original_aspect_ratio=decrease,pad=640:360:(ow-iw)/2:(oh-ih)/2", "-f", "rawvideo",
      "-pix_fmt", "rgba", "-"};
  EXPECT_EQ(args, expected);
}

TEST(JpegSplitter, CutsWholeImagesOutOfTheStream) {
  gustline::JpegSplitter s;
  // The literals are split after the markers because a hex escape takes in all hex digits that
  // follow: "\xD8aa" would be read as one oversized character.
  const std::string a = "\xFF\xD8" "aa" "\xFF\xD9", b = "\xFF\xD8" "\xFF\xD9", c_start = "\xFF\xD8" "cc";
  // One push carries two whole images and the start of a third. Boundaries and part headers are
  // skipped, and `b` shows that a start marker directly followed by an end marker is already a
  // whole image.
  auto images = s.push("--boundary\r\nContent-Type: image/jpeg\r\n\r\n" + a + "\r\n--boundary\r\n" + b + c_start);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0], a);
  EXPECT_EQ(images[1], b);
  EXPECT_EQ(s.buffered(), c_start.size());
  // The rest of the third image arrives. It is joined to the four bytes kept from before, and the
  // four bytes of "tail" after its end marker remain in the buffer.
  images = s.push("c\xFF\xD9tail");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0], c_start + "c\xFF\xD9");
  EXPECT_EQ(s.buffered(), 4u);
  // The start marker's own bytes never end an image: FF D8 D9 is not one.
  EXPECT_TRUE(s.push("\xFF\xD8\xD9").empty());
  // A stream that never completes an image is dropped past 8 MiB.
  gustline::JpegSplitter big;
  // Eight chunks of 1 MiB fill the limit exactly and are still kept. The ninth goes over it, and
  // then the whole buffer is dropped, not just the excess.
  const std::string chunk(1u << 20, 'x');
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(big.push(chunk).empty());
  EXPECT_EQ(big.buffered(), 8u << 20);
  EXPECT_TRUE(big.push(chunk).empty());
  EXPECT_EQ(big.buffered(), 0u);
}

TEST(CameraPlayer, OnlyWebAddressesAreOpened) {
  // The status is read straight after the start without waiting, so the refusal has to be in place
  // when the player is returned. The third link looks like a decoder option and must not reach the
  // command line.
  for (const std::string link : {"file:///etc/passwd", "rtsp://cam.example/live", "-i /dev/zero", ""}) {
    gustline::CameraPlayer p = gustline::start_camera_player(link, quick());
    EXPECT_EQ(gustline::camera_status_snapshot(p),
              (CameraStatus{CameraState::Offline, "camera links must be http or https addresses"}))
        << link;
  }
}

// The server is a fixture member while the players are locals of the test bodies, so a player is
// released before the server it reads from goes away.
class CameraStreams : public ::testing::Test {
 protected:
  std::optional<std::filesystem::path> dir;
  test_support::FixtureServer camera;
  void SetUp() override {
    if (!video_probe::have_tool("ffmpeg")) {
      // On a developer's machine the tests are skipped without ffmpeg. In CI they fail instead, so
      // that a missing tool cannot silently take them out of the run.
      if (test_support::in_ci()) FAIL() << "ffmpeg is needed";
      GTEST_SKIP() << "ffmpeg is not installed";
    }
    dir = test_support::camera_fixture_dir();
    ASSERT_TRUE(dir);
  }
};

TEST_F(CameraStreams, APlaylistIsDecodedIntoLetterboxedFrames) {
  // The segments are served beside the playlist, under the names they have on disk, so that the
  // decoder can fetch them after reading it.
  for (const auto& entry : std::filesystem::directory_iterator(*dir / "hls")) {
    const std::string name = entry.path().filename().string();
    camera.file("/hls/" + name, test_support::slurp(entry.path()),
                {{"Content-Type", name.ends_with(".m3u8") ? "application/vnd.apple.mpegurl" : "video/mp2t"}});
  }
  auto player = gustline::start_camera_player(camera.base_url() + "/hls/live.m3u8", quick());
  ASSERT_TRUE(player.through_decoder());
  // Carried from call to call: it remembers which frame was taken last, so that a take asks for a
  // newer one.
  std::uint64_t seen = 0;
  std::optional<gustline::RgbaImage> last;
  // The playlist is a finished one: the decoder ends after its last frame.
  ASSERT_TRUE(camera_player_eventually([&] {
    if (auto f = gustline::take_new_camera_frame(player, seen)) last = std::move(f);
    return player.shared().frame_counter.load() >= 1 &&
           gustline::camera_status_snapshot(player) == CameraStatus{CameraState::Offline, "stream ended"};
  })) << player.shared().frame_counter.load();
  // A frame may have arrived between the take and the status check in the last round of the wait,
  // so the slot is emptied once more.
  if (auto f = gustline::take_new_camera_frame(player, seen)) last = std::move(f);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->width, 640u);
  EXPECT_EQ(last->height, 360u);
  // 320 x 240 scaled to 480 x 360 with black bars of 80 on either side.
  EXPECT_LE(distance(*last, 20, 180, {0, 0, 0}), 4);
  // The middle of the picture shows the colour of the later frames, so the last frame was kept.
  // The tolerance is wider than for the black bars because video compression shifts a strong
  // colour more.
  EXPECT_LE(distance(*last, 320, 180, test_support::kCameraSecond), 16);
  EXPECT_EQ(last->pixels[3], 255);
  EXPECT_EQ(camera.requests().front().path, "/hls/live.m3u8");
  EXPECT_GT(camera.request_count(), 2u);  // the playlist and its segments
}

TEST_F(CameraStreams, DecoderMissingEndsTheWorkerWithoutALogRecord) {
  test_support::LogCapture log;
  auto options = quick();
  // The name is not installed anywhere, so starting it fails. This has its own state, unlike a
  // stream that ended, and is expected to leave the log without a camera record.
  options.decoder = "gustline-no-such-decoder";
  auto player = gustline::start_camera_player("https://cam.example/live.m3u8", options);
  ASSERT_TRUE(camera_player_eventually(
      [&] { return gustline::camera_status_snapshot(player).state == CameraState::DecoderMissing; }));
  EXPECT_EQ(log.count("gustline::cam"), 0u);
}

// A stand-in decoder that writes `bytes` zero bytes and exits, counting its runs.
std::filesystem::path fake_decoder(const std::filesystem::path& dir, std::size_t bytes) {
  const auto script = dir / "decoder.sh";
  // The run is recorded before any output is written. The number of runs therefore already
  // includes the one in progress, which the comparison with the frame counter relies on. The
  // script ignores its arguments, so the camera link is not opened.
  std::ofstream(script) << "#!/bin/sh\necho run >> \"" << (dir / "runs").string() << "\"\nhead -c " << bytes
                        << " /dev/zero\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return script;
}

std::size_t runs(const std::filesystem::path& dir) {
  return test_support::lines_of(test_support::slurp(dir / "runs")).size();
}

TEST(CameraDecoder, HalfAFrameIsDroppedAndTheStreamRestarts) {
  test_support::TempDir dir;
  auto options = quick();
  // One frame is 921600 bytes, so each run writes 1382400: one frame and a half.
  options.decoder = fake_decoder(dir.path(), 640 * 360 * 4 * 3 / 2).string();
  auto player = gustline::start_camera_player("https://cam.example/live.m3u8", options);
  // When the third run has begun, the first two are over and have delivered one frame each, which
  // is why at least 2 frames are expected below.
  ASSERT_TRUE(camera_player_eventually([&] { return runs(dir.path()) >= 3; }));
  // One whole frame per run; the half frame after it never shows.
  const auto status = gustline::camera_status_snapshot(player);
  // The worker keeps restarting, so the moment of the snapshot decides which of these states is
  // seen. The check rules out the states in which it has given up.
  EXPECT_TRUE(status.state == CameraState::Offline || status.state == CameraState::Connecting ||
              status.state == CameraState::Live);
  EXPECT_GE(player.shared().frame_counter.load(), 2u);
  // If the leftover half were kept for the next run, two runs would yield three frames and the
  // count would exceed the runs.
  EXPECT_LE(player.shared().frame_counter.load(), runs(dir.path()));
  std::uint64_t seen = 0;
  const auto frame = gustline::take_new_camera_frame(player, seen);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->pixels.size(), 640u * 360u * 4u);
}

TEST(CameraDecoder, ReleasingThePlayerDuringThePauseStopsTheWorker) {
  test_support::TempDir dir;
  auto options = quick();
  options.backoff_second = std::chrono::milliseconds(2000);  // a long pause after the first run
  options.decoder = fake_decoder(dir.path(), 0).string();
  // The shared state is held apart from the player, so the worker's last status can still be read
  // after the player is gone.
  std::shared_ptr<const gustline::CameraShared> shared;
  {
    auto player = gustline::start_camera_player("https://cam.example/live.m3u8", options);
    shared = player.shared_handle();
    // Waiting for the end of the first run makes sure that the scope is left during the pause and
    // not while the decoder is running.
    ASSERT_TRUE(camera_player_eventually([&] {
      return gustline::camera_status_snapshot(player) == CameraStatus{CameraState::Offline, "stream ended"};
    }));
    EXPECT_EQ(player.shared().frame_counter.load(), 0u);
  }
  // The pause is 4 s; the worker looks at the flag every quarter of a pause second.
  ASSERT_TRUE(camera_player_eventually(
      [&] { return gustline::camera_status_snapshot(*shared).state == CameraState::Stopped; }));
  // A worker that slept through the pause and then went on would have started the decoder a second
  // time.
  EXPECT_EQ(runs(dir.path()), 1u);
}

class MjpegStream : public CameraStreams {
 protected:
  std::vector<std::string> frames;
  void SetUp() override {
    CameraStreams::SetUp();
    // A skip or a fatal failure in the base SetUp leaves only that function. Without this check
    // the line below would dereference an empty `dir`.
    if (IsSkipped() || HasFatalFailure()) return;
    frames = test_support::camera_fixture_frames(*dir);
  }
};

TEST_F(MjpegStream, ImagesAreDecodedAtTheirOwnSizeUntilTheBodyEnds) {
  camera.route("GET", "/cam.mjpg", [this](const FixtureRequest&) {
    FixtureResponse r{200, {{"Content-Type", "multipart/x-mixed-replace; boundary=gustlineframe"}}, ""};
    // The first image goes out with the body and the others follow 60 ms apart. The gap gives the
    // test time to take the first frame from the slot before the next replaces it.
    r.body = test_support::mjpeg_multipart({frames[0]});
    for (std::size_t i = 1; i < frames.size(); ++i)
      r.parts.emplace_back(std::chrono::milliseconds(60), test_support::mjpeg_multipart({frames[i]}));
    return r;
  });
  auto options = quick();
  options.backoff_second = std::chrono::milliseconds(500);  // a second offline before the next attempt
  auto player = gustline::start_camera_player(camera.base_url() + "/cam.mjpg", options);
  EXPECT_FALSE(player.through_decoder());
  std::uint64_t seen = 0;
  std::optional<gustline::RgbaImage> first;
  ASSERT_TRUE(camera_player_eventually([&] {
    // Nothing more is taken once the first frame is there. `seen` thus stays at that frame, and
    // the take after the stream's end finds the last one as new.
    if (!first) first = gustline::take_new_camera_frame(player, seen);
    return first.has_value();
  }));
  // Images of this kind do not pass through ffmpeg, so they keep their 320 x 240 and get no black
  // bars.
  EXPECT_EQ(first->width, 320u);
  EXPECT_EQ(first->height, 240u);
  EXPECT_LE(distance(*first, 160, 120, test_support::kCameraFirst), 8);
  ASSERT_TRUE(camera_player_eventually([&] {
    return gustline::camera_status_snapshot(player) == CameraStatus{CameraState::Offline, "stream ended"};
  }));
  // All eight images are counted as frames, including those that were replaced in the slot without
  // being taken.
  EXPECT_EQ(player.shared().frame_counter.load(), 8u);
  const auto last = gustline::take_new_camera_frame(player, seen);
  ASSERT_TRUE(last);
  EXPECT_LE(distance(*last, 160, 120, test_support::kCameraSecond), 8);
  const auto req = camera.requests().front();
  EXPECT_EQ(req.header("user-agent"), "gustline-test/1");
}

TEST_F(MjpegStream, AnErrorStatusIsLoggedAndRetried) {
  test_support::LogCapture log;
  camera.route("GET", "/gone.mjpg", [](const FixtureRequest&) {
    return FixtureResponse{404, {{"Content-Type", "text/html"}}, "<html><body>Not Found</body></html>"};
  });
  const std::string link = camera.base_url() + "/gone.mjpg";
  auto player = gustline::start_camera_player(link, quick());
  const std::string error = "HTTP status client error (404 Not Found) for url (" + link + ")";
  // A second request shows that the error did not end the worker. The status is waited for
  // separately, since a new attempt may be under way at this moment.
  ASSERT_TRUE(camera_player_eventually([&] { return camera.request_count() >= 2; }));
  ASSERT_TRUE(camera_player_eventually(
      [&] { return gustline::camera_status_snapshot(player).state == CameraState::Offline; }));
  EXPECT_EQ(gustline::camera_status_snapshot(player).text, error);
  EXPECT_TRUE(log.has("WARN  gustline::cam] camera " + link + ": " + error)) << ::testing::PrintToString(log.lines());
  EXPECT_EQ(player.shared().frame_counter.load(), 0u);
}

// A JPEG whose frame header claims `w` x `h` pixels.
std::string with_claimed_size(std::string jpeg, std::uint16_t w, std::uint16_t h) {
  // The search is for a start-of-frame marker, FF C0 to FF CF. C4, C8 and CC lie in that range but
  // do not start a frame. The bound of nine bytes keeps the writes up to `i + 8` inside the
  // string.
  for (std::size_t i = 0; i + 9 < jpeg.size(); ++i)
    if (static_cast<unsigned char>(jpeg[i]) == 0xFF && (static_cast<unsigned char>(jpeg[i + 1]) & 0xF0) == 0xC0 &&
        static_cast<unsigned char>(jpeg[i + 1]) != 0xC4 && static_cast<unsigned char>(jpeg[i + 1]) != 0xC8 &&
        static_cast<unsigned char>(jpeg[i + 1]) != 0xCC) {
      // After the marker come two bytes of length and one of precision, then the height and the
      // width, each with the high byte first. 60000 is 0xEA60 and is stored as EA 60.
      jpeg[i + 5] = static_cast<char>(h >> 8), jpeg[i + 6] = static_cast<char>(h & 0xFF);
      jpeg[i + 7] = static_cast<char>(w >> 8), jpeg[i + 8] = static_cast<char>(w & 0xFF);
      return jpeg;
    }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

TEST_F(MjpegStream, OversizedAndBrokenImagesAreDroppedBeforeDecoding) {
  test_support::LogCapture log;
  // Only the header is changed, so the image is as small as before and just its claim is huge.
  // Decoded to four bytes a pixel it would need 60000 x 60000 x 4 = 14.4 GB, so it has to be
  // refused by the header alone.
  const std::string huge = with_claimed_size(frames[0], 60000, 60000);
  // The first 40 bytes with an end marker still pass the splitter as a whole image, so it is the
  // decoder that has to reject them.
  const std::string broken = frames[1].substr(0, 40) + "\xFF\xD9";
  camera.route("GET", "/cam.mjpg", [&](const FixtureRequest&) {
    FixtureResponse r{200, {{"Content-Type", "multipart/x-mixed-replace; boundary=gustlineframe"}}, ""};
    r.body = test_support::mjpeg_multipart({huge});
    r.parts.emplace_back(std::chrono::milliseconds(50), test_support::mjpeg_multipart({broken}));
    // The good image comes last: a counted frame shows that the two bad ones did not end the
    // stream.
    r.parts.emplace_back(std::chrono::milliseconds(50), test_support::mjpeg_multipart({frames[7]}));
    return r;
  });
  const std::string link = camera.base_url() + "/cam.mjpg";
  auto player = gustline::start_camera_player(link, quick());
  ASSERT_TRUE(camera_player_eventually([&] { return player.shared().frame_counter.load() >= 1; }));
  std::uint64_t seen = 0;
  const auto f = gustline::take_new_camera_frame(player, seen);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->width, 320u);
  EXPECT_TRUE(log.has("mjpeg frame from " + link + ": image of 60000 x 60000 pixels is larger than 8294400 pixels"))
      << ::testing::PrintToString(log.lines());
  // One record for the oversized image and one for the broken one. There may be more, because the
  // stream is opened again after it ends.
  EXPECT_GE(log.count("mjpeg frame from " + link + ": "), 2u);
}

TEST_F(MjpegStream, ReleasingAStalledStreamStopsTheWorkerAndClosesTheConnection) {
  camera.route("GET", "/cam.mjpg", [this](const FixtureRequest&) {
    FixtureResponse r{200, {{"Content-Type", "multipart/x-mixed-replace; boundary=gustlineframe"}},
                      test_support::mjpeg_multipart({frames[0]})};
    // After its one image the server keeps the connection open and sends nothing, so the worker is
    // waiting for data when the player is released.
    r.stall = true;
    return r;
  });
  std::shared_ptr<const gustline::CameraShared> shared;
  {
    auto player = gustline::start_camera_player(camera.base_url() + "/cam.mjpg", quick());
    shared = player.shared_handle();
    ASSERT_TRUE(camera_player_eventually(
        [&] { return gustline::camera_status_snapshot(player).state == CameraState::Live; }));
    EXPECT_EQ(player.shared().frame_counter.load(), 1u);
  }
  // The worker notices within a second or two and hangs up.
  EXPECT_TRUE(camera_player_eventually([&] { return camera.closed_stalls() == 1; }));
  EXPECT_TRUE(camera_player_eventually(
      [&] { return gustline::camera_status_snapshot(*shared).state == CameraState::Stopped; }));
  // Having hung up, the worker must not treat the closed connection as a lost stream and connect
  // again.
  EXPECT_EQ(camera.request_count(), 1u);
}

}  // namespace
