#pragma once
// The one list the map draws its polygon overlays from: the stored warnings
// (filtered by hazard family), outlooks, discussions and the other polygon
// layers the user switched on, in drawing order.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dezova/features/geo_feature.hpp"

namespace gustline {

using dezova::GeoFeature;

enum class HazardFamily : std::uint8_t { Tornado, Thunderstorm, Flood, Winter, Marine, Other };
// By the first family whose word occurs in the title, letters A to Z lower-cased.
HazardFamily hazard_family(std::string_view title);

// How strongly each source is drawn: 1, or less for a source whose feed is
// stale (the fill's and the outline's alpha are scaled).
struct OverlayStrengths {
  float warnings = 1, outlooks = 1, discussions = 1, winter_severity = 1, excessive_rainfall = 1, probsevere = 1,
        tropical = 1, aviation = 1, flight_restrictions = 1, wildfires = 1;
  bool operator==(const OverlayStrengths&) const = default;
};

struct OverlaySources {
  std::span<const GeoFeature> alerts;
  // The archived list of the moment the map shows, when one is shown and held.
  const std::vector<GeoFeature>* archived_view = nullptr;
  std::span<const std::vector<GeoFeature>> outlook_slots;  // one per outlook day from day 1
  std::span<const GeoFeature> discussions, winter_severity, excessive_rainfall, probsevere, aviation,
      fire_perimeters;
  // The tropical record's three lists (cones first), when tropical products are stored.
  const std::array<std::vector<GeoFeature>, 3>* tropical = nullptr;
  const std::map<std::string, GeoFeature>* flight_restrictions = nullptr;
  OverlayStrengths strength{};
};

struct OverlaySelection {
  bool warnings = true;
  std::array<bool, 6> families{true, true, true, true, true, true};  // by HazardFamily
  std::uint8_t outlook_day = 0, winter_day = 0, rainfall_day = 0;
  bool discussions = false, probsevere = false, tropical = false, aviation = false,
       flight_restrictions = false, wildfires = false;
};

std::vector<GeoFeature> collect_visible_features(const OverlaySources& sources,
                                                 const OverlaySelection& selection);

}  // namespace gustline
