#pragma once
// Colour tables: the ".pal" text format, the parsed table, the seven built-in
// tables and the colour of one value. Log target: gustline::colormap.

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace gustline {

using Rgba = std::array<std::uint8_t, 4>;
using Rgb = std::array<std::uint8_t, 3>;

struct ColorStop {
  float value = 0.0f;  // moment units, after the file's scale and offset
  Rgba color{0, 0, 0, 255};
  std::optional<Rgba> end_color;  // a gradient ends here instead of at the next stop's colour
  bool solid = false;             // flat band up to the next stop
};

struct ColorTable {
  std::vector<ColorStop> stops;  // never empty, ascending by IEEE total order, ties in file order
  std::optional<std::string> product;
  std::optional<std::string> units;
  std::optional<float> step;  // non-negative, in data units
  Rgb range_fold_color{128, 128, 128};

  bool operator==(const ColorTable&) const = default;
};

inline bool operator==(const ColorStop& a, const ColorStop& b) {
  // Bitwise on the value so NaN stops compare equal to themselves in round trips.
  return std::bit_cast<std::uint32_t>(a.value) == std::bit_cast<std::uint32_t>(b.value) &&
         a.color == b.color && a.end_color == b.end_color && a.solid == b.solid;
}

inline constexpr std::string_view kNoColorStopsError =
    "no color stops: this file has no Color/SolidColor lines the .pal parser recognizes";

// Parses the whole text of a table. Fails only when no colour statement was read;
// unusable lines are skipped, malformed colour and RF lines logged as warnings.
base::Result<ColorTable> parse_pal_color_table(std::string_view text);

// Writes a table in the same format; parsing the text gives the table back.
std::string write_pal_color_table(const ColorTable& table);

struct BuiltinColorTable {
  std::string_view name;  // the moment's colour-table slug: "REF", "VEL", "SW", "ZDR", "PHI", "KDP", "RHO"
  ColorTable table;
};
// One built-in table per moment, in moment order, parsed once and shared read-only.
const std::vector<BuiltinColorTable>& builtin_color_tables();
// The source text of a built-in table ("REF" ...), or nothing for another name.
std::optional<std::string_view> builtin_color_table_text(std::string_view name);

// The tokens that read as decimal numbers (inf, infinity and nan included), in order.
std::vector<float> parse_number_tokens(std::span<const std::string_view> tokens);
// Three (alpha 255) or four numbers from `start`, each rounded half away from zero
// and clamped to 0..255 (NaN gives 0); nothing when the list is too short.
std::optional<Rgba> color_from_values(std::span<const float> values, std::size_t start, std::size_t width);

// The colour of `value`: nothing below the first stop, for NaN, or with no stops.
std::optional<Rgba> color_table_lookup(std::span<const ColorStop> stops, float value);

}  // namespace gustline
