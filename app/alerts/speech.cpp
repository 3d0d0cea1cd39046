#include "app/alerts/speech.hpp"

#include <sys/stat.h>

#include <cstring>
#include <system_error>

#include "app/alerts/audio_output.hpp"
#include "app/platform/process.hpp"
#include "base/log.hpp"
#include "base/runtime.hpp"

namespace gustline {
namespace {

constexpr std::string_view kSpeechTarget = "gustline::speech";
constexpr std::string_view kPiperTarget = "gustline::speech::imp";

std::string speech_trim(std::string s) {
  const auto first = s.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(first, last - first + 1);
}

enum class PiperOutcome { Spoken, Skipped, Failed };

// Step one of speaking: the external program. A voice that is not on disk
// or a program that is not installed skips quietly; anything else is logged.
PiperOutcome try_piper(const std::string& text, const PiperConfig& config, std::stop_token stop) {
  struct stat st {};
  if (config.voice.empty() || ::stat(config.voice.c_str(), &st) != 0) return PiperOutcome::Skipped;
  // A path from the settings becomes a program we run: only an absolute
  // path to an executable file counts; anything else is refused rather
  // than looked up on the search path or resolved against our folder.
  if (!config.path.empty() && !is_absolute_executable(config.path)) {
    base::log_warn(kPiperTarget, "piper path ignored: {} is not an absolute path to an executable file",
                   config.path);
    return PiperOutcome::Skipped;
  }
  const std::string program = config.path.empty() ? "piper" : config.path;
  auto run = run_process(program, {"--model", config.voice, "--output_file", "-"},
                         ProcessOptions{.input = text, .capture_output = true, .stop = stop});
  if (stop.stop_requested()) return PiperOutcome::Spoken;  // cut short: nothing more is said
  std::string error;
  if (!run) {
    if (run.error().not_found) return PiperOutcome::Skipped;
    error = "spawn " + program + ": " + run.error().text;
  } else if (run->exit_code != 0 || run->signal != 0 || run->output.empty()) {
    error = "piper exited " + describe_exit(*run);
  } else {
    // Played on this thread: the utterance is over when speaking returns.
    play_speech_audio(run->output, stop);
    return PiperOutcome::Spoken;
  }
  base::log_warn(kPiperTarget, "piper failed, falling back: {}", error);
  return PiperOutcome::Failed;
}

}  // namespace

PiperConfig piper_config(std::string path, std::string voice) {
  return PiperConfig{speech_trim(std::move(path)), speech_trim(std::move(voice))};
}

std::vector<SpeechEngineCandidate> system_voice_candidates(const std::string& text) {
  return {
      {"spd-say", {"--wait", "--", text}},
      {"espeak-ng", {"--", text}},
  };
}

void speak_text(std::string text, const PiperConfig& piper, std::stop_token stop) {
  const auto candidates = system_voice_candidates(text);
  speak_text(std::move(text), piper, candidates, stop);
}

void speak_text(std::string text, const PiperConfig& piper,
                const std::vector<SpeechEngineCandidate>& candidates, std::stop_token stop) {
  if (stop.stop_requested() || try_piper(text, piper, stop) == PiperOutcome::Spoken) return;
  for (const auto& c : candidates) {
    auto run = run_process(c.program, c.args, ProcessOptions{.stop = stop});
    // A killed engine is not a failed one: the next would only be killed too.
    if (stop.stop_requested()) return;
    if (run && run->exit_code == 0 && run->signal == 0) return;
  }
  base::log_warn(kSpeechTarget, "speech failed: no speech engine found (tried spd-say / espeak)");
}

void speak_async(base::Runtime& runtime, PiperConfig piper, std::string text) {
  try {
    runtime.spawn_thread([t = std::move(text), piper = std::move(piper)](std::stop_token stop) mutable {
      speak_text(std::move(t), piper, stop);
      audio::release_thread_state();
    });
  } catch (const std::system_error& e) {
    base::log_warn(kSpeechTarget, "speech thread could not start: {}", e.what());
  }
}

void play_speech_audio(const std::string& wav, std::stop_token stop) {
  auto out = audio::open_output();
  if (!out) {
    base::log_warn("gustline::audio", "no audio output for speech");
    return;
  }
  auto decoded = audio::decode_sound(*out, std::as_bytes(std::span(wav.data(), wav.size())));
  if (!decoded) {
    base::log_warn("gustline::audio", "speech audio decode failed: {}", decoded.error());
    return;
  }
  // Speech plays at full volume; the alert volume is for alert sounds.
  audio::play_blocking(*out, std::move(*decoded), 1.0f, stop);
}

}  // namespace gustline
