/*
 * Writes a sine as raw 16-bit samples, has lame encode it, and keeps the MP3 under a name built
 * from the tone's parameters, so a later call with the same ones finds the file and encodes
 * nothing.
 */
#include "test-support/audio_fixtures.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <numbers>
#include <string>

#include "test-support/data.hpp"
#include "test-support/grib_fixtures.hpp"

namespace test_support {

std::optional<std::filesystem::path> tone_mp3(int hz, double seconds, int rate, int channels) {
  // The process id in the working names tells processes apart but not threads, so this lock keeps
  // two threads from writing the same files.
  static std::mutex mu;
  std::lock_guard lock(mu);
  const auto dir = generated_dir("audio");
  // 440 Hz for 1.5 s at 44100 with two channels gives tone_440_1500ms_44100_2.
  const std::string stem = "tone_" + std::to_string(hz) + "_" +
                           std::to_string(static_cast<int>(seconds * 1000)) + "ms_" + std::to_string(rate) +
                           "_" + std::to_string(channels);
  const auto mp3 = dir / (stem + ".mp3");
  if (std::filesystem::exists(mp3)) return mp3;
  // Test processes running side by side may make the same tone: each writes
  // its own files and the finished one is renamed into place.
  const std::string own = "." + std::to_string(::getpid());
  const auto raw = dir / (stem + own + ".raw");
  {
    // The enclosing block closes the stream, so the last samples are flushed before lame reads the
    // file.
    std::ofstream out(raw, std::ios::binary | std::ios::trunc);
    const auto frames = static_cast<std::int64_t>(seconds * rate);
    for (std::int64_t n = 0; n < frames; ++n) {
      const double v = 0.5 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(n) / rate);
      const auto s = static_cast<std::int16_t>(std::lround(v * 32767.0));
      for (int c = 0; c < channels; ++c) out.write(reinterpret_cast<const char*>(&s), 2);
    }
  }
  const auto part = dir / (stem + own + ".mp3.part");
  // Raw samples carry no header, so the options spell out their format; -s takes kHz, 44100
  // becoming 44.100000.
  const int rc = run_program({"lame", "--quiet", "-r", "--little-endian", "--signed", "--bitwidth", "16",
                              "-s", std::to_string(rate / 1000.0), "-m", channels == 1 ? "m" : "j", "--cbr",
                              "-b", "128", raw.string(), part.string()});
  std::filesystem::remove(raw);
  if (rc != 0) {
    std::filesystem::remove(part);
    return std::nullopt;
  }
  std::filesystem::rename(part, mp3);
  return mp3;
}

}  // namespace test_support
