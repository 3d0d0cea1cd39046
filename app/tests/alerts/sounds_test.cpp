// Alert sounds played through SDL's disk driver: what reaches the output
// file is measured (length, silence, frequency, level), not the generator.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <thread>

#include "app/alerts/sounds.hpp"
#include "base/runtime.hpp"
#include "test-support/audio_fixtures.hpp"
#include "test-support/disk_audio.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

constexpr double kRate = 48'000.0;
constexpr std::size_t kPerMs = 48;

std::vector<float> play_to_disk(const AlertSound& sound, float volume, const test_support::TempDir& dir) {
  test_support::DiskAudio disk(dir.path() / "out.raw");
  run_alert_sound(PlayRequest{sound, volume});
  return test_support::read_disk_audio_channel(disk.file(), 2, 0);
}

struct ToneWindow {
  double from_ms, to_ms;  // from the sound's first sample
  double hz;
  double amplitude;
};

struct BuiltinCase {
  const char* name;
  AlertSound sound;
  double audible_ms;  // first to last non-silent sample
  std::vector<ToneWindow> tones;
  // Windows that must be silent (the gaps of Alarm and Pulse).
  std::vector<std::pair<double, double>> gaps;
};

TEST(AlertSoundsOnDisk, BuiltinSoundsHaveTheirLengthsTonesAndGaps) {
  using namespace alert_sound;
  const std::vector<BuiltinCase> cases = {
      {"Chime", Chime{}, 600, {{25, 275, 880, 1.0}, {285, 595, 660, 1.0}}, {}},
      {"Ding", Ding{}, 220, {{15, 215, 1047, 1.0}}, {}},
      {"Siren",
       Siren{},
       800,
       {{5, 195, 600, 1.0}, {205, 395, 900, 1.0}, {405, 595, 600, 1.0}, {605, 795, 900, 1.0}},
       {}},
      // Ends with its third silence: the audible part is 660 of 750 ms.
      {"Alarm",
       Alarm{},
       660,
       {{5, 155, 950, 1.0}, {255, 405, 950, 1.0}, {505, 655, 950, 1.0}},
       {{161, 249}, {411, 499}}},
      {"Pulse",
       Pulse{},
       430,
       {{2, 68, 440, 1.0}, {122, 188, 440, 1.0}, {362, 428, 440, 1.0}},
       {{71, 119}, {191, 239}, {311, 359}}},
      {"Eas", Eas{}, 2000, {{40, 1990, 853, 0.5}, {40, 1990, 960, 0.5}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir dir;
    const auto s = play_to_disk(c.sound, 1.0f, dir);
    const auto extent = test_support::sound_extent(s);
    ASSERT_TRUE(extent);
    // A few samples' slack for a tone that ends near a zero crossing.
    EXPECT_NEAR(static_cast<double>(extent->size()), c.audible_ms * kPerMs, 3.0);
    for (const auto& t : c.tones) {
      const auto first = extent->first + static_cast<std::size_t>(t.from_ms * kPerMs);
      const auto n = static_cast<std::size_t>((t.to_ms - t.from_ms) * kPerMs);
      EXPECT_NEAR(test_support::tone_amplitude(s, first, n, t.hz, kRate), t.amplitude, 0.03) << t.hz << " Hz";
      // A neighbouring frequency is absent: the tone is the one named.
      EXPECT_LT(test_support::tone_amplitude(s, first, n, t.hz * 1.25, kRate), 0.05) << t.hz << " Hz";
    }
    for (const auto& [from, to] : c.gaps) {
      const auto first = extent->first + static_cast<std::size_t>(from * kPerMs);
      EXPECT_EQ(test_support::peak(s, first, first + static_cast<std::size_t>((to - from) * kPerMs)), 0.0f);
    }
  }
}

TEST(AlertSoundsOnDisk, ChimeStartsSilentAndItsSecondToneStartsAtFullGain) {
  test_support::TempDir dir;
  const auto s = play_to_disk(alert_sound::Chime{}, 1.0f, dir);
  const auto extent = test_support::sound_extent(s);
  ASSERT_TRUE(extent);
  // The first non-silent sample is the fade's second (the first has gain 0).
  const std::size_t start = extent->first - 1;
  EXPECT_EQ(s[start], 0.0f);
  EXPECT_NEAR(s[start + 1], std::sin(2 * std::numbers::pi * 880 * 2 / kRate) / 960.0, 1e-6);
  // Halfway through the fade the gain is one half.
  EXPECT_NEAR(test_support::peak(s, start + 470, start + 490), 0.5, 0.02);
  const std::size_t second = start + 280 * kPerMs;
  EXPECT_NEAR(s[second], std::sin(2 * std::numbers::pi * 660 / kRate), 1e-6);
}

TEST(AlertSoundsOnDisk, VolumeIsClampedAndScalesEverySample) {
  struct Case {
    float volume;
    float peak;
  };
  for (const Case& c : {Case{1.5f, 1.0f}, Case{0.5f, 0.5f}, Case{0.2f, 0.2f}, Case{-0.2f, 0.0f}}) {
    SCOPED_TRACE(c.volume);
    test_support::TempDir dir;
    const auto s = play_to_disk(alert_sound::Siren{}, c.volume, dir);
    ASSERT_FALSE(s.empty()) << "the device was open and wrote frames";
    EXPECT_NEAR(test_support::peak(s, 0, s.size()), c.peak, 1e-3);
  }
  // At 0.5 each sample is exactly half the full-volume one.
  test_support::TempDir a, b;
  const auto full = play_to_disk(alert_sound::Ding{}, 1.0f, a);
  const auto half = play_to_disk(alert_sound::Ding{}, 0.5f, b);
  const auto ef = test_support::sound_extent(full), eh = test_support::sound_extent(half);
  ASSERT_TRUE(ef && eh);
  ASSERT_EQ(ef->size(), eh->size());
  for (std::size_t i = 0; i < ef->size(); ++i)
    ASSERT_EQ(half[eh->first + i], full[ef->first + i] * 0.5f) << i;
}

TEST(AlertSoundsOnDisk, CustomFilesPlayOrFallBackToChime) {
  test_support::TempDir dir;
  const auto text_wav = dir.path() / "not-really.wav";
  std::ofstream(text_wav) << "this is a plain text file\n";
  const std::string missing = (dir.path() / "absent.wav").string();
  // A pipe with no writer would hold a plain read, and the player's thread, for ever.
  const std::string pipe = (dir.path() / "pipe.wav").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string logged;
  };
  for (const Case& c :
       {Case{missing, "alert sound file open failed (" + missing + "): cannot open " + missing +
                          ": No such file or directory"},
        Case{pipe, "alert sound file open failed (" + pipe + "): " + pipe + " is not a regular file"},
        Case{text_wav.string(), "alert sound decode failed (" + text_wav.string() + "): "}}) {
    SCOPED_TRACE(c.path);
    test_support::LogCapture log;
    const auto s = play_to_disk(alert_sound::Custom{c.path}, 1.0f, dir);
    EXPECT_TRUE(log.has(c.logged)) << (log.lines().empty() ? "" : log.lines().back());
    const auto extent = test_support::sound_extent(s);
    ASSERT_TRUE(extent);
    EXPECT_NEAR(static_cast<double>(extent->size()), 600.0 * kPerMs, 3.0);
    EXPECT_NEAR(test_support::tone_amplitude(s, extent->first + 25 * kPerMs, 250 * kPerMs, 880, kRate), 1.0,
                0.03);
  }
}

TEST(AlertSoundsOnDisk, CustomMp3PlaysWholeAtItsOwnRateAndTheVolume) {
  const auto mp3 = test_support::tone_mp3(1000, 0.5, 44'100, 2);
  ASSERT_TRUE(mp3) << "lame could not make the fixture";
  test_support::TempDir dir;
  test_support::LogCapture log;
  const auto s = play_to_disk(alert_sound::Custom{mp3->string()}, 0.5f, dir);
  EXPECT_FALSE(log.has("alert sound"));
  const auto extent = test_support::sound_extent(s, 1e-3f);
  ASSERT_TRUE(extent);
  // 500 ms of tone, give or take the encoder's padding frames.
  EXPECT_NEAR(static_cast<double>(extent->size()) / kPerMs, 500.0, 60.0);
  const auto mid = extent->first + 100 * kPerMs;
  // Resampled to the device: still 1 kHz, the file's 0.5 at volume 0.5.
  EXPECT_NEAR(test_support::tone_amplitude(s, mid, 200 * kPerMs, 1000, kRate), 0.25, 0.02);
  EXPECT_LT(test_support::tone_amplitude(s, mid, 200 * kPerMs, 1000 * 44'100.0 / 48'000.0, kRate), 0.02);
}

TEST(AlertSoundsOnDisk, TwoRequestsCloseTogetherOverlapAndBothPlayInFull) {
  test_support::TempDir dir;
  test_support::DiskAudio disk(dir.path() / "out.raw");
  // Two sounds of different tones: two copies of one sound would add or
  // cancel by the phase their start times happen to give.
  base::Runtime runtime({.worker_threads = 1, .blocking_threads = 1});
  const auto played = [&] {
    return test_support::sound_extent(test_support::read_disk_audio_channel(disk.file(), 2, 0));
  };
  play_alert_sound(runtime, alert_sound::Siren{}, 0.4f);
  // The second request comes while the first is being played.
  ASSERT_TRUE(test_support::wait_until([&] { return played().has_value(); }, std::chrono::seconds(60),
                                       std::chrono::milliseconds(5)));
  play_alert_sound(runtime, alert_sound::Eas{}, 0.4f);
  // Both threads hold the output until played; then it closes. Waited for
  // until the output holds at least the second sound's length, so the idle
  // wait cannot come before the second thread took the output.
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        const auto e = played();
        return e && e->size() >= 2000 * kPerMs - kPerMs;
      },
      std::chrono::seconds(60), std::chrono::milliseconds(20)));
  ASSERT_TRUE(audio::wait_idle(10'000));
  const auto s = test_support::read_disk_audio_channel(disk.file(), 2, 0);
  const auto extent = test_support::sound_extent(s);
  ASSERT_TRUE(extent);
  // One sound after the other would take 2.8 s; overlapped they take the 2 s
  // of the second or a little over (how much depends on how fast the first
  // started: on a loaded machine both may begin in one device block, and the
  // tone's first sample, sin 0, is under the extent's threshold).
  EXPECT_GE(extent->size(), 2000 * kPerMs - kPerMs);
  EXPECT_LT(extent->size(), 2500 * kPerMs);
  // While both play, the level is above what one sound alone reaches (0.4).
  EXPECT_GT(test_support::peak(s, extent->first + 500 * kPerMs, extent->first + 790 * kPerMs), 0.45f);
}

// A sound holds its runtime's shutdown only until the stop: a long sound of
// the user's is cut short when the window closes, not played to its end.
TEST(AlertSoundsOnDisk, TheRuntimesShutdownCutsALongSoundShort) {
  const auto mp3 = test_support::tone_mp3(1000, 30, 48'000, 1);
  ASSERT_TRUE(mp3) << "lame could not make the fixture";
  test_support::TempDir dir;
  test_support::DiskAudio disk(dir.path() / "out.raw");
  {
    base::Runtime runtime({.worker_threads = 1, .blocking_threads = 1});
    play_alert_sound(runtime, alert_sound::Custom{mp3->string()}, 0.5f);
    // Playing once the device has written the tone's first samples (the
    // device writes silence while the file is decoded).
    const auto started = [&] {
      return test_support::sound_extent(test_support::read_disk_audio_channel(disk.file(), 2, 0)).has_value();
    };
    for (int i = 0; i < 2000 && !started(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(started());
    runtime.shutdown();
  }
  ASSERT_TRUE(audio::wait_idle(10'000));
  const auto s = test_support::read_disk_audio_channel(disk.file(), 2, 0);
  const auto extent = test_support::sound_extent(s);
  ASSERT_TRUE(extent);
  EXPECT_LT(extent->size(), 15'000 * kPerMs) << "less than half of the 30 s sound played";
}

TEST(AlertSoundsWithoutDevice, NoOutputIsLoggedAndNothingPlays) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  test_support::LogCapture log;
  run_alert_sound(PlayRequest{alert_sound::Chime{}, 1.0f});
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(log.count("no audio output for alert sound: "), 1u);
  EXPECT_TRUE(audio::wait_idle(0));
}

}  // namespace
}  // namespace gustline
