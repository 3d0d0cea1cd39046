#pragma once
// Edition-1 messages for decoder tests: built section by section, or made from
// a real message by the reference library.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace grib_test {

using Octets = std::vector<std::uint8_t>;

inline void put24(Octets& o, std::size_t at, std::uint32_t v) {
  o[at] = static_cast<std::uint8_t>(v >> 16);
  o[at + 1] = static_cast<std::uint8_t>(v >> 8);
  o[at + 2] = static_cast<std::uint8_t>(v);
}

struct Grib1Parts {
  Octets pds = Octets(28, 0);
  std::optional<Octets> gds;
  std::optional<Octets> bms;
  Octets bds;
};

// A 3 x 2 lat-lon message dated 2023-05-01 12:00 (hours), with B-bit values
// after the 11 BDS header octets; the reference value is IBM 1.0 by default.
inline Grib1Parts small_grib1(std::uint8_t bits, const Octets& packed,
                              std::uint32_t ibm_reference = 0x41100000) {
  Grib1Parts p;
  p.pds[7] = 0x80;
  p.pds[12] = 23, p.pds[13] = 5, p.pds[14] = 1, p.pds[15] = 12;
  p.pds[16] = 0, p.pds[17] = 1;
  p.gds = Octets(32, 0);
  (*p.gds)[6] = 0, (*p.gds)[7] = 3, (*p.gds)[8] = 0, (*p.gds)[9] = 2;
  p.bds = Octets(11, 0);
  for (int i = 0; i < 4; ++i) p.bds[6 + i] = static_cast<std::uint8_t>(ibm_reference >> (24 - 8 * i));
  p.bds[10] = bits;
  p.bds.insert(p.bds.end(), packed.begin(), packed.end());
  return p;
}

// The message of the parts with their lengths, the BMS flag and "7777".
inline Octets assemble(Grib1Parts p) {
  if (p.bms) p.pds[7] |= 0x40;
  Octets body;
  for (Octets* s : {&p.pds, p.gds ? &*p.gds : nullptr, p.bms ? &*p.bms : nullptr, &p.bds}) {
    if (!s) continue;
    put24(*s, 0, static_cast<std::uint32_t>(s->size()));
    body.insert(body.end(), s->begin(), s->end());
  }
  Octets m = {'G', 'R', 'I', 'B', 0, 0, 0, 1};
  m.insert(m.end(), body.begin(), body.end());
  m.insert(m.end(), {'7', '7', '7', '7'});
  put24(m, 4, static_cast<std::uint32_t>(m.size()));
  return m;
}

// The message with keys changed by the reference library, and with the given
// points made missing through a bit map.
Octets reference_variant(const Octets& bytes, const std::vector<std::pair<const char*, long>>& keys,
                         const std::vector<std::size_t>& missing_points = {});

// An edition-2 message repacked simply and written as edition 1 by the reference.
Octets reference_edition1(const Octets& edition2);

// Our values of an edition-1 message against the reference decoder's.
void expect_reference_values(const Octets& bytes);

}  // namespace grib_test
