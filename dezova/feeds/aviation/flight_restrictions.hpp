#pragma once
// Temporary flight restrictions of the FAA's restriction service: a JSON
// list of the active restrictions, then per restriction not yet known a
// detail document in XML, read by plain tag searches, that gives its area
// (a polygon of vertices, or a circle), altitude band and times.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/http.hpp"
#include "base/json_value.hpp"
#include "base/result.hpp"
#include "dezova/features/geo_feature.hpp"

namespace dezova {

struct TfrListEntry {
  std::string notam_id;
  std::string type;
  std::string description;
  std::string state;
  bool operator==(const TfrListEntry&) const = default;
};

// A walk over the elements of the list array.
struct TfrListCursor {
  const base::json::Value* array = nullptr;
  std::size_t next = 0;
};
// The next element that is an object with a non-empty text "notam_id";
// elements without one are passed over. Nothing at the end of the array.
std::optional<TfrListEntry> next_tfr_list_entry(TfrListCursor& cursor);

// The trimmed text between the first "<name>" and the first "</name>" after it.
std::optional<std::string_view> xml_tag_text(std::string_view text, std::string_view name);

// "38.5N" as 38.5, "077.25W" as -77.25: a number and a hemisphere letter.
std::optional<double> parse_tfr_coordinate(std::string_view text);

// Points at bearings first_step x 6 .. last_step x 6 degrees, `radius_km`
// from the centre on a sphere of 6371.0088 km; longitudes are not wrapped.
Ring tfr_circle_ring(double radius_km, double lat, double lon, int first_step, int last_step);

struct TfrArea {
  std::string notam_id;
  GeoFeature feature;
  bool operator==(const TfrArea&) const = default;
};

// The area of one restriction from its detail document; a document without
// a usable area gives an empty, fully transparent feature.
TfrArea tfr_area_from_detail(const TfrListEntry& entry, std::string_view detail);

// The detail document's address (path) for a restriction identifier.
std::string tfr_detail_path(std::string_view notam_id);

struct TfrFetch {
  std::vector<TfrArea> areas;  // in list order
  std::size_t left = 0;        // new entries beyond the limit
};

// The list, then the details of at most `limit` entries not in `known`, one
// after another. Only the list request can fail the call; a detail that does
// not arrive (transport failure, status 400 to 599, an HTML error page) gives
// no area, so its restriction is asked for again by the next call.
base::Result<TfrFetch> fetch_temporary_flight_restrictions(const base::HttpClient& client,
                                                           const std::vector<std::string>& known,
                                                           std::size_t limit);

}  // namespace dezova
