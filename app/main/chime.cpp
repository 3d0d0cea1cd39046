// `--chime`: a check that the audio output works, from the command line.

#include <chrono>
#include <thread>

#include "app/alerts/sounds.hpp"
#include "app/main/modes.hpp"
#include "base/runtime.hpp"

namespace gustline {

base::Status play_builtin_chime() {
  base::Runtime runtime({.worker_threads = 1, .blocking_threads = 1});
  play_alert_sound(runtime, alert_sound::Chime{}, 0.2f);
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  // A slow device open can leave the sound thread inside the audio layer
  // past the 900 ms; the process must not end under it.
  audio::wait_idle(5'000);
  return {};
}

}  // namespace gustline
