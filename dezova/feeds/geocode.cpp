/*
 * Turns typed text into one map position: the trimmed query goes to the search service as a
 * request for a single JSON match, whose coordinates and name are then read. Each failing step
 * returns at once, so a label is built only after both coordinates have parsed.
 */
#include "dezova/feeds/geocode.hpp"

#include <fmt/core.h>

#include "base/json_value.hpp"
#include "base/number_text.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/text/tokens.hpp"

namespace dezova {
namespace {

std::optional<double> geocode_coordinate(const base::json::Value& match, std::string_view key) {
  const auto* v = match.find(key);
  const auto* text = v ? v->as_string() : nullptr;
  return text ? base::parse_f64(*text) : std::nullopt;
}

}  // namespace

base::Result<PlaceMatch> geocode_place_search(const base::HttpClient& client, std::string_view query) {
  const std::string q(trim_whitespace(query));
  if (q.empty()) return base::fail("Enter an address or place");
  FeedRequest request;
  request.url = std::string(service::kPlaceSearch) + "/search";
  request.query = {{"q", q}, {"format", "json"}, {"limit", "1"}};
  request.headers = {{"Accept", "application/json"}};
  auto body = fetch_feed_text(client, request);
  if (!body) return base::fail(body.error());
  auto doc = base::json::parse_document(*body);
  if (!doc) return base::fail(doc.error().text());
  const auto* list = doc->as_array();
  if (!list || list->empty()) return base::fail(fmt::format("No match for \"{}\"", q));
  const auto& first = list->front();
  const auto lat = geocode_coordinate(first, "lat");
  const auto lon = geocode_coordinate(first, "lon");
  if (!lat || !lon) return base::fail("Bad coordinates in result");
  std::string label;
  if (const auto* name = first.find("display_name"); name && name->as_string()) {
    std::string_view rest = *name->as_string();
    // "Norman, Cleveland County, Oklahoma" becomes "Norman, Cleveland County". A name without a
    // comma is taken whole, since substr with npos runs to the end, and the loop then stops.
    for (int part = 0; part < 2; ++part) {
      const auto comma = rest.find(',');
      if (part > 0) label += ", ";
      label += trim_whitespace(rest.substr(0, comma));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  // Reached with a missing, non-text or empty name, which is not an error once the position is
  // known.
  if (label.empty()) label = q;
  return PlaceMatch{std::move(label), *lat, *lon};
}

}  // namespace dezova
