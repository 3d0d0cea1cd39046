#pragma once
// Colour reduction of one frame to a 256-entry palette with a self-organising
// network of colours (NeuQuant): the palette follows the colours the frame
// actually holds, so a radar loop keeps its colour ramp.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace gustline {

struct QuantisedFrame {
  std::array<std::uint8_t, 256 * 3> palette{};  // R, G, B per entry
  std::vector<std::uint8_t> indices;           // one palette index per pixel
};

// `rgba` holds width x height pixels of 4 bytes (alpha is not looked at: the
// frames are opaque map images). `sample_factor` is 1..30: every pixel is
// learnt from at 1, every 30th at 30.
QuantisedFrame neuquant_frame(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                              int sample_factor = 1);

}  // namespace gustline
