/*
 * Builds GRIB2 messages in memory, high octet first, for tests to decode. Number helpers and a bit
 * writer append to octet strings, the section builders fill a body and have its length and number
 * put in front, and message() joins the sections between the indicator and the end mark. Two
 * functions go the whole way from values to a message, with NaN for a missing point: simple_field
 * records the gaps in a bit map, complex_spatial_field as reserved codes among the packed values.
 */
#include "test-support/grib_writer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace test_support::grib2 {

// Keeps the low octet only. The wider helpers count on this and pass their shifted values
// unmasked.
void put_u8(Octets& o, std::uint64_t v) {
  o.push_back(static_cast<std::uint8_t>(v));
}
void put_u16(Octets& o, std::uint64_t v) {
  put_u8(o, v >> 8);
  put_u8(o, v);
}
void put_u32(Octets& o, std::uint64_t v) {
  put_u16(o, v >> 16);
  put_u16(o, v);
}
void put_f32(Octets& o, float v) {
  put_u32(o, std::bit_cast<std::uint32_t>(v));
}
// Sign and magnitude, not two's complement: -2 becomes 0x8002. The magnitude has to fit in 15
// bits, or it runs into the sign bit.
void put_sm16(Octets& o, std::int64_t v) {
  put_u16(o, v < 0 ? (0x8000 | static_cast<std::uint64_t>(-v)) : v);
}
// The same form with 31 bits of magnitude: -1000 becomes 0x800003E8.
void put_sm32(Octets& o, std::int64_t v) {
  put_u32(o, v < 0 ? (0x80000000u | static_cast<std::uint64_t>(-v)) : static_cast<std::uint64_t>(v));
}

// Highest bit first; bits of `value` above `width` are dropped, and width 0 writes nothing. put(5,
// 3) followed by put(1, 2) gives 10101 and three zero bits, the octet 0xA8.
void BitWriter::put(std::uint64_t value, unsigned width) {
  for (unsigned i = width; i-- > 0;) {
    if (bits_ % 8 == 0) out_.push_back(0);
    if ((value >> i) & 1) out_.back() |= static_cast<std::uint8_t>(0x80 >> (bits_ % 8));
    ++bits_;
  }
}
void BitWriter::align() {
  // Only the count moves, say from 11 to 16. The skipped bits are already in the last octet as
  // zeros.
  bits_ = (bits_ + 7) / 8 * 8;
}
Octets BitWriter::bytes() const {
  return out_;
}

Octets section(std::uint8_t number, const Octets& body) {
  Octets o;
  // The length counts its own four octets and the section number too: a body of one octet gives 6.
  put_u32(o, body.size() + 5);
  put_u8(o, number);
  o.insert(o.end(), body.begin(), body.end());
  return o;
}

Octets message(std::uint8_t discipline, const std::vector<Octets>& sections) {
  Octets o = {'G', 'R', 'I', 'B', 0, 0, discipline, 2};
  // The indicator section takes 16 octets and the end mark 4; the total is written as 64 bits in
  // two halves.
  std::uint64_t total = 16 + 4;
  for (const auto& s : sections) total += s.size();
  put_u32(o, total >> 32);
  put_u32(o, total & 0xffffffffu);
  for (const auto& s : sections) o.insert(o.end(), s.begin(), s.end());
  o.insert(o.end(), {'7', '7', '7', '7'});
  return o;
}

Octets identification(int year, int month, int day, int hour, int minute, int second) {
  Octets b;
  put_u16(b, 7);  // centre
  put_u16(b, 0);  // subcentre
  put_u8(b, 2);   // master tables
  put_u8(b, 1);   // local tables
  put_u8(b, 1);   // start of forecast
  put_u16(b, year);
  for (int v : {month, day, hour, minute, second}) put_u8(b, v);
  put_u8(b, 0);  // operational
  put_u8(b, 1);  // forecast
  return section(1, b);
}

