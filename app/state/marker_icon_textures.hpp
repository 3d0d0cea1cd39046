#pragma once
// The record's cache of marker icons as UI textures, by icon file name: each
// name tried once, a failure remembered.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "app/image/image.hpp"
#include "app/render/gl_handle.hpp"

namespace gustline {

struct MarkerIconFailed {
  friend bool operator==(const MarkerIconFailed&, const MarkerIconFailed&) = default;
};
struct MarkerIconLoaded {
  std::uintptr_t texture = 0;  // the UI's texture handle
  friend bool operator==(const MarkerIconLoaded&, const MarkerIconLoaded&) = default;
};
using MarkerIconTexture = std::variant<MarkerIconLoaded, MarkerIconFailed>;
using MarkerIconTextures = std::map<std::string, MarkerIconTexture, std::less<>>;

// Makes a texture named "marker-<name>" from the pixels (linear filtering,
// clamped edges, no mipmaps); 0 when it could not.
using MarkerTextureUpload = std::function<std::uintptr_t(const std::string& name, const RgbaImage& image)>;

}  // namespace gustline
