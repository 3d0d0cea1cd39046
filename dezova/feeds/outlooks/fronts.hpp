#pragma once
// The coded surface analysis bulletin of the National Weather Service: fronts,
// troughs and pressure centres as coded positions, and their fetch.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/http.hpp"
#include "base/result.hpp"
#include "dezova/features/geo_feature.hpp"

namespace dezova {

enum class FrontKind : std::uint32_t { Cold = 0, Warm = 1, Stationary = 2, Occluded = 3, Trough = 4 };

struct SurfaceFront {
  std::vector<GeoPoint> points;  // (longitude, latitude), west negative; at least two
  FrontKind kind = FrontKind::Cold;
  bool operator==(const SurfaceFront&) const = default;
};

struct PressureCentre {
  GeoPoint position;
  std::int32_t pressure = 0;  // as coded, hectopascals
  std::uint8_t is_high = 0;
  bool operator==(const PressureCentre&) const = default;
};

struct SurfaceAnalysis {
  std::vector<SurfaceFront> fronts;
  std::vector<PressureCentre> centres;
  std::optional<base::SysTime> valid;
};

// Never fails: text it cannot read contributes nothing. The bulletin's time
// carries no year; `now` supplies it (a December time read in January is last year's).
SurfaceAnalysis decode_coded_surface_analysis(std::string_view text, base::SysTime now = base::clock().now());

// A product identifier as it may stand in the product's path: letters, digits,
// '-' and '_', 1 to 128 of them.
bool is_product_identifier(std::string_view id);

// Two requests to the National Weather Service API: the list of coded surface
// analyses, then the first one it names.
base::Result<SurfaceAnalysis> fetch_coded_surface_fronts(const base::HttpClient& client);

// The command's form: its own HTTP client with default settings, then the same.
base::Result<SurfaceAnalysis> fetch_surface_fronts_job();

}  // namespace dezova