// The octet numbers beside the lines count from the start of the section, whose first five octets
// section() adds. A field added or dropped here shifts all that follow.
Octets grid_latlon(const LatLonGrid& g) {
  auto micro = [](double deg) { return static_cast<std::int64_t>(std::llround(deg * 1e6)); };
  Octets b;
  put_u8(b, 0);                            // 6: source of grid definition
  put_u32(b, std::uint64_t{g.ni} * g.nj);  // 7-10
  put_u8(b, 0);                            // 11
  put_u8(b, 0);                            // 12
  put_u16(b, 0);                           // 13-14: template 3.0
  put_u8(b, 6);                            // 15: earth of radius 6371229 m
  put_u8(b, 0);
  put_u32(b, 0);
  put_u8(b, 0);
  put_u32(b, 0);
  put_u8(b, 0);
  put_u32(b, 0);
  put_u32(b, g.ni);  // 31-34
  put_u32(b, g.nj);  // 35-38
  put_u32(b, 0);     // 39-42 basic angle
  // Basic angle 0 with the subdivisions missing means angles in millionths of a degree, the unit
  // micro() gives.
  put_u32(b, 0xffffffffu);
  // The scan flags set the direction in which the last point lies from the first. With la1 60, dj
  // 0.04, 1000 rows and scan 0, la2 is 60 - 0.04 * 999 = 20.04.
  const double lat_step = (g.scan & 0x40) ? g.dj : -g.dj;
  const double lon_step = (g.scan & 0x80) ? -g.di : g.di;
  double la2 = g.la1 + lat_step * (g.nj - 1.0);
  double lo2 = g.lo1 + lon_step * (g.ni - 1.0);
  // Longitudes are written without a sign, so a row running west past zero is brought back: -10
  // becomes 350.
  if (lo2 < 0) lo2 += 360;
  put_sm32(b, micro(g.la1));  // 47-50
  put_u32(b, micro(g.lo1));   // 51-54
  put_u8(b, 0x30);            // 55
  put_sm32(b, micro(la2));    // 56-59
  put_u32(b, micro(lo2));     // 60-63
  put_u32(b, micro(g.di));    // 64-67
  put_u32(b, micro(g.dj));    // 68-71
  put_u8(b, g.scan);          // 72
  return section(3, b);
}

Octets product_analysis(std::uint8_t category, std::uint8_t number, std::uint32_t forecast_hours,
                        std::uint8_t surface_type, std::int32_t surface_value) {
  Octets b;
  put_u16(b, 0);  // 6-7: no coordinate values
  put_u16(b, 0);  // 8-9: template 4.0
  put_u8(b, category);
  put_u8(b, number);
  put_u8(b, 2);  // 12: forecast
  put_u8(b, 0);
  put_u8(b, 0);
  put_u16(b, 0);
  put_u8(b, 0);
  put_u8(b, 1);  // 18: hours
  put_u32(b, forecast_hours);
  put_u8(b, surface_type);
  put_u8(b, 0);
  put_sm32(b, surface_value);
  // All ones in type, scale factor and value: there is no second surface.
  put_u8(b, 255);
  put_u8(b, 255);
  put_u32(b, 0xffffffffu);
  return section(4, b);
}

Octets bitmap_none() {
  // 255 says that no bit map applies, so every grid point has a packed value.
  return section(6, {255});
}

Octets bitmap(const std::vector<bool>& present) {
  BitWriter w;
  // The leading 0 says the bit map follows in this section, one bit per point. Ten points take two
  // more octets, the last padded with zeros.
  w.put(0, 8);
  for (bool p : present) w.put(p ? 1 : 0, 1);
  return section(6, w.bytes());
}

// Packs each value as round((v * 10^d - r) / 2^e). Values 1.0 and 2.5 with d = 1 and 8 bits scale
// to 10 and 25, so r = 10 and the range is 15; e falls to -4, where 15 * 16 = 240 still fits under
// 255, and the codes are 0 and 240.
std::pair<Octets, Octets> simple_packing(std::span<const double> values, unsigned bits, int d) {
  const double scale = std::pow(10.0, d);
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  std::size_t n = 0;
  for (double v : values) {
    if (std::isnan(v)) continue;
    lo = std::min(lo, v * scale);
    hi = std::max(hi, v * scale);
    ++n;
  }
  // With no value present the limits are still infinite; zeros give a valid reference and an empty
  // data section.
  if (n == 0) lo = hi = 0;
  float r = static_cast<float>(lo);
  // Rounding to float can land above the minimum, whose code would then be negative and wrap when
  // cast to unsigned. The next float down prevents that.
  if (r > lo) r = std::nextafter(r, -std::numeric_limits<float>::infinity());
  // Settles on the smallest e whose largest code fits, for the finest steps, but not below -60. A
  // range of zero leaves e at 0.
  int e = 0;
  const double range = hi - r;
  const double top = std::ldexp(1.0, static_cast<int>(bits)) - 1;
  while (range / std::ldexp(1.0, e) > top) ++e;
  while (e > -60 && range > 0 && range / std::ldexp(1.0, e - 1) <= top) --e;
  Octets s5;
  // Counts the packed values only, not the grid points: NaN is skipped here and in the loop below
  // alike.
  put_u32(s5, n);
  put_u16(s5, 0);
  put_f32(s5, r);
  put_sm16(s5, e);
  put_sm16(s5, d);
  put_u8(s5, bits);
  put_u8(s5, 0);
  BitWriter w;
  for (double v : values) {
    if (std::isnan(v)) continue;
    w.put(static_cast<std::uint64_t>(std::llround((v * scale - r) / std::ldexp(1.0, e))), bits);
  }
  return {section(5, s5), section(7, w.bytes())};
}

