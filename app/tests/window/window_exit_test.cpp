// The window's exit, timed, in the states that once held it: the drawn
// Close button with the live stream asleep after its volume's last chunk,
// and SIGTERM while an alert sound plays or a new warning is read aloud
// (SDL's disk driver standing in for the sound card, espeak-ng for the
// voice). Each case records how long the exit took (`exit_ms`); the limit it
// checks is only the one past which the window counts as hung.

#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <fmt/chrono.h>
#include <fmt/core.h>

#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tests/window/klot_live.hpp"
#include "app/tests/window_support.hpp"
#include "base/fs.hpp"
#include "base/rfc3339.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/tests/radar/real_chunks.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/alerts_service.hpp"
#include "test-support/audio_fixtures.hpp"
#include "test-support/data.hpp"
#include "test-support/disk_audio.hpp"
#include "test-support/http_server.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(ExitXvfb, RunsTheWindowCases) {
  window_test::run_suite_under_xvfb("ExitOnDisplay");
}

// KLOT's real live volume on the loopback store, the archive's newest volume
// six minutes before it, and the window's clock 30 s after the last chunk:
// the stream joins over the archived volume, takes the whole volume at once
// and then looks for the next one, which never comes.
struct ExitLiveSite {
  test_support::ObjectStoreServer store{{kArchiveBucketName, kChunksBucketName}};
  std::optional<real_chunks::RealLiveVolume> live;

  bool load(const std::filesystem::path& chunks_dir, const std::filesystem::path& volume_path) {
    const auto volume = base::read_build_tree_file(volume_path);
    live = real_chunks::load_real_live_volume(chunks_dir);
    if (!volume || !live) return false;
    live->publish(store);
    put_archived_before_live(store, *live, *volume);
    return true;
  }
  std::map<std::string, std::string> env(const std::filesystem::path& home) {
    auto e = window_env_without_basemap(home);
    for (const auto& b : {kArchiveBucketName, kChunksBucketName})
      add_rewrite(e, test_support::ObjectStoreServer::public_url(b), store.server().base_url() + "/" + b);
    e["GUSTLINE_TEST_NOW"] = base::format_rfc3339(live->uploaded.back() + 30s);
    return e;
  }
  // The stream took the volume's last chunk and went on to look at volume 43.
  bool looks_at_next_volume() const { return looks_past_live(store, *live); }
};

// The drawn Close button (the rightmost window button, 70 points left of
// the window's right edge and 8 below its top) while the stream sleeps
// between looks at a volume that never comes.
TEST(ExitOnDisplay, TheCloseButtonEndsTheWindowWithTheLiveStreamAsleep) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(chunks_dir, "level2/chunks-KLOT");
  GUSTLINE_REQUIRE_DATA(volume_path, "level2/KLOT20220317_000842_V06");
  ExitLiveSite site;
  ASSERT_TRUE(site.load(chunks_dir, volume_path));
  test_support::TempDir home;
  write_settings_past_first_run(home.path());
  std::string why;
  const Child window =
      open_window({"gustline://goto/KLOT,-88.08,41.6,7"}, site.env(home.path()), home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  ASSERT_TRUE(test_support::wait_until([&] { return site.looks_at_next_volume(); }, 180s))
      << window_test::slurp(window.err);

  ASSERT_TRUE(std::filesystem::exists(cache_dir(home.path()) / "instance-token"));
  const auto [status, took] =
      exit_timed(window, [&] { return click_at(home.path(), 1280 - 70 - 10, 8 + 12); });
  EXPECT_EQ(status, 0) << window_test::slurp(window.err);
  EXPECT_LT(took, 60s);
  // The window took no more links from its closing on: its token is gone.
  EXPECT_FALSE(std::filesystem::exists(cache_dir(home.path()) / "instance-token"));
}

// More than a second of sound (not the silence of an open device) in what
// the disk driver wrote: 48 kHz, two channels of floats.
bool exit_sound_heard(const std::filesystem::path& file) {
  const auto left = test_support::read_disk_audio_channel(file, 2, 0);
  const auto extent = test_support::sound_extent(left, 0.01f);
  return extent && extent->size() > 48'000u;
}

