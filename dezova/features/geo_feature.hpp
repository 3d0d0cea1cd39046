#pragma once
// The shared map feature: every area-shaped weather product (warnings,
// watches, outlooks, discussions, storm objects, cones, SIGMETs, flight
// restrictions) reaches the map, the alert rules and the snapshot file as a
// list of these.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/rfc3339.hpp"

namespace dezova {

using base::UtcTime;

// (longitude, latitude) in degrees.
using GeoPoint = std::pair<double, double>;
using Ring = std::vector<GeoPoint>;
// First ring the outer boundary, the others holes.
using Polygon = std::vector<Ring>;

using Rgba = std::array<std::uint8_t, 4>;  // not premultiplied

enum class FeatureKind : std::uint8_t {
  Warning,
  Watch,
  WatchBox,
  Statement,
  Advisory,
  MesoDiscussion,
  Outlook,
  ProbSevere,
  TropicalCone,
  Sigmet,
  Tfr,
};

std::string_view feature_kind_name(FeatureKind kind);
// Exact, case-sensitive.
std::optional<FeatureKind> feature_kind_from_name(std::string_view name);

struct StormMotion {
  float deg = 0;
  float kt = 0;
  std::vector<GeoPoint> points;
  bool operator==(const StormMotion&) const = default;
};

struct AlertInfo {
  std::string id;
  std::string event;
  std::string headline;
  std::string area;
  std::string description;
  std::string instruction;
  std::optional<UtcTime> expires;
  std::optional<float> max_hail_in;
  std::optional<std::string> max_wind;
  std::optional<std::string> tornado_detection;
  std::optional<std::string> damage_threat;
  std::optional<std::string> source;
  std::optional<StormMotion> motion;
  std::optional<std::string> vtec;
  bool operator==(const AlertInfo&) const = default;
};

struct GeoFeature {
  Polygon rings;
  Rgba fill{};
  Rgba stroke{};
  FeatureKind kind = FeatureKind::Warning;
  std::string title;
  std::string detail;
  std::optional<AlertInfo> alert;
  bool operator==(const GeoFeature&) const = default;
};

}  // namespace dezova
