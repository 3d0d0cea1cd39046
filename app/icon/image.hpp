#pragma once
// An 8-bit RGBA picture, rows top to bottom, and the encoders the icon
// commands write with.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace gustline {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4

  bool operator==(const RgbaImage&) const = default;
};

// Resamples with a Lanczos filter of radius 3 (widened by the scale factor
// when shrinking), on premultiplied colour so transparent pixels lend no colour.
RgbaImage resize_lanczos3(const RgbaImage& src, std::uint32_t width, std::uint32_t height);

enum class ImageFormat { png, jpeg, gif, bmp, ico };

// The format a file name's extension names (the text after the last dot,
// any case): png/apng, jpg/jpeg/jfif, gif, bmp, ico. Otherwise an error.
base::Result<ImageFormat> image_format_for(std::string_view file_name);

base::Result<std::string> encode_png(const RgbaImage& image);
base::Result<std::string> encode_jpeg(const RgbaImage& image);  // alpha dropped, default quality
base::Result<std::string> encode_gif(const RgbaImage& image);   // fixed palette, alpha below half transparent
base::Result<std::string> encode_bmp(const RgbaImage& image);   // 32-bit with an alpha mask
// An icon file of PNG images in the given order; each side at most 256.
base::Result<std::string> encode_ico(std::span<const RgbaImage> images);
base::Result<std::string> encode_image(const RgbaImage& image, ImageFormat format);

// Any PNG to 8-bit RGBA; sizes and lengths checked against the bytes there.
base::Result<RgbaImage> decode_png(std::span<const std::uint8_t> bytes);

}  // namespace gustline
