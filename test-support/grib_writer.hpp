#pragma once
// A small GRIB edition 2 writer for tests and benchmarks: whole messages from
// sections, simple packing of a field, and the hand-made sections a decoder
// test needs (odd templates, damaged lengths, spatial differencing of a
// chosen order, which the reference tools do not write).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace test_support::grib2 {

using Octets = std::vector<std::uint8_t>;

// Big-endian field appenders.
void put_u8(Octets& o, std::uint64_t v);
void put_u16(Octets& o, std::uint64_t v);
void put_u32(Octets& o, std::uint64_t v);
void put_f32(Octets& o, float v);
void put_sm16(Octets& o, std::int64_t v);  // sign-magnitude
void put_sm32(Octets& o, std::int64_t v);

// Packs unsigned fields of `width` bits back to back, most significant first.
class BitWriter {
 public:
  void put(std::uint64_t value, unsigned width);
  void align();  // pad with zero bits to a whole octet
  Octets bytes() const;

 private:
  Octets out_;
  std::uint64_t bits_ = 0;
};

// A section: its 4-octet length, its number, then `body`.
Octets section(std::uint8_t number, const Octets& body);

// Section 0 (discipline, edition 2, total length), the sections, and "7777".
Octets message(std::uint8_t discipline, const std::vector<Octets>& sections);

// Section 1 with the given reference time.
Octets identification(int year, int month, int day, int hour, int minute, int second);

struct LatLonGrid {
  std::uint32_t ni = 0, nj = 0;
  double la1 = 0, lo1 = 0;  // degrees
  double di = 1, dj = 1;    // degrees, positive
  std::uint8_t scan = 0;    // scanning mode flags
};
Octets grid_latlon(const LatLonGrid& g);

// Section 4 template 4.0: category, number, forecast hours, first surface.
Octets product_analysis(std::uint8_t category, std::uint8_t number, std::uint32_t forecast_hours,
                        std::uint8_t surface_type, std::int32_t surface_value);

// Section 6: no bit map (indicator 255), or one bit per point.
Octets bitmap_none();
Octets bitmap(const std::vector<bool>& present);

// Sections 5 and 7 of a simple-packed field with `bits` per value and decimal
// scale `d`; NaN values must be masked by the bit map and are not packed.
std::pair<Octets, Octets> simple_packing(std::span<const double> values, unsigned bits, int d);

// Sections 5 and 7 of complex packing from already grouped integers: one
// group per entry (reference, width, raw values). Template 5.3 adds the
// spatial-differencing descriptors of `spatial`; template 5.2 has none.
struct ComplexGroup {
  std::uint32_t reference;
  unsigned width;
  std::vector<std::uint32_t> raw;
};
struct SpatialDescriptors {
  unsigned order = 1;
  unsigned extra_octets = 2;
  std::int64_t h1 = 0, h2 = 0, minimum = 0;
  unsigned missing_management = 0;
};
struct ComplexLayout {
  unsigned reference_bits = 8;
  float reference = 0;
  int e = 0, d = 0;
  unsigned width_reference = 0;
  std::optional<unsigned> width_bits = std::nullopt;        // default: just enough for the widest group
  std::optional<unsigned> length_bits = std::nullopt;       // default: just enough for the longest group
  std::optional<std::uint32_t> last_length = std::nullopt;  // default: the last group's true length
  unsigned missing_management = 0;                          // octet 23 of template 5.2
};
std::pair<Octets, Octets> complex_packing(const std::vector<ComplexGroup>& groups,
                                          const ComplexLayout& layout,
                                          const std::optional<SpatialDescriptors>& spatial);

// A whole field packed with complex packing and spatial differencing of
// order 1 or 2 (values scaled by 10^d and rounded), in groups of
// `group_length` values; NaN values are missing values (management 1).
Octets complex_spatial_field(const LatLonGrid& g, std::span<const double> values, int d, unsigned order,
                             unsigned group_length);

// A whole simple-packed field on a latitude-longitude grid, values in
// scanning order, with a bit map where any value is NaN.
Octets simple_field(const LatLonGrid& g, std::span<const double> values, unsigned bits, int d);

}  // namespace test_support::grib2