// Writes the groups just as the caller laid them out. Section 7 holds all references, then all
// widths, then all lengths, each list padded to a full octet, and last the values, which run on
// from group to group without padding.
std::pair<Octets, Octets> complex_packing(const std::vector<ComplexGroup>& groups, const ComplexLayout& l,
                                          const std::optional<SpatialDescriptors>& spatial) {
  std::uint64_t n = 0;
  unsigned max_width = 0;
  for (const auto& g : groups) {
    n += g.raw.size();
    // Widths are stored as the excess over width_reference. The subtraction is unsigned, so no
    // group may be narrower than that reference.
    max_width = std::max(max_width, g.width - l.width_reference);
  }
  const unsigned width_bits = l.width_bits.value_or(std::bit_width(max_width));
  std::uint32_t max_len = 0;
  // The last group is left out because its true length has a field of its own in section 5. Its
  // entry in the length list may therefore be cut short.
  for (std::size_t i = 0; i + 1 < groups.size(); ++i) {
    max_len = std::max<std::uint32_t>(max_len, groups[i].raw.size());
  }
  const unsigned length_bits = l.length_bits.value_or(std::bit_width(max_len));
  Octets s5;
  put_u32(s5, n);                                                            // 6-9
  put_u16(s5, spatial ? 3 : 2);                                              // 10-11
  put_f32(s5, l.reference);                                                  // 12-15
  put_sm16(s5, l.e);                                                         // 16-17
  put_sm16(s5, l.d);                                                         // 18-19
  put_u8(s5, l.reference_bits);                                              // 20
  put_u8(s5, 0);                                                             // 21
  put_u8(s5, 1);                                                             // 22: general group splitting
  put_u8(s5, spatial ? spatial->missing_management : l.missing_management);  // 23
  put_u32(s5, 0xffffffffu);                                                  // 24-27
  put_u32(s5, 0xffffffffu);                                                  // 28-31
  put_u32(s5, groups.size());                                                // 32-35
  put_u8(s5, l.width_reference);                                             // 36
  put_u8(s5, width_bits);                                                    // 37
  // A reference of 0 and an increment of 1 make each stored length the plain number of values.
  put_u32(s5, 0);                                                            // 38-41: length reference
  put_u8(s5, 1);                                                             // 42: length increment
  put_u32(s5, l.last_length.value_or(groups.empty() ? 0 : groups.back().raw.size()));  // 43-46
  put_u8(s5, length_bits);                                                             // 47
  BitWriter w;
  if (spatial) {
    put_u8(s5, spatial->order);         // 48
    put_u8(s5, spatial->extra_octets);  // 49
    // At least one extra octet is needed, since the sign takes the top bit. With four octets -3 is
    // written as 0x80000003.
    const unsigned bits = spatial->extra_octets * 8;
    auto descriptor = [&](std::int64_t v) {
      const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
      w.put(v < 0 ? (sign | static_cast<std::uint64_t>(-v)) : static_cast<std::uint64_t>(v), bits);
    };
    descriptor(spatial->h1);
    // Order 1 restarts from one value, order 2 from two; the minimum comes after them. All of them
    // precede the group references.
    if (spatial->order != 1) descriptor(spatial->h2);
    descriptor(spatial->minimum);
  }
  for (const auto& g : groups) w.put(g.reference, l.reference_bits);
  w.align();
  for (const auto& g : groups) w.put(g.width - l.width_reference, width_bits);
  w.align();
  for (const auto& g : groups) w.put(g.raw.size(), length_bits);
  w.align();
  for (const auto& g : groups) {
    // A group of width 0 adds no bits here; its reference alone gives the value of all its points.
    for (auto v : g.raw) w.put(v, g.width);
  }
  return {section(5, s5), section(7, w.bytes())};
}

Octets simple_field(const LatLonGrid& g, std::span<const double> values, unsigned bits, int d) {
  const bool any_missing = std::any_of(values.begin(), values.end(), [](double v) { return std::isnan(v); });
  std::vector<bool> present(values.size());
  // Uses the same NaN test as simple_packing, so the set bits of the map match the packed values
  // in number and order.
  for (std::size_t i = 0; i < values.size(); ++i) present[i] = !std::isnan(values[i]);
  auto [s5, s7] = simple_packing(values, bits, d);
  return message(0, {identification(2024, 6, 1, 12, 0, 0), grid_latlon(g), product_analysis(0, 0, 6, 103, 2),
                     s5, any_missing ? bitmap(present) : bitmap_none(), s7});
}

