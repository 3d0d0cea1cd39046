#pragma once
// Storm Prediction Center convective outlooks and mesoscale discussions, read
// from their GeoJSON layers into map features.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/http.hpp"
#include "base/json_value.hpp"
#include "base/result.hpp"
#include "dezova/features/geo_feature.hpp"
#include "dezova/features/geojson.hpp"

namespace dezova {

// Which outlook of a day; the layer kind of the readers is the enumerator's value.
enum class OutlookCategory : std::uint8_t { Categorical = 0, Tornado = 1, Wind = 2, Hail = 3 };

// "cat", "torn", "wind", "hail".
std::string_view outlook_path_code(OutlookCategory category);

// The request path of a day's outlook file on the SPC site: the categorical
// or hazard file for days 1 to 3, the day's probability file from day 4 on.
std::string spc_outlook_path(std::uint8_t day, OutlookCategory category);

using Rgb = std::array<std::uint8_t, 3>;

// "RRGGBB" in either letter case after any number of leading '#'.
std::optional<Rgb> parse_hex_colour(std::string_view text);
// The fallback colour of a category label (compared whole, ASCII case ignored).
Rgb spc_category_colour(std::string_view label);

// One `Outlook` feature per polygon of the geometry.
void push_outlook_polygons(std::vector<GeoFeature>& out, const GeoJsonGeometry& geometry, Rgba fill,
                           Rgba stroke, std::string title, std::string detail);

struct OutlookLayer {
  std::uint8_t kind = 0;  // OutlookCategory's value
  std::uint8_t day = 1;
  std::vector<GeoFeature>* out = nullptr;
};

void parse_spc_outlook_features(const OutlookLayer& layer, const GeoJsonGeometry& geometry,
                                const base::json::Value* properties);

// A whole outlook file's features, in document order.
std::vector<GeoFeature> spc_outlook_features(const GeoJsonDocument& doc, std::uint8_t day,
                                             OutlookCategory category);

// One request; a status from 400 to 599 (a day without a file) is an error.
base::Result<std::vector<GeoFeature>> fetch_spc_outlooks(const base::HttpClient& client, std::uint8_t day,
                                                         OutlookCategory category);

struct DiscussionFeature {
  GeoFeature feature;
  std::optional<std::string> text_url;
};

// The text page of a discussion's web page link: "https://" + the link
// without its scheme and ".html" + ".txt"; nothing for other links.
std::optional<std::string> discussion_text_url(std::string_view popupinfo);

void parse_mesoscale_discussions(std::vector<DiscussionFeature>& out, const GeoJsonGeometry& geometry,
                                 const base::json::Value* properties);

// The part of a discussion's text page shown before the feature's detail:
// from the first line that begins "Mesoscale Discussion", trailing white space removed.
std::string cut_discussion_text(std::string_view page);

// The discussions the map service lists, each detail led by the discussion's
// own text where that could be fetched.
base::Result<std::vector<GeoFeature>> fetch_mesoscale_discussions(const base::HttpClient& client);

}  // namespace dezova
