/*
 * Divides colour by alpha, rounding to nearest: 64 at alpha 128 becomes (16320 + 64) / 128 = 128.
 */
#include "app/image/straight_alpha.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace gustline {

RgbaImage straight_alpha(RgbaImage image) {
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    const unsigned a = image.pixels[i + 3];
    if (a == 0 || a == 255) continue;
    // A channel larger than its alpha would pass 255, hence the cap.
    for (std::size_t c = 0; c < 3; ++c)
      image.pixels[i + c] = static_cast<std::uint8_t>(std::min(255u, (image.pixels[i + c] * 255u + a / 2) / a));
  }
  return image;
}

}  // namespace gustline
