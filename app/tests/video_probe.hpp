/*
 * Runs ffprobe and ffmpeg as child processes and turns their output into values a test can
 * compare. File reads go through capture, which folds a failed run into an empty string; probe and
 * decoded_frame answer that with nullopt. Place GUSTLINE_REQUIRE_FFMPEG first in a test, since a
 * missing tool otherwise looks like an unreadable file.
 */
#pragma once
// What the ffmpeg tools read back from an animation or video: the stream's
// size, frame count and rate, each packet's duration, and one decoded frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/image/image.hpp"
#include "app/platform/process.hpp"
#include "test-support/data.hpp"

namespace video_probe {

inline bool have_tool(const std::string& name) {
  auto r = gustline::run_process(name, {"-version"}, {.input = "", .capture_output = true});
  return r && r->exit_code == 0;
}

// Skips the test (fails it under CI) when the ffmpeg tools are not installed.
#define GUSTLINE_REQUIRE_FFMPEG()                                                         \
  if (!video_probe::have_tool("ffmpeg") || !video_probe::have_tool("ffprobe")) {          \
    if (::test_support::in_ci()) FAIL() << "ffmpeg and ffprobe are needed";               \
    GTEST_SKIP() << "ffmpeg and ffprobe are not installed";                               \
  }

// packet_seconds can hold fewer entries than frames, because packets without a known duration are
// left out.
struct Probe {
  std::uint32_t width = 0, height = 0;
  std::uint32_t frames = 0;
  std::string frame_rate;               // "5/1"
  std::vector<double> packet_seconds;  // each packet's duration
};

// A program that did not run and one that exited with an error both give an empty string, so
// callers cannot tell them apart.
inline std::string capture(const std::string& program, const std::vector<std::string>& args) {
  auto r = gustline::run_process(program, args, {.input = "", .capture_output = true});
  if (!r || r->exit_code != 0) return {};
  return r->output;
}

inline std::optional<Probe> probe(const std::filesystem::path& file) {
  const std::string stream =
      capture("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                          "stream=width,height,nb_read_frames,r_frame_rate", "-of", "csv=p=0", file.string()});
  Probe p;
  std::istringstream in(stream);
  std::string w, h, rate, n;
  // ffprobe prints fields in its own order, not the requested one: the rate comes before the frame
  // count, as in 64,48,5/1,12. The count is last and so read to the end of the line.
  if (!std::getline(in, w, ',') || !std::getline(in, h, ',') || !std::getline(in, rate, ',') ||
      !std::getline(in, n))
    return std::nullopt;
  p.width = static_cast<std::uint32_t>(std::stoul(w));
  p.height = static_cast<std::uint32_t>(std::stoul(h));
  p.frame_rate = rate;
  p.frames = static_cast<std::uint32_t>(std::stoul(n));
  // If this second run fails, the durations stay empty and the probe is still returned.
  std::istringstream packets(capture("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                 "packet=duration_time", "-of", "csv=p=0", file.string()}));
  for (std::string line; std::getline(packets, line);)
    if (!line.empty() && line != "N/A") p.packet_seconds.push_back(std::stod(line));
  return p;
}

// Frame `index` (from 0) decoded to RGBA by ffmpeg.
inline std::optional<gustline::RgbaImage> decoded_frame(const std::filesystem::path& file, std::uint32_t index,
                                                         std::uint32_t width, std::uint32_t height) {
  // The comma inside eq() is escaped because a bare one separates filters in ffmpeg.
  const std::string raw =
      capture("ffmpeg", {"-v", "error", "-nostdin", "-i", file.string(), "-vf", "select=eq(n\\," +
                                                                                    std::to_string(index) + ")",
                         "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
  // An index past the last frame yields no bytes and fails here, as does a wrong size: 64 x 48
  // needs exactly 12288. Widening first keeps the product out of 32 bits.
  if (raw.size() != std::size_t{width} * height * 4) return std::nullopt;
  return gustline::RgbaImage{std::vector<std::uint8_t>(raw.begin(), raw.end()), width, height};
}

}  // namespace video_probe
