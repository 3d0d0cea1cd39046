#pragma once
// GIF and ICO pictures made by test-support/image-fixtures.sh with
// ImageMagick into the build tree, each beside ImageMagick's own decoding of
// the frame a viewer shows. Nothing when ImageMagick is missing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace test_support {

std::optional<std::filesystem::path> image_fixture_dir();

struct ReferencePicture {
  std::string rgba;  // 8-bit R, G, B, A, rows top to bottom
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
// NAME.rgba and NAME.size of the fixture folder.
ReferencePicture reference_picture(const std::filesystem::path& dir, const std::string& name);

}  // namespace test_support
