#pragma once
// Group descriptors and value blocks shared by complex packing and complex
// packing with spatial differencing.

#include <cstdint>
#include <vector>

#include "grib/templates/data_representation/data_representation_template.hpp"

namespace grib::complex_packing {

struct Layout {
  unsigned reference_bits;         // G, octet 20
  std::uint32_t group_count;       // NG, octets 32-35
  unsigned width_reference;        // octet 36
  unsigned width_bits;             // octet 37
  std::uint32_t length_reference;  // octets 38-41
  unsigned length_increment;       // octet 42
  std::uint32_t last_length;       // octets 43-46
  unsigned length_bits;            // octet 47
  // Bit offsets of the reference, width and length blocks and of the packed values.
  std::uint64_t references = 0, widths = 0, lengths = 0, values = 0;
  std::uint64_t value_count = 0;  // sum of the group lengths
};

// Reads the descriptors' layout from `descriptors_end` (the bit after the
// spatial-differencing descriptors, 0 for plain complex packing) and checks
// every group against the payload, so the decoding pass needs no further checks.
GribResult<Layout> read_layout(Bytes section5, BitPayload payload, std::uint64_t descriptors_end);

// Octet 23 of either template, or the error of a code no table defines.
GribResult<unsigned> missing_value_management(Bytes section5);

struct Group {
  std::uint32_t reference;
  unsigned width;
  std::uint32_t length;
};

inline Group group(const Layout& l, std::span<const std::uint8_t> bytes, std::uint32_t g) {
  Group out;
  out.reference = l.reference_bits
                      ? read_bits(bytes, l.references + std::uint64_t{g} * l.reference_bits, l.reference_bits)
                      : 0;
  out.width = l.width_reference +
              (l.width_bits ? read_bits(bytes, l.widths + std::uint64_t{g} * l.width_bits, l.width_bits) : 0);
  if (g + 1 == l.group_count) {
    out.length = l.last_length;
  } else {
    const std::uint32_t scaled =
        l.length_bits ? read_bits(bytes, l.lengths + std::uint64_t{g} * l.length_bits, l.length_bits) : 0;
    out.length = l.length_reference + l.length_increment * scaled;  // 32-bit unsigned, wraps
  }
  return out;
}

}  // namespace grib::complex_packing
