// Speech through real programs: a stand-in for the neural program that
// records what it was given and speaks with espeak-ng as WAV on its
// standard output, and espeak-ng itself as the system voice.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "app/alerts/audio_output.hpp"
#include "app/alerts/speech.hpp"
#include "test-support/disk_audio.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

namespace fs = std::filesystem;

// A program that writes its arguments (one a line) and its input beside
// itself, then runs `then` (shell text of the fixture, never of the test's input).
fs::path write_program(const fs::path& dir, const std::string& name, const std::string& then) {
  const auto p = dir / name;
  // PATH is set inside the script because one test points the process's PATH at the temp
  // directory, where cat and sleep could not be found. The `cat` line runs until standard input
  // ends, so `then` starts only after the caller has closed the input. The unnamed stream is
  // destroyed at the end of this statement, which flushes and closes the script before it is made
  // executable and run.
  std::ofstream(p) << "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                   << "printf '%s\\n' \"$@\" > '" << (dir / (name + ".args")).string() << "'\n"
                   << "cat > '" << (dir / (name + ".input")).string() << "'\n"
                   << then << "\n";
  ::chmod(p.c_str(), 0755);
  return p;
}

// `dir` has to stay the first member: `voice` and `spoken` are initialised from its path, and
// members are built in declaration order. GoogleTest makes a new fixture for each test, so files
// left by one test are not seen by another.
struct SpeechFixture : ::testing::Test {
  test_support::TempDir dir;
  fs::path voice = dir.path() / "en_US-test.onnx";
  fs::path spoken = dir.path() / "system-voice.wav";
  void SetUp() override { std::ofstream(voice) << "model"; }
  PiperConfig piper;  // none: the external program is skipped

  // The system voice of the tests: espeak-ng writing a file, the text after "--".
  std::vector<SpeechEngineCandidate> system_voice(const std::string& text) const {
    // With `-w` the voice writes a file instead of playing sound, so the presence of `spoken` is
    // the tests' evidence that the system voice was used.
    return {{"/usr/bin/espeak-ng", {"-w", spoken.string(), "--", text}}};
  }
};

