/*
 * Unpacks fields stored as groups, where each group has its own reference, bit width and length.
 * read_layout checks the group descriptors against the payload and the limits, and records where
 * each run of bits starts. Both unpack_values methods then go through the groups in order, reading
 * codes from one running bit position. The plain one adds the group reference and scales the sum;
 * the spatial one first undoes first- or second-order differences. Missing codes become NaN in
 * both.
 */
#include "grib/templates/data_representation/complex_packing.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <limits>

namespace grib::complex_packing {

namespace {
// Rounds a run of bits up to whole octets, since each descriptor array starts on an octet
// boundary: 10 fields of 3 bits take 30 bits and fill 32.
std::uint64_t padded_block(std::uint64_t count, unsigned bits) {
  return (count * bits + 7) / 8 * 8;
}
}  // namespace

// Positions in the layout are bit offsets into the payload, and descriptors_end is where the group
// references begin. The section must hold at least 47 octets, which both callers check beforehand.
GribResult<Layout> read_layout(Bytes s, BitPayload payload, std::uint64_t descriptors_end) {
  Layout l{};
  l.reference_bits = read_u8(s, 20);
  l.group_count = read_be_u32(s, 32);
  l.width_reference = read_u8(s, 36);
  l.width_bits = read_u8(s, 37);
  l.length_reference = read_be_u32(s, 38);
  l.length_increment = read_u8(s, 42);
  l.last_length = read_be_u32(s, 43);
  l.length_bits = read_u8(s, 47);
  for (auto [bits, what] :
       {std::pair{l.reference_bits, "Group reference width"}, std::pair{l.width_bits, "Group width field"},
        std::pair{l.length_bits, "Group length field"}}) {
    // The widths are checked before any position is computed from them.
    if (auto ok = require_width(bits, what); !ok) return std::unexpected(ok.error());
  }
  // Bounds the loop below, which runs once per group even if the groups hold no values.
  if (l.group_count > kMaxFieldValues) {
    return data_template_error(fmt::format("Group count {} exceeds the decoder's limit", l.group_count));
  }
  const std::uint64_t total_bits = payload.bit_length();
  // The arrays follow one another as references, widths, lengths, values. With 10 groups, widths
  // of 12, 3 and 5 bits and a start at 0, they begin at bits 0, 120, 152 and 208.
  l.references = descriptors_end;
  l.widths = l.references + padded_block(l.group_count, l.reference_bits);
  l.lengths = l.widths + padded_block(l.group_count, l.width_bits);
  l.values = l.lengths + padded_block(l.group_count, l.length_bits);
  // Must come before the loop: group() reads the descriptors, and total_bits - l.values would wrap
  // if the values began past the end. Equality is fine, as groups of width 0 need no value bits.
  if (l.values > total_bits) {
    return data_template_error("Group descriptors overrun the data section");
  }
  std::uint64_t value_bits = 0;
  for (std::uint32_t g = 0; g < l.group_count; ++g) {
    const Group gr = group(l, payload.bytes, g);
    // Codes are held in 32-bit integers by both unpackers.
    if (gr.width > 32) {
      return data_template_error(fmt::format("Group width of {} bits exceeds the 32-bit limit", gr.width));
    }
    l.value_count += gr.length;
    value_bits += std::uint64_t{gr.width} * gr.length;
    // Tested after each group rather than at the end, so a bad length stops the loop at once.
    if (l.value_count > kMaxFieldValues) {
      return data_template_error("Group lengths add up to more values than the decoder's limit");
    }
    // Groups of width 0 hold any number of values in no octets at all, so
    // only the grid's own point count bounds what they may claim.
    if (l.value_count > payload.max_values) {
      return data_template_error(
          fmt::format("Group lengths add up to more values than the grid's {} points", payload.max_values));
    }
    if (value_bits > total_bits - l.values) {
      return data_template_error("Packed groups overrun the data section");
    }
  }
  return l;
}

GribResult<unsigned> missing_value_management(Bytes s) {
  const unsigned m = read_u8(s, 23);
  // 0 none, 1 primary missing values, 2 primary and secondary: any other
  // code leaves which values are missing unknown.
  if (m > 2) {
    return data_template_error(fmt::format("Missing value management {} is not a defined code (0 to 2)", m));
  }
  return m;
}

}  // namespace grib::complex_packing

