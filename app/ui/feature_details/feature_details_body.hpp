#pragma once
// The "Feature Details" window beside a clicked map feature: a swatch in the
// feature's colour and its title, its picture when it has one, its text in a
// scroll area and its link as a button. The body only draws and reports
// what the user did; the apply step acts on it.

#include <array>
#include <optional>
#include <string>

#include "app/ui/feature_details/feature_details_view.hpp"

namespace gustline {

inline constexpr const char* kFeatureDetailsTitle = "Feature Details";
// Its ImGui name: the title, one id however the title reads.
inline constexpr const char* kFeatureDetailsWindow = "Feature Details###detail";

struct FeatureDetailsOutcome {
  bool closed = false;
  std::optional<std::string> open_address;  // the link the user clicked
  bool operator==(const FeatureDetailsOutcome&) const = default;
};

// The body inside the current window; `failure`: why the picture will not come.
FeatureDetailsOutcome show_feature_details_body(const FeatureDetail& detail,
                                                const std::optional<DetailPicture>& picture,
                                                const std::optional<std::string>& failure = std::nullopt);

// The window, 560 x 420, beside `anchor`.
FeatureDetailsOutcome show_feature_details(const FeatureDetail& detail, const std::optional<DetailPicture>& picture,
                                           std::array<float, 2> anchor,
                                           const std::optional<std::string>& failure = std::nullopt);

}  // namespace gustline