TEST_F(SpeechFixture, ExternalProgramGetsItsArgumentsAndTheBareTextAndItsWavPlays) {
  // The script is started by its absolute path, so `$0.input` names the file that its own `cat`
  // has just filled. The WAV on standard output therefore speaks exactly the text that arrived on
  // standard input.
  const auto program = write_program(dir.path(), "piper", "exec espeak-ng --stdout -f \"$0.input\"");
  // Both settings carry stray blanks or a line end. The arguments expected below hold the bare
  // voice path, so this also checks that the values are trimmed.
  piper = piper_config("  " + program.string() + "\n", " " + voice.string() + " ");
  test_support::DiskAudio disk(dir.path() / "out.raw");
  test_support::LogCapture log;
  const std::string text = "Tornado warning for Cleveland County until 5:45 PM.";
  speak_text(text, piper, system_voice(text));

  // An exact comparison of the whole file: a missing, additional or reordered argument would
  // change the lines.
  EXPECT_EQ(test_support::slurp(dir.path() / "piper.args"),
            "--model\n" + voice.string() + "\n--output_file\n-\n");
  EXPECT_EQ(test_support::slurp(dir.path() / "piper.input"), text) << "no line end is added";
  EXPECT_FALSE(fs::exists(spoken)) << "the system voice is not tried once the program produced audio";
  EXPECT_FALSE(log.has("piper failed"));

  // Played before speaking returned; the output is let go soon after.
  for (int i = 0; i < 500 && !fs::exists(disk.file()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The capture may be read only once the output is idle; earlier it could hold just the start of
  // the sentence and the length check would fail.
  ASSERT_TRUE(audio::wait_idle(20'000));
  const auto s = test_support::read_disk_audio_channel(disk.file(), 2, 0);
  const auto extent = test_support::sound_extent(s, 0.01f);
  ASSERT_TRUE(extent) << "the spoken WAV reached the output";
  EXPECT_GT(extent->size(), 48'000u) << "a sentence lasts more than a second";
  EXPECT_FALSE(log.has("speech audio decode failed"));
}

TEST_F(SpeechFixture, FailuresOfTheExternalProgramFallBackToTheSystemVoice) {
  struct Case {
    const char* name;
    // An empty program selects the default name, which is looked up on the search path, whereas a
    // program that is set has to be an absolute path.
    std::string program;  // "" for the default name on the search path
    std::string voice;
    std::string logged;  // "" for nothing about the program
    bool program_runs;
  };
  const auto exits_1 = write_program(dir.path(), "fails", "exit 1");
  const auto silent = write_program(dir.path(), "silent", "exit 0");
  const auto not_exec = dir.path() / "not-executable";
  // No chmod follows, so the file is a valid script without the execute permission, which is what
  // the last case needs.
  std::ofstream(not_exec) << "#!/bin/sh\nexit 0\n";
  const std::vector<Case> cases = {
      {"voice empty", exits_1.string(), "", "", false},
      {"voice missing", exits_1.string(), (dir.path() / "absent.onnx").string(), "", false},
      {"default program not installed", "", voice.string(), "", false},
      {"exit code 1", exits_1.string(), voice.string(),
       "piper failed, falling back: piper exited exit code: 1", true},
      {"no audio written", silent.string(), voice.string(),
       "piper failed, falling back: piper exited exit code: 0", true},
      {"relative path", "fails", voice.string(), "piper path ignored: fails is not an absolute path", false},
      {"not executable", not_exec.string(), voice.string(), "is not an absolute path to an executable file",
       false},
  };
  // No "piper" anywhere on the search path.
  const std::string saved_path = getenv("PATH");
  // The directory holds `fails` but no `piper`. The default name is therefore not found, while the
  // relative "fails" would be found by a search and must be refused all the same. The system voice
  // is named by its absolute path, so it still runs.
  setenv("PATH", dir.path().c_str(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Traces of the previous case are removed, otherwise its WAV or argument file would satisfy
    // this case's checks. Removing a file that is absent is no error.
    fs::remove(spoken);
    fs::remove(dir.path() / "fails.args");
    piper = piper_config(c.program, c.voice);
    test_support::LogCapture log;
    speak_text("Severe thunderstorm warning.", piper, system_voice("Severe thunderstorm warning."));
    // A plain WAV header is 44 bytes, so more than 1000 bytes means that samples were written and
    // not just an empty file.
    EXPECT_GT(fs::file_size(spoken), 1000u) << "the system voice spoke";
    if (c.logged.empty())
      EXPECT_FALSE(log.has("piper"));
    else
      EXPECT_TRUE(log.has(c.logged)) << (log.lines().empty() ? "(no log)" : log.lines().front());
    // Only `fails` leaves this argument file. For "no audio written" the program does run, but it
    // records into `silent.args`, hence the second half of the condition.
    EXPECT_EQ(fs::exists(dir.path() / "fails.args"), c.program_runs && c.program == exits_1.string());
    EXPECT_FALSE(log.has("speech failed"));
  }
  // The environment belongs to the whole process, so tests that run later would otherwise inherit
  // the temp directory as their search path.
  setenv("PATH", saved_path.c_str(), 1);
}

TEST_F(SpeechFixture, TextThatLooksLikeOptionsOrQuotesReachesTheVoiceAsOneArgument) {
  const auto recorder = write_program(dir.path(), "voice", "exit 0");
  // If a shell saw this text, it would expand the substitutions and split at the blanks. The
  // recorder prints one line per argument, so exactly two lines, "--" and the unchanged text, show
  // that it was passed on whole.
  const std::string text = "--help it's \"quoted\"; $(rm -rf x) `id`";
  speak_text(text, piper, {{recorder.string(), {"--", text}}});
  EXPECT_EQ(test_support::slurp(dir.path() / "voice.args"), "--\n" + text + "\n");
}

TEST_F(SpeechFixture, EveryEngineFailingIsLoggedOnce) {
  test_support::LogCapture log;
  // The two candidates fail in different ways, one by its exit code and one because it cannot be
  // started. Both must lead on to the next candidate, and the single record comes after the last.
  const auto exits_3 = write_program(dir.path(), "three", "exit 3");
  speak_text("hello", piper,
             {{exits_3.string(), {"--", "hello"}}, {(dir.path() / "absent").string(), {"--", "hello"}}});
  EXPECT_EQ(log.count("speech failed: no speech engine found (tried spd-say / espeak)"), 1u);
}

TEST_F(SpeechFixture, UndecodableProgramOutputIsLoggedAndNotSpokenTwice) {
  // The program exits with 0 and has written something, so it counts as having spoken. That the
  // bytes are no audio shows only when they are decoded, which is past the point where another
  // engine would be tried.
  const auto program = write_program(dir.path(), "garbage", "printf 'this is not audio'");
  piper = piper_config(program.string(), voice.string());
  test_support::DiskAudio disk(dir.path() / "out.raw");
  test_support::LogCapture log;
  speak_text("hello", piper, system_voice("hello"));
  // Speaking may return before the decoder has reported, so the record is waited for, up to 500 x
  // 10 ms = 5 s.
  for (int i = 0; i < 500 && !log.has("speech audio decode failed: "); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(log.has("speech audio decode failed: "));
  EXPECT_FALSE(fs::exists(spoken)) << "a playback failure does not fall back";
  EXPECT_TRUE(audio::wait_idle(5'000));
}

// The runtime's shutdown stops a speaking thread: the engine speaking (a
// stand-in that never ends by itself) is killed at once, speaking returns,
// and no further engine is tried, whichever stage was speaking.
TEST_F(SpeechFixture, AStopEndsTheUtteranceAndTriesNoOtherEngine) {
  const auto pid_file = dir.path() / "speaking.pid";
  // `exec` replaces the shell with sleep under the same process id. The id in the file is thus
  // that of the process which has to die; without `exec`, killing the shell could leave sleep
  // running.
  const std::string endless = "echo $$ > '" + pid_file.string() + "'; exec sleep 600";
  const auto endless_piper = write_program(dir.path(), "endless-piper", endless);
  const auto endless_voice = write_program(dir.path(), "endless-voice", endless);
  const auto next_voice = write_program(dir.path(), "next-voice", "exit 0");
  struct Case {
    const char* name;
    PiperConfig piper;
    std::vector<SpeechEngineCandidate> voices;
  };
  const Case cases[] = {
      {"the external program",
       piper_config(endless_piper.string(), voice.string()),
       {{next_voice.string(), {"--", "hello"}}}},
      {"the system voice",
       PiperConfig{},
       {{endless_voice.string(), {"--", "hello"}}, {next_voice.string(), {"--", "hello"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the wait below would be satisfied at once by the process id of the previous
    // case.
    fs::remove(pid_file);
    fs::remove(dir.path() / "next-voice.args");
    std::atomic<bool> returned{false};
    // jthread hands its own stop token to the function, so request_stop() below reaches
    // speak_text. If an assertion leaves the test early, the destructor requests the stop and
    // joins, and `returned`, declared before the thread, is still alive for it.
    std::jthread speaker([&](std::stop_token stop) {
      speak_text("A long warning read out.", c.piper, c.voices, stop);
      returned = true;
    });
    // The shell creates the file before echo writes to it, so the wait is for content and not for
    // mere existence.
    ASSERT_TRUE(test_support::wait_until([&] { return !test_support::slurp(pid_file).empty(); },
                                         std::chrono::seconds(60)));
    const int pid = std::stoi(test_support::slurp(pid_file));
    speaker.request_stop();
    EXPECT_TRUE(test_support::wait_until([&] { return returned.load(); }, std::chrono::seconds(60)))
        << "speaking went on after the stop";
    speaker.join();
    // Signal 0 delivers nothing and only asks whether the process exists. A killed child that
    // nobody has waited for still exists, so this also requires that the engine was reaped.
    EXPECT_NE(::kill(pid, 0), 0) << "the engine outlived the stop";
    EXPECT_FALSE(fs::exists(dir.path() / "next-voice.args")) << "another engine was tried after the stop";
  }
}

// Speech already playing out stops with its thread's stop.
TEST_F(SpeechFixture, AStopCutsThePlayedSpeechShort) {
  test_support::DiskAudio disk(dir.path() / "out.raw");
  // Half a minute of speech or more, slowly read.
  std::string words;
  // This makes 120 words. At the nominal 80 words a minute set below they last about a minute and
  // a half, well beyond the 20 s allowed for the output to fall idle at the end.
  for (int i = 0; i < 60; ++i) words += "tornado warning ";
  const auto long_wav =
      test_support::run_program("/usr/bin/espeak-ng", {"--stdout", "-s", "80", "--", words}, dir.path());
  ASSERT_EQ(long_wav.status, 0) << long_wav.err;
  std::atomic<bool> returned{false};
  std::jthread player([&](std::stop_token stop) {
    play_speech_audio(long_wav.out, stop);
    audio::release_thread_state();  // as the speaking thread does
    returned = true;
  });
  // The stop must come while sound is flowing. Requested before the first samples are out, it
  // would not show that playback is cut.
  ASSERT_TRUE(test_support::wait_until(
      [&] { return fs::exists(disk.file()) && fs::file_size(disk.file()) > 0; }, std::chrono::seconds(60)));
  player.request_stop();
  EXPECT_TRUE(test_support::wait_until([&] { return returned.load(); }, std::chrono::seconds(60)));
  player.join();
  EXPECT_TRUE(audio::wait_idle(20'000));
}

}  // namespace
}  // namespace gustline
