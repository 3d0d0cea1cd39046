#pragma once
// Two small helpers of the observation displays: the segments of a wind-barb
// glyph, and coordinates written as degrees, minutes and a hemisphere letter.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace dezova {

// x0, y0, x1, y1 in the glyph's frame: the staff runs from the station (0, 0)
// to (0, 1), flags and barbs stand on the side of negative x.
using BarbSegment = std::array<float, 4>;

// Speeds above this are drawn as this: no real wind is stronger, and a bogus
// reading must not ask for millions of pennants.
inline constexpr float kMostBarbKnots = 500.0f;

// The glyph of a speed in knots: nothing below 2.5 (calm), else the staff and
// its pennants (50), full barbs (10) and half barbs (5) of the speed rounded
// to 5. A speed that is not a number gives the staff alone.
std::vector<BarbSegment> wind_barb_segments(float knots);

// "2530N" -> 25.5, "08015W" -> -80.25: degrees, two digits of minutes and a
// hemisphere character; "S" and "W" make it negative. Nothing when malformed.
std::optional<double> parse_deg_min_hemisphere(std::string_view text);

}  // namespace dezova
