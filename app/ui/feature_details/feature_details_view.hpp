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
#include "app/ui/widgets/card_picture.hpp"

namespace gustline {

struct AppFeeds;
struct AppUi;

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
