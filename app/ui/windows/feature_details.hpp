#pragma once
// The "Feature Details" window beside a clicked map feature: a swatch in the
// feature's colour and its title, its picture when it has one, its text in a
// scroll area and its link as a button. The body only draws and reports
// what the user did; the frame applies that.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/pane/feature_detail.hpp"

namespace gustline {

inline constexpr const char* kFeatureDetailsTitle = "Feature Details";
// Its ImGui name: the title, one id however the title reads.
inline constexpr const char* kFeatureDetailsWindow = "Feature Details###detail";

// The feature's picture once it is an uploaded texture.
struct DetailPicture {
  std::uint64_t texture = 0;
  float width = 0, height = 0;
};

struct FeatureDetailsOutcome {
  bool closed = false;
  std::optional<std::string> open_address;  // the link the user clicked
  bool operator==(const FeatureDetailsOutcome&) const = default;
};

// The picture's size in a region `available` points wide: never larger than
// its own, proportions kept; 0 high for a picture 0 wide.
std::array<float, 2> detail_picture_size(float available, float width, float height);

// A text from outside made safe as a widget label: "##" would change its id.
std::string strip_label_ids(std::string_view text);

// The line in the picture's place: "loading image…" until it comes, or
// "image unavailable: <why>" once it failed.
std::string detail_picture_line(const std::optional<std::string>& failure);

// The body inside the current window; `failure`: why the picture will not come.
FeatureDetailsOutcome show_feature_details_body(const FeatureDetail& detail,
                                                const std::optional<DetailPicture>& picture,
                                                const std::optional<std::string>& failure = std::nullopt);

// The window, 560 x 420, beside `anchor`.
FeatureDetailsOutcome show_feature_details(const FeatureDetail& detail, const std::optional<DetailPicture>& picture,
                                           std::array<float, 2> anchor,
                                           const std::optional<std::string>& failure = std::nullopt);

}  // namespace gustline
