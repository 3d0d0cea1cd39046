#pragma once
// The sounds that accompany alerts: six built-in sounds made of sine tones,
// and sound files of the user's. Callers decide whether a sound is wanted;
// this only plays it, on a thread of the runtime's, and logs what goes wrong.

#include <array>
#include <cstdint>
#include <stop_token>
#include <string_view>
#include <vector>

#include "app/alerts/audio_output.hpp"
#include "app/settings/records.hpp"
#include "app/settings/settings.hpp"

namespace base {
class Runtime;
}

namespace gustline {

inline constexpr int kToneRate = 48'000;

struct ToneSegment {
  float frequency = 0.0f;      // hertz; 0 with gain 0 for a silence
  std::uint32_t duration = 0;  // milliseconds
  float gain = 1.0f;           // 1 for a tone, 0 for a silence
  std::uint32_t fade_in = 0;   // milliseconds
  // Eas sums two sines at half amplitude each.
  float second_frequency = 0.0f;
};

struct PlayRequest {
  AlertSound sound;
  float volume = 1.0f;  // as the caller passed it, clamped when played
};

// Returns at once; the sound plays on a thread of the runtime (one per
// sound, so overlapping sounds mix), which the runtime's shutdown joins.
void play_alert_sound(base::Runtime& runtime, const AlertSound& sound, float volume);

// The thread body: opens the output, plays, waits until played (or the stop
// is requested: the runtime's shutdown cuts a long sound short), lets go.
void run_alert_sound(PlayRequest request, std::stop_token stop = {});

// The segments of a built-in sound, in play order; empty for Custom.
std::vector<ToneSegment> builtin_segments(const AlertSound& sound);

// Appends the samples of segments (48 kHz, one channel, peak 1.0) to `out`.
// Every segment starts afresh at the beginning of its sine.
void queue_builtin_sound(std::vector<float>& out, const AlertSound& sound);

float clamp_volume(float volume);

// The six built-in sounds in the order the choice lists offer them.
inline const std::array<AlertSound, 6> kBuiltinAlertSounds = {
    alert_sound::Chime{}, alert_sound::Ding{}, alert_sound::Siren{},
    alert_sound::Alarm{}, alert_sound::Pulse{}, alert_sound::Eas{}};
// "Chime" … "Emergency (EAS tone)", and "Custom…" for a file of the user's.
std::string_view alert_sound_name(const AlertSound& sound);

// The settings keys that hold the sound of a kind of alert, under the
// caption the Alerts page gives them (a picked file comes back under it).
struct AlertSoundRow {
  std::string_view label;
  AlertSound Settings::*key;
};
inline constexpr std::array<AlertSoundRow, 6> kAlertSoundRows = {{
    {"New scan", &Settings::scan_sound},
    {"Warning", &Settings::warn_sound},
    {"Emergency", &Settings::emergency_sound},
    {"TDS", &Settings::tds_sound},
    {"Rotation", &Settings::rotation_sound},
    {"Lightning", &Settings::lightning_sound},
}};

}  // namespace gustline
