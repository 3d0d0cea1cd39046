#pragma once
// The imagery service behind the GOES basemaps, for the code that asks it
// more than tiles (the time steps of a layer).

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/tiles/basemap.hpp"

namespace gustline {

// The imagery layer and tile-matrix level of a GOES kind.
struct GibsLayer {
  std::string_view layer;
  std::uint8_t level = 0;
};
std::optional<GibsLayer> gibs_layer(BasemapKind kind);
std::string_view gibs_host();  // "https://name"

}  // namespace gustline
