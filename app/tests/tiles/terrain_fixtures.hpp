#pragma once
// Terrain tiles in the terrarium encoding, made from a known surface with the
// real PNG encoder, for the terrain and blockage tests.

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "app/icon/codec.hpp"
#include "app/image/image.hpp"

namespace terrain_fixtures {

// Height in metres of pixel (column, row) of a tile; must be a multiple of 1/256.
using Surface = std::function<double(std::uint32_t column, std::uint32_t row)>;

inline std::string terrarium_png(const Surface& height, std::uint32_t edge = 256) {
  gustline::RgbaImage img;
  img.width = img.height = edge;
  img.pixels.resize(std::size_t{edge} * edge * 4);
  for (std::uint32_t r = 0; r < edge; ++r)
    for (std::uint32_t c = 0; c < edge; ++c) {
      const double v = height(c, r) + 32768.0;
      const double whole = std::floor(v);
      std::uint8_t* p = &img.pixels[(std::size_t{r} * edge + c) * 4];
      p[0] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(whole) / 256);
      p[1] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(whole) % 256);
      p[2] = static_cast<std::uint8_t>((v - whole) * 256.0);
      p[3] = 255;
    }
  return gustline::encode_image(img, gustline::ImageFormat::png).value();
}

}  // namespace terrain_fixtures
