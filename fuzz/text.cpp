// Text formats: the JSON reader, the settings document, GeoJSON and colour tables.
#include <string_view>

#include "app/render/colormap.hpp"
#include "app/render/radar_lut.hpp"
#include "app/settings/settings_text.hpp"
#include "base/json_value.hpp"
#include "dezova/geojson.hpp"
#include "fuzz/entries.hpp"

namespace gustline::fuzz {

namespace {
std::string_view text_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}
}  // namespace

int fuzz_json_reader(const std::uint8_t* data, std::size_t size) {
  return base::json::parse_document(text_of(data, size)) ? kDecoded : kRejected;
}

int fuzz_settings_text(const std::uint8_t* data, std::size_t size) {
  return settings_from_json_document(text_of(data, size)) ? kDecoded : kRejected;
}

int fuzz_geojson(const std::uint8_t* data, std::size_t size) {
  const auto doc = dezova::parse_geojson(text_of(data, size));
  if (!doc) return kRejected;
  // The rings every polygon layer draws from a document.
  [[maybe_unused]] const auto rings = dezova::geojson_polygons(*doc);
  return kDecoded;
}

// A table, then the lookup rows the renderer builds from it over the table's
// own value range, with and without a threshold inside it.
int fuzz_color_table(const std::uint8_t* data, std::size_t size) {
  const auto table = parse_pal_color_table(text_of(data, size));
  if (!table) return kRejected;
  const float low = table->stops.front().value;
  const float high = table->stops.back().value;
  const auto row = radar_lut_row(*table, low, high, std::nullopt);
  [[maybe_unused]] const auto tints = precip_tint_rows(row);
  [[maybe_unused]] const auto thresholded = radar_lut_row(*table, low, high, low + (high - low) / 2);
  [[maybe_unused]] const auto text = write_pal_color_table(*table);
  return kDecoded;
}

}  // namespace gustline::fuzz
