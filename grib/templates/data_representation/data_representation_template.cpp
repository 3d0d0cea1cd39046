/*
 * Turns the template number of section 5 into an object and supplies the steps those objects share
 * when they unpack. The simple, JPEG and PNG templates first check the section's length, hand a
 * bit count of 0 to constant_field, and otherwise scale packed integers through value_formula.
 * Failures come back as error values, but an unknown template number gives null.
 */
#include "grib/templates/data_representation/data_representation_template.hpp"

#include <fmt/core.h>
#include <cmath>

namespace grib {

ValueFormula value_formula(Bytes s) {
  const int e = read_sm16(s, 16);
  const int d = read_sm16(s, 18);
  // D is negated because it divides: a D of 2 scales by 0.01.
  return ValueFormula{static_cast<double>(read_be_f32(s, 12)), std::pow(2.0, e), std::pow(10.0, -d)};
}

GribResult<void> require_section_length(Bytes s, std::size_t octets) {
  if (s.size() < octets) {
    return data_template_error(
        fmt::format("Data representation section of {} octets is shorter than the {} its template reads",
                    s.size(), octets));
  }
  return {};
}

GribResult<void> require_width(unsigned bits, std::string_view what) {
  if (bits > 32) {
    return data_template_error(fmt::format("{} of {} bits exceeds the 32-bit limit", what, bits));
  }
  return {};
}

GribResult<std::vector<double>> constant_field(Bytes s, std::uint64_t max_values) {
  const std::uint32_t n = read_be_u32(s, 6);
  // Nothing but the count says how many values there are, and a field has
  // no more values than its grid has points.
  if (n > max_values) {
    return data_template_error(
        fmt::format("Constant field of {} values exceeds the grid's {} points", n, max_values));
  }
  // Bounds the allocation even when the grid itself claims more points than this.
  if (n > kMaxConstantFieldValues) {
    return data_template_error(fmt::format("Constant field of {} values exceeds the limit", n));
  }
  const ValueFormula f = value_formula(s);
  // A packed 0 leaves just the scaled reference; a count of 0 gives an empty field.
  return std::vector<double>(n, f(0.0));
}

std::unique_ptr<DataRepresentationTemplate> select_data_representation_template(Bytes s) {
  // The template number fills octets 10 and 11, so a shorter section has none to read.
  if (s.size() < 11) return nullptr;
  switch (read_be_u16(s, 10)) {
    case 0:
      return std::make_unique<SimplePackingTemplate>(s);
    case 2:
      return std::make_unique<ComplexPackingTemplate>(s);
    case 3:
      return std::make_unique<ComplexSpatialPackingTemplate>(s);
    case 40:
      return std::make_unique<JpegTemplate>(s);
    case 41:
      return std::make_unique<PngTemplate>(s);
    case 42:
      return std::make_unique<CcsdsTemplate>(s);
    default:
      return nullptr;
  }
}

}  // namespace grib
