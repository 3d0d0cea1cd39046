/*
 * Resolves discipline 0 parameters from their own row table; the carried flag is dropped, since an
 * unknown category already comes back as nullopt.
 */
#include "grib/tables/parameters.hpp"

namespace grib {

namespace {
#include "grib/tables/meteorological_rows.inc"
}  // namespace

std::optional<GribParameter> lookup_meteorological_parameter(std::uint8_t category, std::uint8_t number) {
  bool carried = false;
  return find_in_category(k_meteorological_categories, 0, category, number, carried);
}

}  // namespace grib
