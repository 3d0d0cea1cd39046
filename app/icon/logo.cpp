/*
 * Serves the built-in logo as raw bytes, as a picture decoded on first use, and as squares
 * resampled from that picture.
 */
#include "app/icon/logo.hpp"

#include <stdexcept>

// Defined by the build from app/icon/logo.png.
extern "C" const unsigned char gustline_logo_png[];
extern "C" const unsigned long gustline_logo_png_size;

namespace gustline {

std::span<const std::uint8_t> logo_png_bytes() {
  return {gustline_logo_png, gustline_logo_png_size};
}

const RgbaImage& builtin_logo() {
  // The first call decodes and concurrent callers wait for it; if it throws, the static stays
  // unset and the next call tries again.
  static const RgbaImage logo = [] {
    const auto png = logo_png_bytes();
    auto decoded = decode_image(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    if (!decoded) throw std::logic_error("bundled logo.png decodes");
    return std::move(*decoded);
  }();
  return logo;
}

RgbaImage logo_square(std::uint32_t size) {
  const RgbaImage& logo = builtin_logo();
  if (logo.width == size && logo.height == size) return logo;
  return resize_lanczos3(logo, size, size);
}

}  // namespace gustline
