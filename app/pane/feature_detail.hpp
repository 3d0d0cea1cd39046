#pragma once
// The one details popup of the map ("Feature Details"): a heading, a text,
// an optional picture and link, and the colour of the feature's kind. Plain
// data: the window state holds it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace gustline {

struct FeatureDetail {
  std::string title;
  std::string text;
  std::optional<std::string> image_url;
  // A card's picture in the picture cache ("cam:<view>", "dat:<reference>").
  std::optional<std::string> image_key;
  std::optional<std::pair<std::string, std::string>> link;  // label, address
  std::array<std::uint8_t, 4> colour{};
  bool operator==(const FeatureDetail&) const = default;
};

}  // namespace gustline
