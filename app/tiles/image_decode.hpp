#pragma once
// Image bodies from tile servers and cameras, recognised by content and
// decoded to 8-bit RGBA with straight alpha.

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/icon/image.hpp"
#include "base/result.hpp"

namespace gustline {

// From the first bytes (signature) alone; nothing when no format matches.
std::optional<ImageFormat> sniff_image_format(std::string_view bytes);

// A header may claim any size: decoding stops before allocating more pixels
// than this (4096 x 4096, 64 MiB of RGBA).
inline constexpr std::uint64_t kMaxImagePixels = 4096ull * 4096ull;

// PNG and JPEG. Other recognised formats are refused as unsupported. Images
// without alpha come out opaque.
base::Result<RgbaImage> decode_image(std::string_view bytes, std::uint64_t max_pixels = kMaxImagePixels);

}  // namespace gustline
