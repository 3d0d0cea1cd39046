#pragma once
// The program logo, built into the executable as logo.png and decoded once.

#include <cstdint>
#include <span>

#include "app/icon/codec.hpp"

namespace gustline {

// The PNG bytes as built in.
std::span<const std::uint8_t> logo_png_bytes();

// The decoded logo, shared read-only for the life of the process.
const RgbaImage& builtin_logo();

// A fresh size x size copy: the logo itself at its own size, else resampled
// with Lanczos radius 3.
RgbaImage logo_square(std::uint32_t size);

}  // namespace gustline
