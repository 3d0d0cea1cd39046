#pragma once
// Place search: a free-text address or place name to one map position with a
// short label, through the place-search service.

#include <string>
#include <string_view>

#include "base/http.hpp"
#include "base/result.hpp"

namespace dezova {

struct PlaceMatch {
  std::string label;  // the first two parts of the service's name, else the query
  double lat = 0;
  double lon = 0;
  bool operator==(const PlaceMatch&) const = default;
};

// The first match of the trimmed query. Fails "Enter an address or place"
// (nothing sent) for a blank query, "No match for \"QUERY\"" for an empty
// answer, "Bad coordinates in result" when the first match's lat or lon is
// not a number in a JSON string; the client's or JSON reader's text otherwise.
base::Result<PlaceMatch> geocode_place_search(const base::HttpClient& client, std::string_view query);

}  // namespace dezova
