#pragma once
// Values: datatypes, dataspaces, attributes and datasets, read as doubles or text.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hdf5lite/heap.hpp"

namespace hdf5lite {

enum class NumericClass { FixedPoint, FloatingPoint };

// The element types the reader turns into numbers.
struct NumericType {
  NumericClass numeric_class = NumericClass::FixedPoint;
  bool is_signed = false;  // fixed-point only: two's complement
  std::uint32_t size = 0;  // bytes per element
};

// A scalar attribute value.
struct Number {
  double value = 0;
};
struct Text {
  std::string value;
};
using AttrValue = std::variant<Number, Text>;

// The numeric value of an attribute, or nothing when it is absent or text.
std::optional<double> number_of(const std::map<std::string, AttrValue>& attrs, const std::string& name);
// The text of an attribute, or nothing when it is absent or a number.
std::optional<std::string> text_of(const std::map<std::string, AttrValue>& attrs, const std::string& name);

struct Hdf5Attribute {
  std::string name;
  std::optional<AttrValue> value;
  std::uint64_t data_end = 0;   // file offset just past the attribute's data
  std::vector<double> numbers;  // every element of a numeric attribute, array or scalar
};

H5Result<NumericType> parse_datatype_message(std::span<const std::uint8_t> data, std::uint64_t position);
// The current dimension sizes.
H5Result<std::vector<std::uint64_t>> parse_dataspace_message(FileView data, std::uint64_t position);
// The product of the sizes, at least 1 (held at the largest value on overflow).
std::uint64_t element_count(std::span<const std::uint64_t> dims);
// `bytes` holds at least `type.size` bytes. Sizes the reader cannot convert give NaN.
double element_to_double(const NumericType& type, std::span<const std::uint8_t> bytes);

std::string decode_fixed_string(std::span<const std::uint8_t> bytes);
std::optional<std::string> read_global_heap_string(FileView data, std::uint64_t reference);
std::optional<AttrValue> read_attribute_value(FileView data, std::uint64_t datatype_position,
                                              std::uint64_t data_position);
H5Result<Hdf5Attribute> parse_attribute_message(FileView data, std::uint64_t position);
H5Result<std::vector<Hdf5Attribute>> collect_attributes(FileView data, std::uint64_t object_header);

// The attributes of the object at `path` that have a value.
H5Result<std::map<std::string, AttrValue>> read_hdf5_attributes(const Hdf5File& file, std::string_view path);
// The numeric attributes of the object at `path`, arrays whole (a scalar is one element).
H5Result<std::map<std::string, std::vector<double>>> read_hdf5_number_arrays(const Hdf5File& file,
                                                                             std::string_view path);

// Where a dataset's raw data is.
struct Contiguous {
  std::uint64_t address = 0;
  std::uint64_t size = 0;
};
struct Chunked {
  std::uint64_t btree_address = 0;        // may be the undefined address: no chunks
  std::vector<std::uint32_t> chunk_dims;  // one per dataset dimension
};
using DataLayout = std::variant<Contiguous, Chunked>;

struct DatasetInfo {
  std::optional<double> scale_factor;
  std::optional<double> add_offset;
  std::optional<double> fill;  // never NaN when present
  std::vector<std::uint64_t> dims;
  std::vector<std::uint16_t> filters;  // pipeline order
  DataLayout layout;
  NumericType datatype;
};

// Filters the reader undoes.
namespace filter_id {
inline constexpr std::uint16_t deflate = 1;
inline constexpr std::uint16_t shuffle = 2;
inline constexpr std::uint16_t fletcher32 = 3;
}  // namespace filter_id

// The most values one dataset read returns; a larger declared extent is refused
// before anything is allocated.
inline constexpr std::uint64_t kMaxDatasetElements = std::uint64_t{1} << 26;
// The most bytes of raw data (whole dataset, or one chunk) held at once.
inline constexpr std::uint64_t kMaxDatasetBytes = std::uint64_t{1} << 29;

H5Result<DatasetInfo> read_dataset_info(const Hdf5File& file, std::string_view path);
// Row-major values, fill values as NaN, packing applied.
H5Result<std::vector<double>> read_hdf5_dataset_data(const Hdf5File& file, std::string_view path);

}  // namespace hdf5lite
