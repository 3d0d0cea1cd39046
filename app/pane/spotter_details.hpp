#pragma once
// The details a clicked storm spotter shows: its name, the report time and
// its note, and a "▶ Watch stream" link when the note carries a web address.

#include <optional>
#include <string>
#include <string_view>

#include "app/pane/feature_detail.hpp"
#include "dezova/feeds/reports/spotters.hpp"

namespace date {
class time_zone;
}

namespace gustline {

// The first white-space separated piece that begins with "http://" or
// "https://" (as written), without the commas, full stops, quotes and
// closing parentheses at its end.
std::optional<std::string> first_web_address(std::string_view text);

// `zone`: the active pane's radar zone; none: UTC.
FeatureDetail spotter_detail(const dezova::Spotter& spotter, const date::time_zone* zone);

}  // namespace gustline
