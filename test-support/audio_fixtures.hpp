#pragma once
// Sound files for audio tests, made with the real encoder (lame) from tones
// generated here, into the build tree.

#include <filesystem>
#include <optional>

namespace test_support {

// An MP3 of a sine at `hz` (amplitude 0.5) lasting `seconds`, at `rate` with
// `channels` (1 or 2), 128 kbit/s CBR. Nothing when lame is missing or fails.
std::optional<std::filesystem::path> tone_mp3(int hz, double seconds, int rate, int channels);

}  // namespace test_support
