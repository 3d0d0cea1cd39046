#pragma once
// A card's picture (a camera's still, a feature's image, the video's newest
// frame) as the feature details, the station cards and the video window
// show it: the uploaded texture, its size in the card, the placeholder
// before it comes, and outside text made safe as the card's label.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gustline {

// A picture once it is an uploaded texture.
struct DetailPicture {
  std::uint64_t texture = 0;
  float width = 0, height = 0;
};

// The picture's size in a region `available` points wide: never larger than
// its own, proportions kept; 0 high for a picture 0 wide.
std::array<float, 2> detail_picture_size(float available, float width, float height);

// A text from outside made safe as a widget label: "##" would change its id.
std::string strip_label_ids(std::string_view text);

// A dark box of the available width and `height` with `text` centred in it,
// where a camera's picture will stand.
void show_camera_placeholder(const std::string& text, float height);

}  // namespace gustline
