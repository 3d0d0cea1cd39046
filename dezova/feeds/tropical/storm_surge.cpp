/*
 * Turns the GeoJSON text of the peak storm-surge layer into filled map areas. The name of a
 * feature picks its colour, title and detail, and each polygon of its geometry becomes an area of
 * its own, so a feature with several polygons yields several areas with the same texts. A text
 * that does not parse fails the call, while a document that is no feature collection gives an
 * empty list.
 */
#include "dezova/feeds/tropical/tropical.hpp"

namespace dezova {
namespace {

std::array<std::uint8_t, 3> band_colour(std::string_view band) {
  // Searched deepest first, so a name spanning two bands ("3-6 feet") takes the deeper colour.
  if (band.find('9') != std::string_view::npos) return {150, 40, 190};
  if (band.find('6') != std::string_view::npos) return {225, 60, 60};
  if (band.find('3') != std::string_view::npos) return {240, 160, 50};
  // Reached by a name without 9, 6 or 3, such as the fallback "Storm surge".
  return {240, 230, 90};
}

std::string band_name(const GeoJsonFeature& feature) {
  return std::string(feature.properties.string_at("name").value_or("Storm surge"));
}

}  // namespace

base::Result<std::vector<GeoFeature>> build_storm_surge_features(std::string_view geojson_text) {
  auto doc = parse_geojson(geojson_text);
  if (!doc) return base::fail(doc.error());
  std::vector<GeoFeature> out;
  const auto* fc = std::get_if<GeoJsonFeatureCollection>(&*doc);
  if (!fc) return out;
  for (const auto& feature : fc->features) {
    if (!feature.geometry) continue;
    const std::string band = band_name(feature);
    const auto [r, g, b] = band_colour(band);  // digits have no case
    for (auto& polygon : geometry_to_polygon_rings(*feature.geometry)) {
      GeoFeature f;
      f.rings = std::move(polygon);
      f.fill = {r, g, b, 90};
      f.stroke = {r, g, b, 220};
      f.kind = FeatureKind::TropicalCone;
      f.title = "Surge: " + band;
      f.detail =
          "Potential storm surge flooding\n" + band +
          "\n\nDepths are above ground, in the areas that could be inundated if the peak surge arrives at "
          "high tide.";
      out.push_back(std::move(f));
    }
  }
  return out;
}

}  // namespace dezova
