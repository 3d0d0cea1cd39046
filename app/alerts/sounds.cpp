/*
 * Plays an alert sound on a thread of its own: play_alert_sound hands a copy of the sound and
 * volume to a runtime thread, where run_alert_sound opens the output, obtains samples and blocks
 * until they are played. Built-in sounds go from builtin_segments through append_segment into 48
 * kHz mono samples, which are then converted for the opened output; a decoded file skips that
 * conversion. A file that cannot be read or decoded is replaced by the chime, while a missing
 * output or a failed conversion ends in a log line and no sound.
 */
#include "app/alerts/sounds.hpp"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <system_error>

#include "base/fs.hpp"
#include "base/log.hpp"
#include "base/runtime.hpp"

namespace gustline {
namespace {

constexpr std::string_view kSoundsLog = "gustline::audio";

ToneSegment tone(float hz, std::uint32_t ms, std::uint32_t fade = 0) {
  return ToneSegment{hz, ms, 1.0f, fade, 0.0f};
}
ToneSegment silence(std::uint32_t ms) {
  return ToneSegment{0.0f, ms, 0.0f, 0, 0.0f};
}

// Durations convert at 48 samples per millisecond, so 280 ms become 13,440 samples. They go behind
// what `out` already holds, which is how consecutive segments form one sound.
void append_segment(std::vector<float>& out, const ToneSegment& seg) {
  const std::size_t n = static_cast<std::size_t>(seg.duration) * (kToneRate / 1000);
  out.reserve(out.size() + n);
  if (seg.gain == 0.0f) {
    out.insert(out.end(), n, 0.0f);
    return;
  }
  // Radians the phase advances per sample: at 960 Hz a period takes 50 samples.
  const double w1 = 2.0 * std::numbers::pi * seg.frequency / kToneRate;
  const double w2 = 2.0 * std::numbers::pi * seg.second_frequency / kToneRate;
  const double fade_samples = static_cast<double>(seg.fade_in) * kToneRate / 1000.0;
  for (std::size_t k = 0; k < n; ++k) {
    // Sample k of a segment is the sine at n = k + 1, so a segment starts
    // one step into its period; the fade counts from k = 0 so its first
    // sample is exactly silent.
    const double t = static_cast<double>(k + 1);
    // Halving both sines keeps their sum within -1 to 1, the same peak as a single tone.
    double v =
        seg.second_frequency > 0.0f ? 0.5 * std::sin(w1 * t) + 0.5 * std::sin(w2 * t) : std::sin(w1 * t);
    const double kd = static_cast<double>(k);
    // A 20 ms fade spans 960 samples, so sample 480 plays at half level. With a fade of 0 the test
    // is false from k = 0, and the division by zero is never reached.
    if (kd < fade_samples) v *= kd / fade_samples;
    out.push_back(static_cast<float>(v * seg.gain));
  }
}

std::vector<float> chime_samples() {
  std::vector<float> s;
  queue_builtin_sound(s, alert_sound::Chime{});
  return s;
}

// Minutes of uncompressed sound; an alert's sound lasts seconds.
constexpr std::uint64_t kMaxAlertSoundFileBytes = 64ull << 20;

base::Result<std::vector<std::byte>> read_sound_file(const std::string& path) {
  // The user picks the file: a pipe or a device must not hold the player.
  auto raw = base::read_regular_file(path, kMaxAlertSoundFileBytes);
  if (!raw) return base::fail(raw.error());
  std::vector<std::byte> bytes(raw->size());
  std::memcpy(bytes.data(), raw->data(), raw->size());
  return bytes;
}

}  // namespace

std::string_view alert_sound_name(const AlertSound& sound) {
  // Indexed by the variant's active alternative, so the entries must stay in the order in which
  // AlertSound lists its alternatives.
  static constexpr std::array<std::string_view, 7> names = {"Chime", "Ding",  "Siren",
                                                            "Alarm", "Pulse", "Emergency (EAS tone)",
                                                            "Custom\u2026"};
  return names[sound.index()];
}

float clamp_volume(float volume) {
  if (!(volume > 0.0f)) return 0.0f;  // NaN too
  return volume > 1.0f ? 1.0f : volume;
}

std::vector<ToneSegment> builtin_segments(const AlertSound& sound) {
  using namespace alert_sound;
  // std::visit requires an overload for each alternative: a sound added to AlertSound does not
  // compile until it has its segments here.
  struct Visit {
    std::vector<ToneSegment> operator()(const Chime&) const { return {tone(880, 280, 20), tone(660, 320)}; }
    std::vector<ToneSegment> operator()(const Ding&) const { return {tone(1047, 220, 10)}; }
    std::vector<ToneSegment> operator()(const Siren&) const {
      return {tone(600, 200), tone(900, 200), tone(600, 200), tone(900, 200)};
    }
    std::vector<ToneSegment> operator()(const Alarm&) const {
      std::vector<ToneSegment> v;
      // One round is 160 ms of tone and 90 ms of silence; three rounds make 750 ms, the last
      // silence included.
      for (int i = 0; i < 3; ++i) v.insert(v.end(), {tone(950, 160), silence(90)});
      return v;
    }
    std::vector<ToneSegment> operator()(const Pulse&) const {
      std::vector<ToneSegment> v;
      for (int i = 0; i < 4; ++i) v.insert(v.end(), {tone(440, 70), silence(50)});
      return v;
    }
    std::vector<ToneSegment> operator()(const Eas&) const {
      ToneSegment s = tone(853, 2000, 30);
      // A second frequency above zero makes append_segment mix both sines over the same 2 seconds
      // instead of playing them in turn.
      s.second_frequency = 960;
      return {s};
    }
    std::vector<ToneSegment> operator()(const Custom&) const { return {}; }
  };
  return std::visit(Visit{}, sound);
}

void queue_builtin_sound(std::vector<float>& out, const AlertSound& sound) {
  for (const auto& seg : builtin_segments(sound)) append_segment(out, seg);
}

void run_alert_sound(PlayRequest request, std::stop_token stop) {
  auto out = audio::open_output();
  if (!out) {
    base::log_warn(kSoundsLog, "no audio output for alert sound: {}", out.error());
    return;
  }
  audio::SampleBlock mono;  // 48 kHz, one channel
  // Filled directly by a decoded file, otherwise from `mono` after conversion.
  audio::SampleBlock device;
  if (const auto* custom = std::get_if<alert_sound::Custom>(&request.sound)) {
    auto bytes = read_sound_file(custom->path);
    if (!bytes) {
      base::log_warn(kSoundsLog, "alert sound file open failed ({}): {}", custom->path, bytes.error());
      // An unusable file still has to alert the user, so the chime takes its place.
      mono.samples = chime_samples();
    } else if (auto decoded = audio::decode_sound(*out, *bytes); !decoded) {
      base::log_warn(kSoundsLog, "alert sound decode failed ({}): {}", custom->path, decoded.error());
      mono.samples = chime_samples();
    } else {
      device = std::move(*decoded);
    }
  } else {
    queue_builtin_sound(mono.samples, request.sound);
  }
  // Empty `mono` means the decoded file is already in `device`; converting then would overwrite
  // it.
  if (!mono.samples.empty()) {
    auto converted = audio::to_device(*out, mono);
    if (!converted) {
      base::log_warn(kSoundsLog, "audio sink failed: {}", converted.error());
      return;
    }
    device = std::move(*converted);
  }
  audio::play_blocking(*out, std::move(device), clamp_volume(request.volume), std::move(stop));
}

void play_alert_sound(base::Runtime& runtime, const AlertSound& sound, float volume) {
  try {
    // The request holds its own copy because `sound` is a reference that may be gone once the
    // thread runs; `mutable` lets the body move that copy onward.
    runtime.spawn_thread([request = PlayRequest{sound, volume}](std::stop_token stop) mutable {
      run_alert_sound(std::move(request), std::move(stop));
      // Comes after run_alert_sound has returned, when its output object has already been
      // destroyed.
      audio::release_thread_state();
    });
  } catch (const std::system_error& e) {
    base::log_warn(kSoundsLog, "alert sound thread could not start: {}", e.what());
  }
}

}  // namespace gustline
