#pragma once
// Speaking short texts aloud: first an external neural text-to-speech program
// with the user's voice model (its WAV output played through the audio
// output), else the system's own voice. Callers compose the text and decide
// whether speech is wanted; failures are logged and the next engine tried.

#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace gustline {

// The external program and its voice, trimmed. An empty path means the
// program named "piper" on the search path.
struct PiperConfig {
  std::string path;
  std::string voice;
};

// Written at start-up from the settings and whenever the settings page
// changes either value.
void set_piper_config(std::string path, std::string voice);
base::Result<PiperConfig> piper_config();

// One way of reaching the system voice: a program and its arguments.
struct SpeechEngineCandidate {
  std::string program;
  std::vector<std::string> args;
};

// The system voices tried after the external program, in order. The text is
// one argument after "--", so no text can be read as an option.
std::vector<SpeechEngineCandidate> system_voice_candidates(const std::string& text);

// Returns at once; a detached thread speaks.
void speak_async(const std::string& text);

// Tries the engines in order. `candidates` replaces the system voices (tests).
void speak_text(std::string text);
void speak_text(std::string text, const std::vector<SpeechEngineCandidate>& candidates);

void spawn_speech_playback(std::string wav);
void play_speech_audio(const std::string& wav);

}  // namespace gustline
