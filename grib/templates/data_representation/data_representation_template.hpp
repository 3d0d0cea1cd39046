#pragma once
// Section 5 says how section 7 is packed. Each template object holds its own
// copy of the section and reads its fields by octet when asked.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "grib/error.hpp"
#include "grib/utils/bits.hpp"
#include "grib/utils/convert.hpp"
#include "grib/utils/value_formula.hpp"

namespace grib {

class DataRepresentationTemplate {
 public:
  explicit DataRepresentationTemplate(Bytes section) : section_(section.begin(), section.end()) {}
  virtual ~DataRepresentationTemplate() = default;

  virtual std::string_view template_name() const = 0;
  std::uint8_t bits_per_value() const { return read_u8(section(), 20); }
  // Values in packing order, one per packed value; the bit map is the
  // framework's business.
  virtual GribResult<std::vector<double>> unpack_values(BitPayload payload) const = 0;

  Bytes section() const { return section_; }
  std::uint32_t value_count() const { return read_be_u32(section(), 6); }

 protected:
  std::vector<std::uint8_t> section_;
};

// The formula of the section's reference value and scale factors.
ValueFormula value_formula(Bytes section5);

// The checks every template makes before it reads: the section must hold the
// octets the template reads, and packed widths must fit the 32-bit reader.
GribResult<void> require_section_length(Bytes section5, std::size_t octets);
GribResult<void> require_width(unsigned bits, std::string_view what);

// N copies of R * 10^-D, for templates whose bit count of 0 marks a constant
// field. N is section 5's count; more than max_values (the grid's points) is an error.
GribResult<std::vector<double>> constant_field(Bytes section5, std::uint64_t max_values);

// Template object for numbers 0, 2, 3, 40, 41 and 42; nothing for any other.
std::unique_ptr<DataRepresentationTemplate> select_data_representation_template(Bytes section5);

class SimplePackingTemplate final : public DataRepresentationTemplate {
 public:
  using DataRepresentationTemplate::DataRepresentationTemplate;
  static constexpr std::string_view kName = "Simple Grid Packing";
  std::string_view template_name() const override { return kName; }
  GribResult<std::vector<double>> unpack_values(BitPayload payload) const override;
};

class ComplexPackingTemplate final : public DataRepresentationTemplate {
 public:
  using DataRepresentationTemplate::DataRepresentationTemplate;
  std::string_view template_name() const override { return "Complex Grid Packing"; }
  GribResult<std::vector<double>> unpack_values(BitPayload payload) const override;
};

class ComplexSpatialPackingTemplate final : public DataRepresentationTemplate {
 public:
  using DataRepresentationTemplate::DataRepresentationTemplate;
  std::string_view template_name() const override { return "Complex Grid Packing with Spatial Differencing"; }
  GribResult<std::vector<double>> unpack_values(BitPayload payload) const override;
};

class JpegTemplate final : public DataRepresentationTemplate {
 public:
  using DataRepresentationTemplate::DataRepresentationTemplate;
  std::string_view template_name() const override { return "JPEG2000"; }
  GribResult<std::vector<double>> unpack_values(BitPayload payload) const override;
};

class PngTemplate final : public DataRepresentationTemplate {
 public:
  using DataRepresentationTemplate::DataRepresentationTemplate;
  std::string_view template_name() const override { return "PNG"; }
  GribResult<std::vector<double>> unpack_values(BitPayload payload) const override;
};

class CcsdsTemplate final : public DataRepresentationTemplate {
 public:
  using DataRepresentationTemplate::DataRepresentationTemplate;
  std::string_view template_name() const override { return "CCSDS"; }
  GribResult<std::vector<double>> unpack_values(BitPayload payload) const override;
};

}  // namespace grib
