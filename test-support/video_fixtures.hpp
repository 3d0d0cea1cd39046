#pragma once
// Camera stream fixtures made by test-support/camera-fixtures.sh with
// ffmpeg into the build tree: frame01.jpg .. frame08.jpg (320 x 240, four
// of colour kCameraFirst, four of kCameraSecond) and hls/live.m3u8 with its
// segments. Nothing when ffmpeg is missing.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

inline constexpr std::array<std::uint8_t, 3> kCameraFirst{0xC8, 0x1E, 0x1E};
inline constexpr std::array<std::uint8_t, 3> kCameraSecond{0x1E, 0x28, 0xD2};

std::optional<std::filesystem::path> camera_fixture_dir();

// The JPEG frames in order, as bytes.
std::vector<std::string> camera_fixture_frames(const std::filesystem::path& dir);

// A multipart MJPEG body of the given images, as network cameras send it.
std::string mjpeg_multipart(const std::vector<std::string>& images, const std::string& boundary = "gustlineframe");

}  // namespace test_support
