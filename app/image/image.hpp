#pragma once
// Image bodies from tile servers and cameras, recognised by content and
// decoded to 8-bit RGBA with straight alpha.

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace gustline {

enum class ImageFormat : std::uint8_t { unknown, png, jpeg, gif, bmp, ico };

// From the first bytes (signature) alone.
ImageFormat sniff_image_format(std::string_view bytes);

struct RgbaImage {
  std::vector<std::uint8_t> pixels;  // R, G, B, A; rows top to bottom, no padding
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// A header may claim any size: decoding stops before allocating more pixels
// than this (4096 x 4096, 64 MiB of RGBA).
inline constexpr std::uint64_t kMaxImagePixels = 4096ull * 4096ull;

// PNG, JPEG, GIF (its first frame) and ICO (its largest entry, PNG or
// bitmap). A bare BMP is refused as unsupported. Images without alpha come
// out opaque.
base::Result<RgbaImage> decode_image(std::string_view bytes, std::uint64_t max_pixels = kMaxImagePixels);

}  // namespace gustline
