// `--chime`: a check that the audio output works, from the command line.

#include <chrono>
#include <thread>

#include "app/alerts/sounds.hpp"
#include "app/main/modes.hpp"

namespace gustline {

base::Status play_builtin_chime() {
  play_alert_sound(alert_sound::Chime{}, 0.2f);
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  // A slow device open can leave the sound thread inside the audio layer
  // past the 900 ms; the process must not end under it.
  audio::wait_idle(5'000);
  return {};
}

}  // namespace gustline
