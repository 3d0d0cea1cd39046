/*
 * Unpacks CCSDS-coded values by handing the packing parameters, the payload and the value formula
 * to the shared decoder. The length check comes first because the last parameter occupies octets
 * 24 and 25.
 */
#include <fmt/core.h>

#include "grib/templates/data_representation/data_representation_template.hpp"
#include "grib/utils/ccsds.hpp"

namespace grib {

GribResult<std::vector<double>> CcsdsTemplate::unpack_values(BitPayload payload) const {
  if (auto ok = require_section_length(section(), 25); !ok) return std::unexpected(ok.error());
  const unsigned b = bits_per_value();
  // A width of 0 means a constant field, so the decoder is never called for it.
  if (b == 0) return constant_field(section(), payload.max_values);
  const ccsds::Parameters p{b, read_u8(section(), 22), read_u8(section(), 23), read_be_u16(section(), 24)};
  return ccsds::decode_values(p, payload.bytes, value_count(), value_formula(section()));
}

}  // namespace grib
