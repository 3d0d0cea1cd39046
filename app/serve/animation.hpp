#pragma once
// Animations of RGBA frames: an endlessly looping GIF written here, and an
// H.264 MP4 written by the ffmpeg program from PNG copies of the frames.
// The server's loop routes and the window's loop export both use them.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "app/image/image.hpp"
#include "base/result.hpp"

namespace gustline {

// One animation frame: width, height and RGBA8 pixels, rows from the top.
using RgbaFrame = RgbaImage;

// The GIF frame delay for a delay in milliseconds: the value taken as 16
// bits, in hundredths of a second, the remainder dropped (333 -> 33).
std::uint16_t gif_delay_centiseconds(std::uint32_t delay_ms);

// Each frame gets its own NeuQuant palette (best quality); the logical screen
// is the first frame's size. Fails "no frames captured" without frames.
base::Status encode_frames_gif(std::span<const RgbaFrame> frames, std::uint32_t delay_ms,
                               const std::filesystem::path& out);

// The program name and argument vector ffmpeg is started with: the frames
// "f%04d.png" of `frame_dir` at `fps`, padded to even sides, libx264 yuv420p
// with the index up front. Only the file protocol is allowed, and the output
// path goes in with "file:" so no path can read as an option or a protocol.
std::vector<std::string> mp4_encoder_arguments(const std::filesystem::path& frame_dir, std::uint32_t fps,
                                               const std::filesystem::path& out);

struct Mp4Options {
  std::string program = "ffmpeg";  // looked up in the absolute entries of PATH
  // Where the private frame folder is made; the system's temporary folder when empty.
  std::filesystem::path temp_root;
};

// Writes the frames as PNG files into a private folder of its own (mkdtemp,
// mode 0700, so two encodes never share frames and nobody else can swap
// them), runs ffmpeg over them and removes the folder again, whatever happened.
base::Status encode_frames_mp4(std::span<const RgbaFrame> frames, std::uint32_t fps,
                               const std::filesystem::path& out, const Mp4Options& options = {});

}  // namespace gustline
