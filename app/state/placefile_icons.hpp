#pragma once
// The icon sheets that placefiles name, as UI textures by URL. An entry is
// made when the download starts (no texture yet: pending) and holds the
// texture once it arrived; a download that failed stays pending, so that
// URL is not asked for again while the program runs.

#include <map>
#include <memory>
#include <string>

#include "app/pictures/image_tasks.hpp"
#include "app/render/ui_texture.hpp"

namespace gustline {

struct PlacefileIconTextures {
  std::map<std::string, SharedUiTexture, std::less<>> icons;  // null: pending
  std::shared_ptr<ImageChannel> results = base::make_channel<ImageMessage>();
};

}  // namespace gustline
