#pragma once
// Storm damage surveys of the damage assessment toolkit: a feature service
// with a layer of surveyed damage points and a layer of surveyed tracks,
// queried together for an area and a time window, page by page.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.hpp"
#include "base/http.hpp"
#include "base/json_value.hpp"
#include "base/result.hpp"
#include "dezova/feeds/arcgis.hpp"

namespace dezova {

struct GeoJsonGeometry;

struct DamagePoint {
  std::string efscale;
  std::string damage_txt;
  std::string dod_txt;
  std::string office;
  std::optional<std::string> comments;
  std::optional<std::string> image;
  std::optional<std::int32_t> windspeed;
  double lon = 0;
  double lat = 0;
  std::int32_t deaths = 0;
  std::int32_t injuries = 0;
  std::optional<base::SysTime> stormdate;
  bool operator==(const DamagePoint&) const = default;
};

struct DamageTrack {
  std::vector<std::pair<double, double>> points;  // (longitude, latitude)
  std::string efscale;
  std::string wfo;
  std::optional<std::string> comments;
  std::optional<double> length;
  std::optional<double> width;
  std::optional<std::int32_t> maxwind;
  std::int32_t fatalities = 0;
  std::int32_t injuries = 0;
  std::optional<base::SysTime> stormdate;
  bool operator==(const DamageTrack&) const = default;
};

// One point for a Point geometry whose position has two numbers; nothing otherwise.
void parse_damage_point_properties(std::vector<DamagePoint>& out, const GeoJsonGeometry& geometry,
                                   const base::json::Value* properties);
// One track per line of a LineString or MultiLineString that keeps two positions.
void parse_damage_track(std::vector<DamageTrack>& out, const GeoJsonGeometry& geometry,
                        const base::json::Value* properties);

// "EF0" .. "EF5" (digits after "EF", up to the first other character) as 0..5.
std::optional<std::uint8_t> parse_ef_rating(std::string_view text);

enum class DamageLayer : std::uint8_t { Points = 0, Tracks = 1 };

// Pages are 2000 features; at most 10 per layer.
inline constexpr std::size_t kDamagePageSize = 2000;
inline constexpr std::size_t kDamageMaxPages = 10;

// The query of one page of a layer.
FeedRequest damage_layer_page_request(const LonLatBox& box, base::SysTime start, base::SysTime end,
                                      DamageLayer layer, std::size_t page);

// The page bodies of one layer, in order.
base::Result<std::vector<std::string>> fetch_damage_layer_pages(const base::HttpClient& client,
                                                                const LonLatBox& box, base::SysTime start,
                                                                base::SysTime end, DamageLayer layer,
                                                                const std::atomic<bool>* abandon = nullptr);

struct DamageAssessments {
  std::vector<DamagePoint> points;
  std::vector<DamageTrack> tracks;
};

// Both layers at once; either layer's failure fails the call (and stops the
// other layer's paging), and a page that is not GeoJSON fails it with
// "the answer is no GeoJSON document: ...".
base::Result<DamageAssessments> fetch_damage_assessments(const base::HttpClient& client, const LonLatBox& box,
                                                         base::SysTime start, base::SysTime end);

}  // namespace dezova