// The new scan's sound is a file two minutes long: the live stream's first
// volume, newer than the archived one on screen, starts it; SIGTERM while it
// plays ends the window without waiting for the sound's end.
TEST(ExitOnDisplay, SigtermEndsTheWindowWhileAnAlertSoundPlays) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(chunks_dir, "level2/chunks-KLOT");
  GUSTLINE_REQUIRE_DATA(volume_path, "level2/KLOT20220317_000842_V06");
  const auto sound = test_support::tone_mp3(440, 120.0, 48'000, 1);
  if (!sound) GTEST_SKIP() << "lame is missing (scripts/setup installs it)";
  ExitLiveSite site;
  ASSERT_TRUE(site.load(chunks_dir, volume_path));
  test_support::TempDir home;
  gustline::Settings settings = gustline::default_settings();
  settings.setup_done = true;
  settings.scan_chime = true;
  settings.scan_sound = gustline::alert_sound::Custom{sound->string()};
  settings.alert_volume = 0.5f;
  ASSERT_TRUE(gustline::try_save_settings_in(config_dir(home.path()), settings));
  auto env = site.env(home.path());
  const auto played = home.path() / "played.raw";
  env["SDL_AUDIODRIVER"] = "disk";
  env["SDL_DISKAUDIOFILE"] = played.string();
  std::string why;
  const Child window = open_window({"gustline://goto/KLOT,-88.08,41.6,7"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  // A second of the sound written out: it plays.
  ASSERT_TRUE(test_support::wait_until([&] { return exit_sound_heard(played); }, 180s))
      << window_test::slurp(window.err);

  const auto [status, took] = exit_timed(window, SIGTERM);
  EXPECT_EQ(status, 0) << window_test::slurp(window.err);
  EXPECT_LT(took, 60s);
  // Cut short: well under the two minutes of the file reached the output.
  const auto left = test_support::read_disk_audio_channel(played, 2, 0);
  EXPECT_LT(left.size(), 48'000u * 60);
}

// A new warning read aloud: the speech program (a stand-in for the neural
// one, speaking with espeak-ng, slowly, as WAV on its standard output) is
// played through the audio output. The alerts service answers nothing at
// the start (the first answer only primes the new-warning check) and the
// Oklahoma warnings from the next poll, two minutes later, on; SIGTERM while
// the warning is being read ends the window without waiting for the end.
TEST(ExitOnDisplay, SigtermEndsTheWindowWhileAWarningIsReadAloud) {
  GUSTLINE_WINDOW_CASE();
  test_support::TempDir home;
  const auto voice = home.path() / "voice.onnx";
  std::ofstream(voice) << "model";
  const auto speaker = home.path() / "piper";
  const auto said = home.path() / "said.txt";
  std::ofstream(speaker) << "#!/bin/sh\nPATH=/usr/bin:/bin\ncat > '" << said.string()
                         << "'\nexec espeak-ng --stdout -s 80 -f '" << said.string() << "'\n";
  std::filesystem::permissions(speaker, std::filesystem::perms::owner_all);

  test_support::FixtureServer server;
  test_support::serve_alert_zones(server);
  std::atomic<int> polls{0};
  const std::string warnings = test_support::alerts_fixture("active.geojson");
  server.route("GET", "/alerts/active", [&](const test_support::FixtureRequest&) {
    return test_support::geojson_answer(polls++ == 0 ? R"({"type":"FeatureCollection","features":[]})"
                                                     : warnings);
  });
  gustline::Settings settings = gustline::default_settings();
  settings.setup_done = true;
  settings.speak_warnings = true;
  settings.alert_sound = false;  // the voice alone
  settings.piper_path = speaker.string();
  settings.piper_voice = voice.string();
  ASSERT_TRUE(gustline::try_save_settings_in(config_dir(home.path()), settings));
  auto env = window_env_without_basemap(home.path());
  add_rewrite(env, std::string(dezova::service::kNwsApi), server.base_url());
  env["GUSTLINE_TEST_NOW"] = "2024-05-07T02:40:00Z";  // while the fixture's warnings are in force
  const auto played = home.path() / "played.raw";
  env["SDL_AUDIODRIVER"] = "disk";
  env["SDL_DISKAUDIOFILE"] = played.string();
  std::string why;
  const Child window = open_window({"gustline://goto/KTLX,-97.2778,35.3334,8"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  // The standing feeds come round every two minutes: the second poll brings the warnings.
  ASSERT_TRUE(test_support::wait_until([&] { return !window_test::slurp(said).empty(); }, 300s))
      << "nothing was read aloud\n"
      << window_test::slurp(window.err);
  // A second of the reading written out: the voice is speaking.
  ASSERT_TRUE(test_support::wait_until([&] { return exit_sound_heard(played); }, 120s))
      << window_test::slurp(window.err);

  const auto [status, took] = exit_timed(window, SIGTERM);
  EXPECT_EQ(status, 0) << window_test::slurp(window.err);
  EXPECT_LT(took, 60s);
}

}  // namespace
