#pragma once
// The camera pictures of the record: the one video window (a direct stream
// opened from a link) and the station cards with their attached cameras.

#include <cstdint>
#include <optional>
#include <string>

#include "app/cam/camera_player.hpp"
#include "app/render/ui_texture.hpp"

namespace gustline {

// At most one: opening another link replaces it, and dropping it stops its
// player.
struct VideoWindow {
  SharedUiTexture texture;  // none until the first frame
  std::string name;
  std::string url;
  CameraPlayer player;
  std::uint64_t seen_frame = 0;  // the player's frame counter at the last upload
};

}  // namespace gustline