// Scales to integers, takes differences, shifts them by their minimum and cuts the result into
// groups of `group_length`, which must not be 0. With order 1 the integers 10, 13, 15, 20 have
// differences 3, 2, 5 and minimum 2, so the sequence is 0, 1, 0, 3.
Octets complex_spatial_field(const LatLonGrid& g, std::span<const double> values, int d, unsigned order,
                             unsigned group_length) {
  const double scale = std::pow(10.0, d);
  // The differences run over the values that are present.
  std::vector<std::int64_t> x;
  for (double v : values) {
    if (!std::isnan(v)) x.push_back(std::llround(v * scale));
  }
  std::vector<std::int64_t> diff(x.size(), 0);
  std::int64_t minimum = 0;
  bool first = true;
  for (std::size_t i = order; i < x.size(); ++i) {
    diff[i] = order == 1 ? x[i] - x[i - 1] : x[i] - 2 * x[i - 1] + x[i - 2];
    // Starts from the first difference, not from 0, so that a minimum above zero is subtracted as
    // well.
    minimum = first ? diff[i] : std::min(minimum, diff[i]);
    first = false;
  }
  // The packed sequence, one entry per point: nothing for a missing one.
  std::vector<std::optional<std::uint64_t>> seq;
  std::size_t k = 0;
  for (double v : values) {
    if (std::isnan(v)) {
      seq.push_back(std::nullopt);
    } else {
      // The first `order` values travel whole as descriptors, and their places hold 0. k counts
      // present values, not points, which keeps it in step with `diff` across gaps.
      seq.push_back(k < order ? 0 : static_cast<std::uint64_t>(diff[k] - minimum));
      ++k;
    }
  }
  std::vector<ComplexGroup> groups;
  std::uint64_t max_reference = 0;
  for (std::size_t at = 0; at < seq.size(); at += group_length) {
    const std::size_t end = std::min(seq.size(), at + group_length);
    // If `lo` keeps this value, the group had no present point.
    std::uint64_t lo = UINT64_MAX, hi = 0;
    bool any_missing = false;
    for (std::size_t i = at; i < end; ++i) {
      if (!seq[i]) {
        any_missing = true;
        continue;
      }
      lo = std::min(lo, *seq[i]);
      hi = std::max(hi, *seq[i]);
    }
    ComplexGroup grp{};
    if (lo == UINT64_MAX) {  // all missing: a zero-width group of the reserved reference
      grp.width = 0;
      grp.reference = 0;  // set below once the reference width is known
      grp.raw.assign(end - at, 0);
      groups.push_back(std::move(grp));
      continue;
    }
    grp.reference = static_cast<std::uint32_t>(lo);
    max_reference = std::max(max_reference, lo);
    // With missing value management every all-ones code means missing, so a
    // group of width W holds values up to 2^W - 2 only.
    grp.width = hi == lo && !any_missing ? 0 : std::bit_width(hi - lo + 1);
    // All ones in the group's width. Offsets 0 to 3 get width 3, so 7 is free to mean missing;
    // equal values beside a gap get width 1, with 0 for the value and 1 for the gap.
    const std::uint64_t missing_code = grp.width ? (std::uint64_t{1} << grp.width) - 1 : 0;
    for (std::size_t i = at; i < end; ++i)
      grp.raw.push_back(static_cast<std::uint32_t>(seq[i] ? *seq[i] - lo : missing_code));
    groups.push_back(std::move(grp));
  }
  // Room for the all-ones reference of the missing groups.
  const unsigned reference_bits = std::bit_width(max_reference + 1);
  // The groups are walked again in the same steps, because the all-ones reference depends on the
  // largest reference of all. If that is 3, two bits would make it look missing, so three are used
  // and 7 marks the empty groups.
  std::size_t gi = 0;
  for (std::size_t at = 0; at < seq.size(); at += group_length, ++gi) {
    bool all_missing = true;
    for (std::size_t i = at; i < std::min(seq.size(), at + group_length); ++i)
      all_missing = all_missing && !seq[i];
    if (all_missing)
      groups[gi].reference = static_cast<std::uint32_t>((std::uint64_t{1} << reference_bits) - 1);
  }
  // Both starting values are filled in where present, though complex_packing leaves out h2 for
  // order 1.
  SpatialDescriptors sd{.order = order,
                        .extra_octets = 4,
                        .h1 = x.empty() ? 0 : x[0],
                        .h2 = x.size() > 1 ? x[1] : 0,
                        .minimum = minimum,
                        .missing_management = 1};
  // The values are already integers scaled by 10^d, so the reference is 0 and e is 0.
  auto [s5, s7] =
      complex_packing(groups, {.reference_bits = reference_bits, .reference = 0.0f, .e = 0, .d = d}, sd);
  // No bit map, even with gaps: the missing codes already hold a place for each point.
  return message(0, {identification(2024, 6, 1, 12, 0, 0), grid_latlon(g), product_analysis(0, 0, 6, 103, 2),
                     s5, bitmap_none(), s7});
}

}  // namespace test_support::grib2
