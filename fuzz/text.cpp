// The colour tables of the application.
#include "app/render/colormap.hpp"
#include "app/render/radar_lut.hpp"
#include "fuzz/entries.hpp"

namespace gustline::fuzz {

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
