/*
 * Unpacks fixed-width big-endian integers laid end to end and scales each one to a double. The
 * number of values follows from the payload's bit length, not from section 5's count. A fast loop
 * loads eight octets at a time, and read_bits finishes the values too near the end for that.
 */
#include "grib/templates/data_representation/data_representation_template.hpp"

#include <algorithm>

namespace grib {

GribResult<std::vector<double>> SimplePackingTemplate::unpack_values(BitPayload payload) const {
  if (auto ok = require_section_length(section(), 20); !ok) return std::unexpected(ok.error());
  const unsigned b = bits_per_value();
  if (b == 0) return constant_field(section(), payload.max_values);
  if (auto ok = require_width(b, "Bits per value"); !ok) return std::unexpected(ok.error());

  const std::span<const std::uint8_t> bytes = payload.bytes;
  const std::uint64_t bits = payload.bit_length();
  // The padding at the end of the section yields one shorter last value.
  const std::uint64_t whole = bits / b;
  const unsigned tail = static_cast<unsigned>(bits % b);
  const std::uint64_t count = whole + (tail ? 1 : 0);
  // Checked before the output is allocated.
  if (count > kMaxFieldValues) {
    return data_template_error("Simple packing of more values than the decoder's limit");
  }
  std::vector<double> out(count);
  const ValueFormula f = value_formula(section());

  // Fast part: every value whose 8-octet window lies inside the payload.
  std::uint64_t i = 0;
  // With 10 octets and b = 12, fast_end is 16 / 12 + 1 = 2: the value at bit 12 loads octets 1 to
  // 8, while the one at bit 24 would read past the end.
  const std::uint64_t fast_end = bytes.size() >= 8 ? ((bytes.size() - 8) * 8) / b + 1 : 0;
  const std::uint64_t n_fast = std::min(fast_end, whole);
  const std::uint8_t* data = bytes.data();
  // b is 1 to 32 here, so the shift stays below 64, and a value starting up to 7 bits into the
  // window still fits.
  const unsigned drop = 64 - b;
  for (std::uint64_t pos = 0; i < n_fast; ++i, pos += b) {
    const std::uint64_t w = detail::load_be64(data + (pos >> 3));
    out[i] = f(static_cast<double>((w << (pos & 7)) >> drop));
  }
  for (; i < whole; ++i) out[i] = f(static_cast<double>(read_bits(bytes, i * b, b)));
  if (tail) out[whole] = f(static_cast<double>(read_bits(bytes, whole * b, tail)));
  return out;
}

}  // namespace grib
