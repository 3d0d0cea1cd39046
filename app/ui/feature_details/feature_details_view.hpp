#pragma once
// What the "Feature Details" popup shows: the clicked feature's detail, its
// card's picture once it arrived as a texture or why it will not come, and
// the click it stands beside. Its content is UiState's `feature_details`,
// which the map's clicks and the picked spotter write.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/pane/feature_detail.hpp"

namespace gustline {

struct AppFeeds;
struct AppUi;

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

// The line in the picture's place: "loading image…" until it comes, or
// "image unavailable: <why>" once it failed.
std::string detail_picture_line(const std::optional<std::string>& failure);

struct FeatureDetailsView {
  FeatureDetail detail;
  std::optional<DetailPicture> picture;  // the card's picture, once uploaded
  std::optional<std::string> failure;    // why the card's picture will not come
  std::array<float, 2> anchor{};         // the click, or the origin without one
};
// None while the record holds no clicked feature.
std::optional<FeatureDetailsView> feature_details_view(const AppUi& app, const AppFeeds& feeds);

}  // namespace gustline
