/*
 * Turns the storm objects of the MRMS directory into map features whose label and colour follow
 * the leading hazard. The fetch reads the directory page, picks a file name out of it, requests
 * that file and hands its features to the property reader, which builds one feature per polygon.
 * An error from either request, or a page naming no usable file, ends the fetch with a failure. No
 * state is kept between calls.
 */
#include "dezova/feeds/outlooks/probsevere.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "base/number_text.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/outlooks/feature_walk.hpp"

namespace dezova {

namespace {

constexpr std::string_view kDirectory = "/data/ProbSevere/PROBSEVERE/";

// The clamp comes first because converting a float far outside 0..255 to std::uint8_t is
// undefined; the fraction is then cut, so 157.5 becomes 157.
std::uint8_t channel(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

// With no slash in the accepted set and ".." refused, a name cannot lead the next request out of
// kDirectory.
bool plain_file_name(std::string_view name) {
  if (name.find("..") != std::string_view::npos) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
  });
}

}  // namespace

std::optional<std::uint8_t> read_percent_property(const base::json::Value* properties, std::string_view key) {
  const std::string text = outlooks::string_property(properties, key);
  // parse_u8 takes an optional "+" and digits only, and refuses what is over 255.
  return base::parse_u8(text);
}

// At 25 percent t is 0.25 and red is 60 + 97.5, cut to 157; at 75 percent s is 0.5, giving {255,
// 120, 50}. The halves meet at 50 percent, where both formulas give {255, 200, 60}.
Rgba probsevere_colour(std::uint8_t percent, std::uint8_t alpha) {
  const float t = std::min(static_cast<float>(percent) / 100.0f, 1.0f);
  if (t < 0.5f) return {channel(60.0f + 390.0f * t), 200, 60, alpha};
  const float s = 2.0f * (t - 0.5f);
  return {255, channel(200.0f - 160.0f * s), channel(60.0f - 20.0f * s), alpha};
}

void parse_probsevere_features(std::vector<GeoFeature>& out, const GeoJsonGeometry& geometry,
                               const base::json::Value* properties) {
  // A missing or unreadable probability counts as 0, so a storm with none of them is still drawn,
  // titled "Svr 0%".
  const std::uint8_t severe = read_percent_property(properties, "ProbSevere").value_or(0);
  const std::uint8_t tor = read_percent_property(properties, "ProbTor").value_or(0);
  const std::uint8_t hail = read_percent_property(properties, "ProbHail").value_or(0);
  const std::uint8_t wind = read_percent_property(properties, "ProbWind").value_or(0);
  const std::string id = outlooks::string_property(properties, "ID");

  // On equal values the later hazard leads, so severe wins every tie.
  std::string_view label = "Tor";
  std::uint8_t lead = tor;
  for (auto [name, value] :
       {std::pair<std::string_view, std::uint8_t>{"Hail", hail}, {"Wind", wind}, {"Svr", severe}})
    if (value >= lead) label = name, lead = value;

  const std::string title = fmt::format("{} {}%", label, lead);
  const std::string detail = fmt::format(
      "ProbSevere storm {}\nSevere: {}%\nTornado: {}%\nHail: {}%\nWind: {}%", id, severe, tor, hail, wind);
  for (auto& rings : geometry_to_polygon_rings(geometry)) {
    GeoFeature f;
    f.rings = std::move(rings);
    f.fill = probsevere_colour(lead, 22);
    f.stroke = probsevere_colour(lead, 235);
    f.kind = FeatureKind::ProbSevere;
    f.title = title;
    f.detail = detail;
    out.push_back(std::move(f));
  }
}

std::optional<std::string> newest_probsevere_file(std::string_view listing) {
  std::optional<std::string_view> best;
  std::size_t start = 0;
  while (start <= listing.size()) {
    const auto end = listing.find_first_of("\"<>", start);
    const std::string_view piece =
        listing.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Pieces compare byte by byte, so a name ending "_20.json" beats one ending "_19.json" after
    // the same beginning, wherever they stand on the page; a name repeated as link text changes
    // nothing.
    if (piece.starts_with("MRMS_PROBSEVERE_") && piece.ends_with(".json") && plain_file_name(piece) &&
        (!best || piece >= *best))
      best = piece;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (!best) return std::nullopt;
  return std::string(*best);
}

base::Result<std::vector<GeoFeature>> fetch_probsevere_objects(const base::HttpClient& client) {
  FeedRequest listing_req;
  listing_req.url = std::string(service::kMrms) + std::string(kDirectory);
  auto listing = fetch_feed_text(client, listing_req);
  if (!listing) return base::fail(listing.error());
  const auto name = newest_probsevere_file(*listing);
  if (!name) return base::fail("no ProbSevere file in directory index");

  FeedRequest file_req;
  file_req.url = std::string(service::kMrms) + std::string(kDirectory) + *name;
  auto doc = outlooks::fetch_geojson(client, file_req);
  if (!doc) return base::fail(doc.error());
  return outlooks::collect_features(*doc, outlooks::BareGeometry::Visit, parse_probsevere_features);
}

}  // namespace dezova
