/*
 * Turns the parameter number of an edition 1 product definition section into a name, unit and
 * abbreviation by searching constant tables. The originating centre decides between the WMO rows
 * and the ECMWF ones, and for ECMWF the table version then decides which tables are tried and in
 * what order. The first table that lists the number wins, so the order of the lookups is what
 * settles numbers that several tables use differently. The rows of the main ECMWF table are pulled
 * in by an include inside the unnamed namespace, which keeps them private to this translation
 * unit.
 */
#include "grib/edition1/grib1_parameters.hpp"

#include <algorithm>
#include <span>

namespace grib {

namespace {

#include "grib/edition1/table128_rows.inc"

// WMO Code Table 2, the parameters every centre shares.
constexpr ParameterRow k_wmo[] = {
    {1, "pres", "Pressure", "Pa"},
    {2, "prmsl", "Pressure reduced to MSL", "Pa"},
    {7, "gh", "Geopotential height", "gpm"},
    {11, "t", "Temperature", "K"},
    {20, "vis", "Visibility", "m"},
    {33, "u", "U-component of wind", "m s-1"},
    {34, "v", "V-component of wind", "m s-1"},
    {39, "w", "Vertical velocity", "Pa s-1"},
    {51, "q", "Specific humidity", "kg kg-1"},
    {52, "r", "Relative humidity", "%"},
    {61, "tp", "Total precipitation", "kg m-2"},
};

// ECMWF rows used as a fallback behind the version-specific tables. Some numbers differ from the
// WMO rows above: 1 is surface pressure here but plain pressure there, and 61 is in metres here
// but in kg m-2 there, so the two tables are not interchangeable.
constexpr ParameterRow k_common[] = {
    {1, "sp", "Surface pressure", "Pa"},
    {2, "prmsl", "Pressure reduced to MSL", "Pa"},
    {11, "t", "Temperature", "K"},
    {31, "u", "U component of wind", "m s-1"},
    {32, "v", "V component of wind", "m s-1"},
    {33, "u", "U velocity", "m s-1"},
    {34, "v", "V velocity", "m s-1"},
    {39, "w", "Vertical velocity", "Pa s-1"},
    {51, "q", "Specific humidity", "kg kg-1"},
    {52, "r", "Relative humidity", "%"},
    {53, "q", "Humidity mixing ratio", "kg kg-1"},
    {54, "pwat", "Precipitable water", "kg m-2"},
    {59, "prate", "Precipitation rate", "kg m-2 s-1"},
    {61, "tp", "Total precipitation", "m"},
    {71, "tcc", "Total cloud cover", "%"},
    {129, "z", "Geopotential", "m2 s-2"},
    {130, "t", "Temperature", "K"},
    {131, "u", "U component of wind", "m s-1"},
    {132, "v", "V component of wind", "m s-1"},
    {133, "q", "Specific humidity", "kg kg-1"},
    {134, "sp", "Surface pressure", "Pa"},
    {135, "w", "Vertical velocity", "Pa s-1"},
    {141, "sd", "Snow depth", "m of water equivalent"},
    {142, "lsp", "Large-scale precipitation", "m"},
    {143, "cp", "Convective precipitation", "m"},
    {151, "prmsl", "Pressure reduced to MSL", "Pa"},
    {157, "r", "Relative humidity", "%"},
    {165, "u10", "10 metre U wind component", "m s-1"},
    {166, "v10", "10 metre V wind component", "m s-1"},
    {167, "t2m", "2 metre temperature", "K"},
    {168, "d2m", "2 metre dewpoint temperature", "K"},
    {176, "ssr", "Surface net short-wave (solar) radiation", "J m**-2"},
};

// ECMWF local table 228: extra surface and wind-gust parameters.
constexpr ParameterRow k_table228[] = {
    {22, "10fg6", "10 metre wind gust in the last 6 hours", "m s-1"},
    {29, "i10fg", "Instantaneous 10 metre wind gust since last post-processing", "m s-1"},
    {44, "es", "Snow evaporation", "m of water equivalent"},
    {89, "tcrw", "Total column rain water", "kg m-2"},
    {129, "tp", "Total precipitation", "m"},
    {131, "u10n", "10 metre U component of neutral wind", "m s-1"},
    {217, "10fg3", "10 metre wind gust in the last 3 hours", "m s-1"},
    {218, "10fg1", "10 metre wind gust in the last 1 hour", "m s-1"},
    {219, "cape", "Convective available potential energy", "J kg-1"},
    {220, "cin", "Convective inhibition", "J kg-1"},
    {226, "mwd", "Mean wave direction", "Degree true"},
    {239, "csf", "Convective snowfall", "m of water equivalent"},
    {240, "lsf", "Large-scale snowfall", "m of water equivalent"},
    {241, "acf", "Accumulated cloud fraction tendency", "(-1 to 1)"},
    {246, "100u", "100 metre U wind component", "m s-1"},
    {247, "100v", "100 metre V wind component", "m s-1"},
};

// ECMWF local table 140: ocean waves.
constexpr ParameterRow k_table140[] = {
    {121, "swh1", "Significant wave height of first swell partition", "m"},
    {122, "mwd1", "Mean wave direction of first swell partition", "degrees"},
    {123, "mwp1", "Mean wave period of first swell partition", "s"},
    {124, "swh2", "Significant wave height of second swell partition", "m"},
    {125, "mwd2", "Mean wave direction of second swell partition", "degrees"},
    {126, "mwp2", "Mean wave period of second swell partition", "s"},
    {127, "swh3", "Significant wave height of third swell partition", "m"},
    {128, "mwd3", "Mean wave direction of third swell partition", "degrees"},
    {129, "mwp3", "Mean wave period of third swell partition", "s"},
    {218, "hmax", "Maximum individual wave height", "m"},
    {220, "mp1", "Mean wave period based on first moment", "s"},
    {221, "mp2", "Mean wave period based on second moment", "s"},
    {222, "wdw", "Wave spectral directional width", ""},
    {223, "p1ww", "Mean wave period based on first moment of wind waves", "s"},
    {224, "p2ww", "Mean wave period based on second moment of wind waves", "s"},
    {225, "dwww", "Wave spectral directional width of wind waves", ""},
    {226, "p1ps", "Mean wave period based on first moment of swell", "s"},
    {227, "p2ps", "Mean wave period based on second moment of swell", "s"},
    {228, "dwps", "Wave spectral directional width of swell", ""},
    {229, "swh", "Significant height of combined wind waves and swell", "m"},
    {230, "mwd", "Mean wave direction", "degrees"},
    {231, "pp1d", "Peak wave period", "s"},
    {232, "mwp", "Mean wave period", "s"},
    {233, "cdww", "Coefficient of drag with waves", ""},
    {234, "shww", "Significant height of wind waves", "m"},
    {235, "mdww", "Mean direction of wind waves", "degrees"},
    {236, "mpww", "Mean period of wind waves", "s"},
    {237, "shts", "Significant height of total swell", "m"},
    {238, "mdts", "Mean direction of total swell", "degrees"},
    {239, "mpts", "Mean period of total swell", "s"},
    {244, "msqs", "Mean square slope of waves", "dimensionless"},
    {245, "wind", "10 metre wind speed", "m s-1"},
    {249, "aif", "Air density over the oceans", "kg m-3"},
    {251, "strd2", "Surface net thermal radiation", "J m-2"},
    {252, "ssrd2", "Surface net solar radiation", "J m-2"},
};

// Code of ECMWF as originating centre, in octet 5 of the product definition section.
constexpr std::uint8_t kEcmwf = 98;

// Linear search that returns a copy of the first row with this number, so of two rows with the
// same number in one table the later would never be found.
std::optional<ParameterRow> find(std::span<const ParameterRow> table, std::uint8_t number) {
  const auto it = std::ranges::find(table, number, &ParameterRow::number);
  if (it == table.end()) return std::nullopt;
  return *it;
}

}  // namespace

// Gives code outside this unit access to the fallback rows without exposing the table itself.
std::optional<ParameterRow> grib1_common_parameter(std::uint8_t number) {
  return find(k_common, number);
}

std::optional<GribParameter> grib1_parameter(Bytes pds) {
  // Octets are counted from 1, as in the GRIB tables. A section stored by read_grib1_message has
  // at least 28 octets, so these three are present in it.
  const std::uint8_t version = read_u8(pds, 4), centre = read_u8(pds, 5), number = read_u8(pds, 9);
  std::optional<ParameterRow> row;
  if (centre != kEcmwf) {
    // For other centres the table version plays no part: number 167 yields nothing here, although
    // the ECMWF rows list it as the 2 metre temperature.
    row = find(k_wmo, number);
  } else if (version == 128) {
    // ECMWF's main table stands on its own: the WMO rows would misname its numbers.
    row = find(k_table128, number);
    // The shared rows only fill gaps, so a number listed in both tables keeps its version 128
    // meaning.
    if (!row) row = grib1_common_parameter(number);
  } else {
    // The version's own table has to come first, because its numbers overlap the shared ones: 129
    // is a swell wave period in version 140, total precipitation in version 228 and geopotential
    // in the shared rows.
    if (version == 140) row = find(k_table140, number);
    if (version == 228) row = find(k_table228, number);
    // Reached by numbers the version's table lacks, and by versions without a table of their own.
    // Version 228 with number 167 ends here as t2m.
    if (!row) row = grib1_common_parameter(number);
    // Last resort for numbers absent from the shared rows, such as 7 (geopotential height) and 20
    // (visibility). Trying it earlier would change the unit of number 61 from metres to kg m-2.
    if (!row) row = find(k_wmo, number);
  }
  if (!row) return std::nullopt;
  // The order is name, unit, abbreviation, whereas the rows list the abbreviation before the name
  // and unit.
  return GribParameter{row->name, row->unit, row->abbrev};
}

}  // namespace grib
