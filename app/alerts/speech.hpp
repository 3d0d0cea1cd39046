#pragma once
// Speaking short texts aloud: first an external neural text-to-speech program
// with the user's voice model (its WAV output played through the audio
// output), else the system's own voice. Callers compose the text and decide
// whether speech is wanted; failures are logged and the next engine tried.

#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace base {
class Runtime;
}

namespace gustline {

// The external program and its voice, trimmed. An empty path means the
// program named "piper" on the search path.
struct PiperConfig {
  std::string path;
  std::string voice;
};

// The two settings as one configuration, trimmed. Each utterance takes the
// values of its moment, so a change on the settings page needs no restart.
PiperConfig piper_config(std::string path, std::string voice);

// One way of reaching the system voice: a program and its arguments.
struct SpeechEngineCandidate {
  std::string program;
  std::vector<std::string> args;
};

// The system voices tried after the external program, in order. The text is
// one argument after "--", so no text can be read as an option.
std::vector<SpeechEngineCandidate> system_voice_candidates(const std::string& text);

// Returns at once; a thread of the runtime speaks. The runtime's shutdown
// cuts the utterance short (the engine is killed, its audio stopped), so a
// closing window never waits for a long text to be read out.
void speak_async(base::Runtime& runtime, PiperConfig piper, std::string text);

// Tries the engines in order and returns when the text has been spoken (the
// program's audio played out) or `stop` is requested, which ends the engine
// at once and tries no other. `candidates` replaces the system voices (tests).
void speak_text(std::string text, const PiperConfig& piper, std::stop_token stop = {});
void speak_text(std::string text, const PiperConfig& piper,
                const std::vector<SpeechEngineCandidate>& candidates, std::stop_token stop = {});

void play_speech_audio(const std::string& wav, std::stop_token stop = {});

}  // namespace gustline
