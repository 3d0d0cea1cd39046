#pragma once
// Reading what SDL's "disk" audio driver wrote (raw interleaved 32-bit float
// frames of the device's layout), and the measurements tests make on it.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// Points SDL at the disk driver writing to `file` while it lives.
class DiskAudio {
 public:
  explicit DiskAudio(std::filesystem::path file) : file_(std::move(file)) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
  }
  ~DiskAudio() {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
  DiskAudio(const DiskAudio&) = delete;
  DiskAudio& operator=(const DiskAudio&) = delete;
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
};

// One channel of a raw float file of `channels` interleaved channels.
inline std::vector<float> read_disk_audio_channel(const std::filesystem::path& file, int channels,
                                                  int which) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t frames = raw.size() / sizeof(float) / static_cast<std::size_t>(channels);
  std::vector<float> out(frames);
  for (std::size_t i = 0; i < frames; ++i)
    std::memcpy(&out[i], raw.data() + (i * channels + which) * sizeof(float), sizeof(float));
  return out;
}

// First and one-past-last index of samples whose magnitude exceeds `floor`.
struct Extent {
  std::size_t first = 0;
  std::size_t end = 0;
  std::size_t size() const { return end - first; }
};
inline std::optional<Extent> sound_extent(const std::vector<float>& s, float floor = 0.0f) {
  std::optional<Extent> e;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (std::fabs(s[i]) > floor) {
      if (!e) e = Extent{i, i + 1};
      e->end = i + 1;
    }
  }
  return e;
}

// Amplitude of the `hz` component over s[first, first + n) (Goertzel), scaled
// so a pure sine of amplitude A at that frequency reads about A.
inline double tone_amplitude(const std::vector<float>& s, std::size_t first, std::size_t n, double hz,
                             double rate) {
  const double w = 2.0 * std::numbers::pi * hz / rate;
  const double c = 2.0 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (std::size_t i = first; i < first + n && i < s.size(); ++i) {
    const double s0 = s[i] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
  return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(n);
}

inline float peak(const std::vector<float>& s, std::size_t first, std::size_t end) {
  float p = 0;
  for (std::size_t i = first; i < end && i < s.size(); ++i) p = std::max(p, std::fabs(s[i]));
  return p;
}

}  // namespace test_support
