// The weather-radio player against a loopback relay streaming a real MP3
// (made by lame from a tone), reached through the rewrite seam, with the
// audio written by SDL's disk driver.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/alerts/audio_output.hpp"
#include "app/alerts/radio.hpp"
#include "base/http.hpp"
#include "test-support/audio_fixtures.hpp"
#include "test-support/disk_audio.hpp"
#include "test-support/http_server.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

const std::string kRelay = "https://relay.example.org";
const std::string kUrl = kRelay + "/kec83.mp3";

std::string mp3_bytes() {
  const auto path = test_support::tone_mp3(440, 3.0, 44'100, 2);
  if (!path) return {};
  std::ifstream in(*path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

template <class Pred>
bool radio_eventually(Pred pred, std::chrono::milliseconds limit = 10s) {
  for (auto waited = 0ms; waited < limit; waited += 10ms) {
    if (pred()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return pred();
}

class RadioTest : public ::testing::Test {
 protected:
  test_support::TempDir dir;
  test_support::FixtureServer relay;
  test_support::DiskAudio disk{dir.path() / "radio.raw"};
  std::string mp3 = mp3_bytes();
  std::mutex pauses_mutex;
  std::vector<int> pauses;

  void SetUp() override {
    ASSERT_FALSE(mp3.empty()) << "lame could not make the fixture";
    base::set_process_rewrites({{kRelay, relay.base_url()}});
  }
  void TearDown() override { base::set_process_rewrites({}); }

  RadioOptions options(std::chrono::milliseconds stall = 30s) {
    RadioOptions o;
    o.stall_timeout = stall;
    o.pause_second = 5ms;
    o.on_pause = [this](int p) {
      std::lock_guard lock(pauses_mutex);
      pauses.push_back(p);
    };
    return o;
  }
  std::vector<int> pause_list() {
    std::lock_guard lock(pauses_mutex);
    return pauses;
  }
  // The head and the first 8 KiB at once, then nothing more.
  void serve_stalling() {
    relay.route("GET", "/kec83.mp3", [this](const test_support::FixtureRequest&) {
      test_support::FixtureResponse r{200, {{"Content-Type", "audio/mpeg"}}, mp3.substr(0, 8192), 0ms};
      r.stall = true;
      return r;
    });
  }
};

// Holds the player in its first pause until the test lets it go.
class RadioPauseGate {
 public:
  void hold() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return open_; });
  }
  void open() {
    std::lock_guard lock(m_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

TEST_F(RadioTest, PlaysTheStreamAtItsVolumeThenReconnectsWhenItEnds) {
  relay.route("GET", "/kec83.mp3", [this](const test_support::FixtureRequest&) {
    test_support::FixtureResponse r{200, {{"Content-Type", "audio/mpeg"}}, mp3.substr(0, 4096), 0ms};
    for (std::size_t at = 4096; at < mp3.size(); at += 4096) r.parts.emplace_back(1ms, mp3.substr(at, 4096));
    return r;
  });
  test_support::LogCapture log;
  auto o = options();
  o.pause_second = 200ms;
  // Each connection opens the output anew, which starts a new disk file: the
  // reconnect must not begin before the first connection's file is read, so
  // the first pause waits for the test, however late a loaded machine lets
  // the test look.
  RadioPauseGate gate;
  o.on_pause = [this, &gate](int p) {
    bool first = false;
    {
      std::lock_guard lock(pauses_mutex);
      pauses.push_back(p);
      first = pauses.size() == 1;
    }
    if (first) gate.hold();
  };
  WeatherRadio radio(o);
  struct GateOpener {
    RadioPauseGate& gate;
    ~GateOpener() { gate.open(); }  // a failed check never leaves the player held
  } opener{gate};
  ASSERT_TRUE(radio.play(kUrl, 2.0f));  // clamped to 1.0
  EXPECT_TRUE(radio_eventually([&] { return std::holds_alternative<nwr_status::Playing>(radio.status()); }));
  // The stream ends: "stream ended", and the player waits in its pause.
  ASSERT_TRUE(radio_eventually([&] { return !pause_list().empty(); }, 120s));
  EXPECT_EQ(radio.status(), NwrStatus(nwr_status::Message{"stream ended"}));
  ASSERT_TRUE(audio::wait_idle(60'000));
  const auto s = test_support::read_disk_audio_channel(disk.file(), 2, 0);
  gate.open();
  // After the 2 s (here 400 ms) pause of the schedule, a new request.
  EXPECT_TRUE(radio_eventually([&] { return relay.request_count() >= 2; }, 60s));
  EXPECT_EQ(pause_list().front(), 2);
  radio.stop();
  EXPECT_EQ(radio.status(), NwrStatus(nwr_status::Stopped{}));
  EXPECT_FALSE(radio.running());
  EXPECT_FALSE(log.has("NWR stream")) << "an ended stream is no error";
  EXPECT_EQ(relay.requests().at(0).path, "/kec83.mp3");

  const auto extent = test_support::sound_extent(s, 1e-3f);
  ASSERT_TRUE(extent);
  // The relay's 0.5 tone at full volume (not 2.0), resampled to the
  // device's rate without breaks (a break at every block would smear it).
  EXPECT_NEAR(test_support::tone_amplitude(s, extent->first + 4800, 24'000, 440, 48'000), 0.5, 0.06);
  // Decoding runs ahead of playback by at most 41 blocks (about a second),
  // which are dropped when the connection ends.
  EXPECT_GT(extent->size(), 48'000u) << "most of the 3 s stream played";
}

TEST_F(RadioTest, NotFoundIsLoggedAndRetriedWithAGrowingPause) {
  test_support::LogCapture log;
  WeatherRadio radio(options());
  ASSERT_TRUE(radio.play(kUrl, 0.5f));
  EXPECT_TRUE(radio_eventually([&] { return pause_list().size() >= 8; }));
  radio.stop();
  const auto p = pause_list();
  ASSERT_GE(p.size(), 8u);
  EXPECT_EQ(std::vector<int>(p.begin(), p.begin() + 8), (std::vector<int>{2, 4, 8, 16, 32, 60, 60, 60}));
  EXPECT_TRUE(
      log.has("NWR connect " + kUrl + ": HTTP status client error (404 Not Found) for url (" + kUrl + ")"));
  EXPECT_TRUE(log.has("NWR stream " + kUrl + ": stream not recognised as MPEG audio"));
  EXPECT_EQ(radio.status(), NwrStatus(nwr_status::Stopped{}));
}

TEST_F(RadioTest, AnHtmlPageIsNotMpegAudio) {
  relay.route("GET", "/kec83.mp3", [](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200,
                                         {{"Content-Type", "text/html"}},
                                         "<html><body><h1>Stream offline</h1><p>Try later.</p></body></html>",
                                         0ms};
  });
  test_support::LogCapture log;
  WeatherRadio radio(options());
  ASSERT_TRUE(radio.play(kUrl, 0.5f));
  EXPECT_TRUE(radio_eventually([&] { return relay.request_count() >= 2; }));
  radio.stop();
  EXPECT_GE(log.count("NWR stream " + kUrl + ": stream not recognised as MPEG audio"), 1u);
  EXPECT_FALSE(log.has("NWR connect")) << "the page itself was served";
}

TEST_F(RadioTest, AStalledStreamEndsAtItsTimeOutAndReconnects) {
  serve_stalling();
  test_support::LogCapture log;
  WeatherRadio radio(options(1s));
  ASSERT_TRUE(radio.play(kUrl, 0.5f));
  EXPECT_TRUE(radio_eventually([&] { return relay.request_count() >= 2; }, 20s));
  EXPECT_TRUE(log.has("NWR read " + kUrl + ": ")) << "the low-speed time-out ended the read";
  EXPECT_GE(relay.closed_stalls(), 1u);
  radio.stop();
}

TEST_F(RadioTest, StopWhileStalledClosesTheConnectionAtOnce) {
  serve_stalling();
  WeatherRadio radio(options(120s));
  ASSERT_TRUE(radio.play(kUrl, 0.5f));
  ASSERT_TRUE(radio_eventually([&] { return std::holds_alternative<nwr_status::Playing>(radio.status()); }));
  const auto t0 = std::chrono::steady_clock::now();
  radio.stop();
  // Bounded far below the 120 s stall time-out: Stop does not wait for it.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 10s);
  EXPECT_EQ(radio.status(), NwrStatus(nwr_status::Stopped{}));
  EXPECT_TRUE(radio_eventually([&] { return relay.closed_stalls() == 1; }, 5s));
  EXPECT_EQ(relay.request_count(), 1u);
}

TEST_F(RadioTest, ASecondPlayNeverLeavesTwoPlayers) {
  serve_stalling();
  WeatherRadio radio(options(120s));
  ASSERT_TRUE(radio.play(kUrl, 0.5f));
  ASSERT_TRUE(radio_eventually([&] { return std::holds_alternative<nwr_status::Playing>(radio.status()); }));
  ASSERT_TRUE(radio.play(kUrl, 0.5f));
  // The first connection was closed before the second was made.
  EXPECT_EQ(relay.closed_stalls(), 1u);
  ASSERT_TRUE(radio_eventually([&] { return std::holds_alternative<nwr_status::Playing>(radio.status()); }));
  EXPECT_EQ(relay.request_count(), 2u);
  EXPECT_TRUE(radio.running());
  // The destructor stops and joins the second one.
}

TEST(RadioAddresses, OnlyHttpAndHttpsArePlayed) {
  const std::pair<const char*, bool> cases[] = {
      {"http://relay.example.org/a.mp3", true},
      {"HTTPS://relay.example.org:8443/a?x=1", true},
      {"file:///etc/passwd", false},
      {"ftp://relay.example.org/a.mp3", false},
      {"rtsp://relay.example.org/a", false},
      {"javascript:alert(1)", false},
      {"relay.example.org/a.mp3", false},
      {"", false},
  };
  for (const auto& [url, ok] : cases) {
    EXPECT_EQ(check_radio_url(url).has_value(), ok) << url;
    if (ok) continue;  // playing one would reach out to the network
    WeatherRadio radio;
    const auto played = radio.play(url, 0.0f);
    ASSERT_FALSE(played) << url;
    EXPECT_EQ(played.error(), "a radio stream address must be an http or https URL");
    EXPECT_FALSE(radio.running());
  }
}

}  // namespace
}  // namespace gustline