namespace grib {

// Each value is the group reference plus its code, passed through the value formula. The result
// holds as many values as the group lengths add up to, which may be fewer than the grid's points.
GribResult<std::vector<double>> ComplexPackingTemplate::unpack_values(BitPayload payload) const {
  if (auto ok = require_section_length(section(), 47); !ok) return std::unexpected(ok.error());
  if (bits_per_value() == 0) return constant_field(section(), payload.max_values);
  auto layout = complex_packing::read_layout(section(), payload, 0);
  if (!layout) return std::unexpected(layout.error());
  const complex_packing::Layout& l = *layout;
  const ValueFormula f = value_formula(section());
  const auto management = complex_packing::missing_value_management(section());
  if (!management) return std::unexpected(management.error());
  const unsigned missing_management = *management;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The loop below writes exactly the group lengths summed in value_count, so dst cannot run past
  // the end.
  std::vector<double> out(l.value_count);
  double* dst = out.data();
  std::uint64_t pos = l.values;
  for (std::uint32_t g = 0; g < l.group_count; ++g) {
    const complex_packing::Group gr = complex_packing::group(l, payload.bytes, g);
    // With missing values managed, the all-ones code of a group's width (of the
    // reference width for a constant group) is a primary missing value and the
    // one below it a secondary one.
    const unsigned code_bits = gr.width ? gr.width : l.reference_bits;
    // A width of 4 gives 15 as primary and 14 as secondary. The shift is done in 64 bits because a
    // width of 32 would be undefined in a 32-bit type.
    const std::uint64_t primary = code_bits ? (std::uint64_t{1} << code_bits) - 1 : 0;
    const auto missing = [&](std::uint64_t code) {
      if (code_bits == 0 || missing_management == 0) return false;
      return code == primary || (missing_management >= 2 && code == primary - 1);
    };
    // A constant group has no bits in the value area, so pos stays where it is for the next group.
    if (gr.width == 0) {
      const double y =
          missing(gr.reference) ? nan : f(static_cast<double>(static_cast<std::int32_t>(gr.reference)));
      dst = std::fill_n(dst, gr.length, y);
      continue;
    }
    for (std::uint32_t k = 0; k < gr.length; ++k, pos += gr.width) {
      std::uint32_t x2 = read_bits(payload.bytes, pos, gr.width);
      // The test needs the raw code, before the sign is resolved and the reference added.
      if (missing(x2)) {
        *dst++ = nan;
        continue;
      }
      // Only a full 32-bit field can carry a sign bit.
      if (gr.width == 32 && (x2 & 0x80000000u)) x2 = 0u - (x2 & 0x7fffffffu);
      *dst++ = f(static_cast<double>(static_cast<std::int32_t>(gr.reference + x2)));
    }
  }
  return out;
}

// The payload opens with the first original values and the overall minimum of the differences, and
// the group descriptors follow. Each group then yields differences, which rebuild turns back into
// values one after the other.
GribResult<std::vector<double>> ComplexSpatialPackingTemplate::unpack_values(BitPayload payload) const {
  if (auto ok = require_section_length(section(), 49); !ok) return std::unexpected(ok.error());
  // A field of 0 bits per value is constant: writers send it with no groups
  // and no descriptors at all.
  if (bits_per_value() == 0) return constant_field(section(), payload.max_values);
  const Bytes s = section();
  const auto management = complex_packing::missing_value_management(s);
  if (!management) return std::unexpected(management.error());
  const unsigned missing_management = *management;
  const unsigned order = read_u8(s, 48);
  if (order != 1 && order != 2) {
    return data_template_error(
        fmt::format("Order of spatial differencing {} is not a defined code (1 or 2)", order));
  }
  const bool first_order = order == 1;
  const unsigned k = read_u8(s, 49);
  // At most four octets, so that a descriptor fits the 32-bit integers below.
  if (k < 1 || k > 4) {
    return data_template_error(fmt::format("Extra descriptors of {} octets are not readable", k));
  }
  const unsigned descriptor_bits = k * 8;
  const unsigned descriptors = first_order ? 2 : 3;
  // Second order with 2-octet descriptors needs 3 * 16 = 48 bits. The check has to precede the
  // cursor reads.
  if (std::uint64_t{descriptors} * descriptor_bits > payload.bit_length()) {
    return data_template_error("Spatial differencing descriptors overrun the data section");
  }
  BitCursor cur(payload.bytes, 0);
  // Each read moves the cursor, so this order is fixed: first value, second value for second order
  // only, then the minimum.
  const std::int32_t h1 = sign_magnitude(cur.read(descriptor_bits), descriptor_bits);
  const std::int32_t h2 = first_order ? 0 : sign_magnitude(cur.read(descriptor_bits), descriptor_bits);
  const std::int32_t minimum = sign_magnitude(cur.read(descriptor_bits), descriptor_bits);

  // The group references start right after the descriptors, at the cursor's bit position.
  auto layout = complex_packing::read_layout(s, payload, cur.position());
  if (!layout) return std::unexpected(layout.error());
  const complex_packing::Layout& l = *layout;
  const ValueFormula f = value_formula(s);
  std::vector<double> out(l.value_count);
  double* dst = out.data();

  // Differences are undone in wrapping 32-bit arithmetic: the format defines
  // 32-bit values, and a damaged field must not be undefined behaviour.
  std::uint64_t seen = 0;
  // p1 is the last rebuilt value and p2 the one before it. Along with seen they carry over from
  // group to group.
  std::uint32_t p1 = 0, p2 = 0;
  const std::uint32_t umin = static_cast<std::uint32_t>(minimum);
  // Must run once for each value that is not missing, in field order. With second order, h1 = 10,
  // h2 = 12 and a minimum of -1, a stored 3 gives 3 - 1 + 24 - 10 = 16; with first order and a
  // previous value of 10 it gives 12.
  auto rebuild = [&](std::uint32_t d) -> double {
    std::uint32_t v;
    if (seen == 0) {
      // The leading values come from the descriptors and d is ignored, although the caller has
      // still stepped past its code.
      v = static_cast<std::uint32_t>(h1);
    } else if (first_order) {
      v = d + umin + p1;
    } else if (seen == 1) {
      v = static_cast<std::uint32_t>(h2);
    } else {
      v = d + umin + 2u * p1 - p2;
    }
    // p2 has to take the old p1 before p1 is overwritten.
    p2 = p1;
    p1 = v;
    ++seen;
    // Only the result is scaled. The history stays in integers, so no rounding error builds up
    // along the field.
    return f(static_cast<double>(static_cast<std::int32_t>(v)));
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();

  std::uint64_t pos = l.values;
  for (std::uint32_t g = 0; g < l.group_count; ++g) {
    const complex_packing::Group gr = complex_packing::group(l, payload.bytes, g);
    const unsigned code_bits = gr.width ? gr.width : l.reference_bits;
    // Reserved codes are all ones (primary) and all ones but the last bit (secondary).
    const std::uint64_t primary = code_bits ? (std::uint64_t{1} << code_bits) - 1 : 0;
    // Without code bits the secondary code is set to a value no 32-bit code can equal.
    const std::uint64_t secondary = code_bits ? primary - 1 : ~std::uint64_t{0};
    const bool check_primary = missing_management >= 1 && code_bits > 0;
    const bool check_secondary = missing_management >= 2 && code_bits > 0;
    if (gr.width == 0) {
      const bool missing =
          (check_primary && gr.reference == primary) || (check_secondary && gr.reference == secondary);
      // Equal differences do not mean equal values, so rebuild runs for each one: in first order,
      // a reference of 3 and a minimum of -1 after 10 give 12, 14, 16.
      for (std::uint32_t i = 0; i < gr.length; ++i) *dst++ = missing ? nan : rebuild(gr.reference);
      continue;
    }
    for (std::uint32_t i = 0; i < gr.length; ++i, pos += gr.width) {
      const std::uint32_t x2 = read_bits(payload.bytes, pos, gr.width);
      // A missing value leaves seen, p1 and p2 alone, so the next present value builds on the last
      // present one.
      if ((check_primary && x2 == primary) || (check_secondary && x2 == secondary)) {
        *dst++ = nan;
      } else {
        *dst++ = rebuild(gr.reference + x2);
      }
    }
  }
  return out;
}

}  // namespace grib
