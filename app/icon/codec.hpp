#pragma once
// The image writers of the icon commands, and the resampling of the logo.
// Pictures are the RGBA images of app/tiles/image.hpp.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/image/image.hpp"
#include "base/result.hpp"

namespace gustline {

// Resamples with a Lanczos filter of radius 3 (widened by the scale factor
// when shrinking), on premultiplied colour so transparent pixels lend no colour.
RgbaImage resize_lanczos3(const RgbaImage& src, std::uint32_t width, std::uint32_t height);

// The format a file name's extension names (the text after the last dot,
// any case): png/apng, jpg/jpeg/jfif, gif, bmp, ico. Otherwise an error.
base::Result<ImageFormat> image_format_for(std::string_view file_name);

// The file bytes of `image` in `format`: PNG; JPEG at the codec's default
// quality with alpha dropped; GIF on a fixed palette, alpha below half
// transparent; BMP at 32 bits with an alpha mask; ICO of one PNG image.
base::Result<std::string> encode_image(const RgbaImage& image, ImageFormat format);

// An icon file of PNG images in the given order; each side at most 256.
base::Result<std::string> encode_ico_file(std::span<const RgbaImage> images);

}  // namespace gustline
