/*
 * Turns the numeric codes of a message into parameter records, category names and checked enum
 * values. Parameter lookup splits by discipline: 0 goes to the meteorological table, the others to
 * the table included here, and both searches run through find_in_category. That search separates
 * an unknown category from an unknown number, and the caller uses the difference to choose between
 * a placeholder, a made-up MRMS record and nullopt.
 */
#include "grib/tables/parameters.hpp"

#include <fmt/core.h>
#include <algorithm>
#include <array>

namespace grib {

namespace {
#include "grib/tables/discipline_rows.inc"

// Stands for a number that is not listed in a category that is.
const GribParameter kMissingRow{"missing", "", "missing"};

// The search over these codes is linear, so their order does not matter, but a code left out here
// reads as Missing.
constexpr std::uint8_t kSurfaceCodes[] = {1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  14,  20,  100,
                                          101, 102, 103, 104, 105, 106, 108, 109, 111, 114, 115, 150, 160,
                                          161, 166, 195, 196, 197, 200, 201, 204, 211, 212, 213, 214, 215,
                                          220, 222, 223, 224, 232, 233, 234, 241, 242, 243, 244, 247};
}  // namespace

// Yields nullopt for an unknown category, the missing row for an unknown number in a known
// category, and the full record otherwise.
std::optional<GribParameter> find_in_category(std::span<const ParameterCategory> table,
                                              std::uint8_t discipline, std::uint8_t category,
                                              std::uint8_t number, bool& carried) {
  // Reset first, so that a value left over from an earlier call cannot survive a failed search.
  carried = false;
  for (const ParameterCategory& c : table) {
    if (c.discipline != discipline || c.category != category) continue;
    carried = true;
    for (const ParameterRow& r : c.rows) {
      // The row stores abbrev, name, unit, while GribParameter takes name, unit, abbrev, so the
      // fields are passed by name in the new order. Each pointer initialises a std::string and
      // must not be null.
      if (r.number == number) return GribParameter{r.name, r.unit, r.abbrev};
    }
    // The first matching category ends the search, so rows in a second entry for the same pair
    // would never be reached.
    return kMissingRow;
  }
  return std::nullopt;
}

// The enum has a fixed underlying type, so a listed code without an enumerator is still a valid
// value: 20 is kept as 20, while 21 is not listed and becomes Missing.
FixedSurfaceType fixed_surface_type_from_code(std::uint8_t code) {
  return std::ranges::find(kSurfaceCodes, code) != std::end(kSurfaceCodes)
             ? static_cast<FixedSurfaceType>(code)
             : FixedSurfaceType::Missing;
}

GeneratingProcess generating_process_from_code(std::uint8_t code) {
  // Both ranges include their ends: 18 and 192 are kept, 19 and 197 become Missing. Codes such as
  // 1 pass through without an enumerator of their own.
  return code <= 18 || (code >= 192 && code <= 196) ? static_cast<GeneratingProcess>(code)
                                                    : GeneratingProcess::Missing;
}

std::optional<GribParameter> lookup_grib2_parameter(std::uint8_t discipline, std::uint8_t category,
                                                    std::uint8_t number) {
  // Discipline 0 returns here in every case, so a row for it in the other table would have no
  // effect.
  if (discipline == 0) return lookup_meteorological_parameter(category, number);
  bool carried = false;
  auto row = find_in_category(k_discipline_categories, discipline, category, number, carried);
  // This also holds for an unknown number in a known category, so the missing row takes precedence
  // over the MRMS record below.
  if (carried) return row;
  if (discipline == 209) {
    // Multi-radar multi-sensor products outside the table still get a record.
    return GribParameter{fmt::format("MRMS {}/{}", category, number), "unknown",
                         fmt::format("MRMS_{}_{}", category, number)};
  }
  // Outside discipline 209 an unknown category has no record at all, which callers can tell from
  // the missing row.
  return std::nullopt;
}

// The returned views point at string literals and stay valid for the whole program. The fallback
// for an unlisted category depends on the discipline: category 9 gives "other" under 0, "misc"
// under 10 and "ecmwf local" under 192.
std::string_view grib2_category_name(std::uint8_t discipline, std::uint8_t category) {
  switch (discipline) {
    case 0:
      switch (category) {
        case 0:
          return "temperature";
        case 1:
          return "moisture";
        case 2:
          return "momentum";
        case 3:
          return "mass";
        case 4:
          return "short wave radiation";
        case 5:
          return "long wave radiation";
        case 6:
          return "cloud";
        case 7:
          return "thermodynamic stability";
        case 14:
          return "trace gases";
        case 15:
          return "radar";
        case 16:
          return "forecast radar imagery";
        case 17:
          return "electromagnetics";
        case 19:
          return "physical atmospheric properties";
        case 20:
          return "atmospheric chemical constituents";
        case 191:
          return "miscellaneous";
        default:
          return "other";
      }
    case 1:
      switch (category) {
        case 0:
          return "hydrology basic";
        case 1:
          return "hydrology probabilities";
        default:
          return "other";
      }
    case 2:
      switch (category) {
        case 0:
          return "vegetation/biomass";
        case 3:
          return "soil";
        case 4:
          return "fire weather";
        default:
          return "other";
      }
    case 3:
      switch (category) {
        case 0:
          return "image format";
        case 1:
          return "quantitative";
        case 192:
          return "ncep local";
        default:
          return "other";
      }
    case 10:
      switch (category) {
        case 0:
          return "waves";
        case 1:
          return "currents";
        case 2:
          return "ice";
        case 3:
          return "surface";
        case 4:
          return "subsurface";
        default:
          return "misc";
      }
    case 192:
      switch (category) {
        case 128:
          return "ecmwf table 128";
        case 140:
          return "ecmwf table 140";
        default:
          return "ecmwf local";
      }
    case 209:
      switch (category) {
        case 2:
          return "lightning";
        case 3:
          return "convection";
        case 6:
          return "precipitation";
        case 10:
          return "composite reflectivity";
        case 11:
          return "merged reflectivity";
        default:
          return "misc";
      }
    // Reached only for a discipline without a case above, whatever the category.
    default:
      return "";
  }
}

}  // namespace grib
