// GeoJSON documents and the polygon rings drawn from them.
#include "dezova/features/geojson.hpp"
#include "fuzz/entries.hpp"

namespace gustline::fuzz {

int fuzz_geojson(const std::uint8_t* data, std::size_t size) {
  const auto doc = dezova::parse_geojson(text_of(data, size));
  if (!doc) return kRejected;
  // The rings every polygon layer draws from a document.
  [[maybe_unused]] const auto rings = dezova::geojson_polygons(*doc);
  return kDecoded;
}

}  // namespace gustline::fuzz
