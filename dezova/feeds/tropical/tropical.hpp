#pragma once
// The hurricane centre's active storms with their forecast cones, track
// points, wind radii and peak storm-surge areas; the advisory and discussion
// texts of a storm; and the reconnaissance aircraft's flight-level
// observations (recon.hpp). Fetchers block: run them on the runtime.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/channel.hpp"
#include "base/http.hpp"
#include "base/json_value.hpp"
#include "base/result.hpp"
#include "dezova/features/geo_feature.hpp"
#include "dezova/features/geojson.hpp"

namespace dezova {

struct StormForecastPoint {
  std::string label;  // the service's date label
  double lon = 0;
  double lat = 0;
  float max_wind_kt = 0;
  bool operator==(const StormForecastPoint&) const = default;
};

struct TropicalStorm {
  std::string id;
  std::string name;
  std::string classification;  // the service's short class code ("HU", "TS")
  std::vector<StormForecastPoint> forecast_points;
  std::optional<std::string> advisory_url;
  std::optional<std::string> discussion_url;
  double lat = 0;
  double lon = 0;
  // Absent when the storm list gives no readable, finite intensity: an
  // unknown storm is neither a depression nor a major hurricane.
  std::optional<float> intensity_kt;
  bool operator==(const TropicalStorm&) const = default;
};

struct TropicalProducts {
  std::vector<GeoFeature> cones;
  std::vector<TropicalStorm> storms;
  std::vector<GeoFeature> wind_radii;
  std::vector<GeoFeature> storm_surge;
};

// The Saffir-Simpson step of an intensity in knots ("TD", "TS", "Cat 1" ..
// "Cat 5"); nothing for NaN.
std::optional<std::string_view> storm_category_label(float intensity_kt);

// The storm list of the hurricane centre, then per storm its cone, forecast
// points and (when asked) the wind radii of `wind_radii_kt`, then (when asked)
// the peak storm surge. Only the storm list and the layer list fail the call;
// a failed storm layer is left out, a failed surge is a warning.
base::Result<TropicalProducts> fetch_tropical_products(const base::HttpClient& client, bool with_wind_radii,
                                                       std::uint8_t wind_radii_kt, bool with_storm_surge);

// The number of the map-service layer named bin + " " + title (exactly).
std::optional<std::uint64_t> find_layer_id(std::span<const base::json::Value> layers, std::string_view bin,
                                           std::string_view title);

// One layer of the tropical map service as GeoJSON; "tropical geojson: ..."
// when the answer does not read.
base::Result<GeoJsonDocument> fetch_nhc_layer_geojson(const base::HttpClient& client, std::uint64_t layer);

// The peak storm-surge layer's polygons, coloured by depth band.
base::Result<std::vector<GeoFeature>> build_storm_surge_features(std::string_view geojson_text);

// --- Product texts -----------------------------------------------------------

struct ProductText {
  std::string title;
  std::string text;
};
using ProductTextResult = base::Result<ProductText>;

// Fetches a storm's advisory or discussion page and sends exactly one result;
// a channel closed by the window is ignored. Addresses come from the storm
// list, so only http or https pages of the hurricane centre's own host are
// fetched.
void fetch_tropical_product_text(std::shared_ptr<const base::HttpClient> client, std::string url,
                                 std::string title, std::shared_ptr<base::Channel<ProductTextResult>> tx);

// The text of the page's first <pre> block, trimmed, with the five common
// character references replaced; "no product text in the NHC page" otherwise.
base::Result<std::string> product_text_from_page(std::string_view page);

// True for an http or https address on the hurricane centre's host (no user,
// no other port).
bool is_nhc_page_address(std::string_view url);

}  // namespace dezova
