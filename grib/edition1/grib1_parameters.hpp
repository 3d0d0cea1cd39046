#pragma once
// Names of GRIB edition 1 parameters: the number of PDS octet 9 read in the
// table that the originating centre (octet 5) and table version (octet 4) name.

#include <cstdint>
#include <optional>

#include "grib/tables/parameters.hpp"
#include "grib/utils/convert.hpp"

namespace grib {

// Nothing when no table the centre and version lead to lists the number.
std::optional<GribParameter> grib1_parameter(Bytes pds);

// The table of ECMWF parameters shared by its local table versions.
std::optional<ParameterRow> grib1_common_parameter(std::uint8_t number);

}  // namespace grib
