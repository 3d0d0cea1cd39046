/*
 * Reads the attributes of an HDF5 object as numbers and text. The public readers resolve a path to
 * an object header, and collect_attributes walks its messages, taking attributes stored in the
 * header directly and searching the fractal heap for dense ones. Both routes find the parts of a
 * message with attribute_layout and then decode its value. Positions are absolute offsets into the
 * file view, and sums are saturated before the bounds checks so that a huge offset can't wrap
 * round and pass.
 */
#include <fmt/core.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>

#include "hdf5lite/bytes.hpp"
#include "hdf5lite/read.hpp"

namespace hdf5lite {

using namespace detail;

namespace {

// Used only to judge guessed offsets in the dense heap. Attributes found through header messages
// may have other characters in their names.
bool is_attribute_name_char(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

// The fields of an attribute message up to its value.
struct AttributeLayout {
  std::string name;
  // Absolute offsets, with data_end one past the value. Only data is known to be in bounds:
  // data_end may lie past the file or, after wrapping, below data, so users must test it first.
  std::uint64_t datatype = 0, data = 0, data_end = 0;
};

H5Result<AttributeLayout> attribute_layout(FileView d, std::uint64_t p) {
  constexpr std::string_view what = "attribute";
  if (auto r = require(d, sat_add(p, 1), what); !r) return std::unexpected(r.error());
  const std::uint8_t version = d[p];
  if (version < 1 || version > 3) return unsupported(fmt::format("attribute version {}", version));
  // The fixed part is eight bytes: version, a flags or reserved byte, then three two-byte sizes
  // for name, datatype and dataspace.
  for (std::uint64_t off : {2, 4, 6, 8})
    if (auto r = require(d, sat_add(p, off), what); !r) return std::unexpected(r.error());
  std::uint64_t name_start = p + 8;
  // Version 3 has one more byte, the name's character set, before the name.
  if (version == 3) {
    if (auto r = require(d, sat_add(p, 9), what); !r) return std::unexpected(r.error());
    name_start = p + 9;
  }
  // Version 1 pads name, datatype and dataspace each to a multiple of 8, so a 5-byte name takes 8
  // bytes there and 5 in later versions. The name is still decoded from its unpadded size.
  const bool padded = version == 1;
  const std::uint64_t name_size = le(d, p + 2, 2);
  const std::uint64_t datatype_size = le(d, p + 4, 2);
  const std::uint64_t dataspace_size = le(d, p + 6, 2);
  const std::uint64_t name_field = padded ? pad8(name_size) : name_size;
  if (auto r = require(d, sat_add(name_start, name_field), what); !r) return std::unexpected(r.error());

  AttributeLayout out;
  out.name = decode_utf8_lossy(d.subspan(name_start, name_size));
  while (!out.name.empty() && out.name.back() == '\0') out.name.pop_back();
  out.datatype = name_start + name_field;
  const std::uint64_t dataspace = sat_add(out.datatype, padded ? pad8(datatype_size) : datatype_size);
  if (auto r = require(d, dataspace, what); !r) return std::unexpected(r.error());
  out.data = sat_add(dataspace, padded ? pad8(dataspace_size) : dataspace_size);
  if (auto r = require(d, out.data, what); !r) return std::unexpected(r.error());

  std::uint64_t count = 1;
  // A dataspace that can't be parsed counts as one element instead of failing the attribute.
  if (auto dims = parse_dataspace_message(d, dataspace)) count = element_count(*dims);
  // The element size sits in bytes 4 to 7 of the datatype. Three elements of 8 bytes put data_end
  // 24 past data; an unreadable size counts as 0 and leaves the two equal.
  const std::uint64_t element_size = reaches(d, sat_add(out.datatype, 8)) ? le(d, out.datatype + 4, 4) : 0;
  out.data_end = out.data + sat_mul(count, element_size);  // wraps like the format's own arithmetic
  return out;
}

// The most elements of an array attribute read as numbers (a ray list holds
// at most 65536).
constexpr std::uint64_t kMaxAttributeElements = std::uint64_t{1} << 20;

// Every element of a numeric attribute, scalar or array; empty for any other
// class, for data past the end of the file and for overlong arrays.
std::vector<double> attribute_numbers(FileView d, const AttributeLayout& l) {
  if (!reaches(d, sat_add(l.datatype, 8)) || (d[l.datatype] & 0x0F) > 1) return {};
  const auto type = parse_datatype_message(d, l.datatype);
  // A zero size would divide by zero below, and an end before the start means the sum wrapped.
  if (!type || type->size == 0 || l.data_end < l.data || !reaches(d, l.data_end)) return {};
  const std::uint64_t n = (l.data_end - l.data) / type->size;
  // Tested before the vector is allocated, because the count comes from the file.
  if (n > kMaxAttributeElements) return {};
  std::vector<double> out(n);
  for (std::uint64_t i = 0; i < n; ++i)
    out[i] = element_to_double(*type, d.subspan(l.data + i * type->size, type->size));
  return out;
}

// Attribute messages stored back to back in the dense heap's direct blocks,
// found by trying every offset that does not continue an accepted one.
void scan_dense_attributes(FileView d, HeapBlockRange block, std::set<std::string>& seen,
                           std::vector<Hdf5Attribute>& out) {
  std::uint64_t p = block.start;
  while (p < block.end) {
    // Any offset may be tried, so a failed parse is normal here and moves on by one byte.
    auto layout = attribute_layout(d, p);
    if (!layout) {
      ++p;
      continue;
    }
    const auto& name = layout->name;
    // A guess counts only if it ends after p and inside the block and has a new name of 1 to 64
    // plain characters. The first condition also guarantees progress, as p jumps to data_end
    // afterwards.
    const bool plausible =
        p < layout->data_end && layout->data_end <= block.end && !name.empty() && name.size() <= 64 &&
        std::all_of(name.begin(), name.end(), [](char c) { return is_attribute_name_char(c); }) &&
        !seen.contains(name);
    if (!plausible) {
      ++p;
      continue;
    }
    seen.insert(name);
    out.push_back({name, read_attribute_value(d, layout->datatype, layout->data), layout->data_end,
                   attribute_numbers(d, *layout)});
    p = layout->data_end;
  }
}

// Each failure returns without an error and without adding anything, so the attributes already in
// out survive an unreadable heap.
void collect_dense(FileView d, std::uint64_t body, std::vector<Hdf5Attribute>& out) {
  if (!reaches(d, sat_add(body, 2))) return;
  std::uint64_t p = body + 2;
  if (d[body + 1] & 0x01) p += 2;  // maximum creation index
  if (!reaches(d, sat_add(p, d.offset_size))) return;
  const std::uint64_t heap = address_at(d, p);
  // An undefined address means the object has no dense attribute storage.
  if (heap == kUndefined) return;
  auto blocks = walk_fractal_heap(d, heap);
  if (!blocks) return;
  // Shared by all blocks of this heap, so the first attribute of a name wins across them.
  std::set<std::string> seen;
  for (const auto& b : *blocks) scan_dense_attributes(d, b, seen, out);
}

}  // namespace

// An absent name and a value that isn't a number both give nullopt; text_of does the same for
// text.
std::optional<double> number_of(const std::map<std::string, AttrValue>& attrs, const std::string& name) {
  const auto it = attrs.find(name);
  if (it == attrs.end()) return std::nullopt;
  if (const auto* n = std::get_if<Number>(&it->second)) return n->value;
  return std::nullopt;
}

std::optional<std::string> text_of(const std::map<std::string, AttrValue>& attrs, const std::string& name) {
  const auto it = attrs.find(name);
  if (it == attrs.end()) return std::nullopt;
  if (const auto* t = std::get_if<Text>(&it->second)) return t->value;
  return std::nullopt;
}

H5Result<NumericType> parse_datatype_message(std::span<const std::uint8_t> d, std::uint64_t p) {
  for (std::uint64_t off : {1, 2, 3, 4, 8})
    if (auto r = require(d, sat_add(p, off), "datatype"); !r) return std::unexpected(r.error());
  // The low four bits hold the class; the byte after it starts the class's own flags.
  const std::uint8_t cls = d[p] & 0x0F;
  const std::uint8_t bits = d[p + 1];
  // Bit 0 set means big-endian, which is refused because the values are later read with le.
  if (bits & 0x01) return unsupported("big-endian datatype");
  NumericType t;
  if (cls == 0) {
    t.numeric_class = NumericClass::FixedPoint;
    t.is_signed = (bits & 0x08) != 0;
  } else if (cls == 1) {
    t.numeric_class = NumericClass::FloatingPoint;
  } else {
    return unsupported(fmt::format("datatype class {}", cls));
  }
  // The size isn't judged here: element_to_double answers NaN for widths it can't convert.
  t.size = static_cast<std::uint32_t>(le(d, p + 4, 4));
  return t;
}

H5Result<std::vector<std::uint64_t>> parse_dataspace_message(FileView d, std::uint64_t p) {
  constexpr std::string_view what = "dataspace";
  for (std::uint64_t off : {1, 2, 3})
    if (auto r = require(d, sat_add(p, off), what); !r) return std::unexpected(r.error());
  const std::uint8_t version = d[p];
  const std::uint64_t rank = d[p + 1];
  std::uint64_t start;
  // The extents follow an 8-byte header in version 1 and a 4-byte one in version 2. With 8-byte
  // lengths, a version 2 message of rank 2 has them at p + 4 and p + 12.
  if (version == 1) {
    start = p + 8;
  } else if (version == 2) {
    start = p + 4;
    if (auto r = require(d, start, what); !r) return std::unexpected(r.error());
  } else {
    return unsupported(fmt::format("dataspace version {}", version));
  }
  std::vector<std::uint64_t> dims;
  dims.reserve(rank);
  for (std::uint64_t i = 0; i < rank; ++i) {
    const std::uint64_t at = start + i * d.length_size;
    // Checked per extent, so a scalar of rank 0 needs no bytes here and returns an empty list.
    if (auto r = require(d, sat_add(at, d.length_size), what); !r) return std::unexpected(r.error());
    dims.push_back(length_at(d, at));
  }
  return dims;
}

std::uint64_t element_count(std::span<const std::uint64_t> dims) {
  // Starting from 1 makes a scalar, which has no extents, one element; extents 3 and 4 give 12.
  std::uint64_t n = 1;
  for (auto v : dims) n = sat_mul(n, v);
  return n == 0 ? 1 : n;
}

// Expects bytes to hold type.size octets. Integers of 64 bits beyond 2^53 may be rounded, as a
// double can't hold them all.
double element_to_double(const NumericType& type, std::span<const std::uint8_t> bytes) {
  const auto raw = [&](unsigned n) { return le(bytes, 0, n); };
  if (type.numeric_class == NumericClass::FloatingPoint) {
    if (type.size == 4) return std::bit_cast<float>(static_cast<std::uint32_t>(raw(4)));
    if (type.size == 8) return std::bit_cast<double>(raw(8));
    return std::nan("");
  }
  const unsigned n = type.size;
  if (n != 1 && n != 2 && n != 4 && n != 8) return std::nan("");
  const std::uint64_t u = raw(n);
  if (!type.is_signed) return static_cast<double>(u);
  // Extends the sign by moving the value to the top and shifting back arithmetically: the single
  // byte 0xFE is shifted by 56 each way and comes out as -2.
  const unsigned shift = 64 - 8 * n;
  return static_cast<double>(static_cast<std::int64_t>(u << shift) >> shift);
}

// Strips the padding of both null-padded and space-padded strings. Only the tail is trimmed, so a
// NUL inside the text stays.
std::string decode_fixed_string(std::span<const std::uint8_t> bytes) {
  std::string s = decode_utf8_lossy(bytes);
  while (!s.empty() && (s.back() == '\0' || s.back() == ' ')) s.pop_back();
  return s;
}

std::optional<std::string> read_global_heap_string(FileView d, std::uint64_t r) {
  // Sequence length, collection address, object index.
  if (!reaches(d, sat_add(r, 8 + std::uint64_t{d.offset_size}))) return std::nullopt;
  const std::uint64_t length = le(d, r, 4);
  const std::uint64_t collection = address_at(d, r + 4);
  const std::uint64_t index = le(d, r + 4 + d.offset_size, 4);
  // Signature, version, reserved and the collection size, padded to 8 bytes,
  // as every object header is.
  const std::uint64_t first_object = pad8(8 + std::uint64_t{d.length_size});
  if (!has_signature(d, collection, "GCOL") || !reaches(d, sat_add(collection, first_object)))
    return std::nullopt;
  // The walk stops at the collection's stated size or the end of the file, whichever comes first.
  const std::uint64_t end =
      std::min<std::uint64_t>(sat_add(collection, length_at(d, collection + 8)), d.size());
  // Index, reference count, reserved and the object size.
  const std::uint64_t object_header = pad8(8 + std::uint64_t{d.length_size});
  std::uint64_t p = collection + first_object;
  while (sat_add(p, object_header) <= end) {
    const std::uint64_t object_index = le(d, p, 2);
    const std::uint64_t size = length_at(d, p + 8);
    // Index 0 marks the free space that ends the used objects, so the wanted one isn't in this
    // collection.
    if (object_index == 0) return std::nullopt;
    if (object_index == index) {
      // The shorter of the stored object and the length in the reference limits the text.
      const std::uint64_t n = std::min(size, length);
      if (!reaches(d, sat_add(p + object_header, n))) return std::nullopt;
      return decode_fixed_string(d.subspan(p + object_header, n));
    }
    // Rounding up to 8 adds as much as 7, which would overflow for sizes this close to the
    // maximum.
    if (size > kUndefined - 7) return std::nullopt;
    // With 8-byte lengths the object header takes 16 bytes, so an object of size 5 puts the next
    // one 24 further on.
    const std::uint64_t next = sat_add(p, sat_add(object_header, pad8(size)));
    if (next == kUndefined) return std::nullopt;
    p = next;
  }
  return std::nullopt;
}

std::optional<AttrValue> read_attribute_value(FileView d, std::uint64_t t, std::uint64_t v) {
  if (!reaches(d, sat_add(t, 8))) return std::nullopt;
  const std::uint8_t cls = d[t] & 0x0F;
  // Only the first element becomes the value, even for an array; attribute_numbers supplies the
  // rest.
  if (cls == 0 || cls == 1) {
    auto type = parse_datatype_message(d, t);
    if (!type || !reaches(d, sat_add(v, type->size))) return std::nullopt;
    return Number{element_to_double(*type, d.subspan(v, type->size))};
  }
  if (cls == 3) {
    const std::uint64_t size = le(d, t + 4, 4);
    if (!reaches(d, sat_add(v, size))) return std::nullopt;
    return Text{decode_fixed_string(d.subspan(v, size))};
  }
  // Class 9 is variable-length data, and type 1 within it is a string. The attribute then holds a
  // reference into the global heap instead of the characters.
  if (cls == 9 && (d[t + 1] & 0x0F) == 1) {
    if (auto s = read_global_heap_string(d, v)) return Text{std::move(*s)};
  }
  return std::nullopt;
}

// Fails only when the layout can't be read. A value of an unhandled class still gives an
// attribute, with an empty value and no numbers.
H5Result<Hdf5Attribute> parse_attribute_message(FileView d, std::uint64_t p) {
  auto layout = attribute_layout(d, p);
  if (!layout) return std::unexpected(layout.error());
  auto numbers = attribute_numbers(d, *layout);
  return Hdf5Attribute{std::move(layout->name), read_attribute_value(d, layout->datatype, layout->data),
                       layout->data_end, std::move(numbers)};
}

H5Result<std::vector<Hdf5Attribute>> collect_attributes(FileView d, std::uint64_t object_header) {
  auto messages = read_object_header(d, object_header);
  if (!messages) return std::unexpected(messages.error());
  std::vector<Hdf5Attribute> out;
  for (const auto& m : *messages) {
    if (m.type == message_type::attribute) {
      // A malformed attribute is skipped, so it doesn't hide the object's others.
      if (auto a = parse_attribute_message(d, m.body)) out.push_back(std::move(*a));
    } else if (m.type == message_type::attribute_info) {
      collect_dense(d, m.body, out);
    }
  }
  return out;
}

H5Result<std::map<std::string, AttrValue>> read_hdf5_attributes(const Hdf5File& file, std::string_view path) {
  auto address = resolve_object_path(file, path);
  if (!address) return std::unexpected(address.error());
  auto attrs = collect_attributes(file.view(), *address);
  if (!attrs) return std::unexpected(attrs.error());
  std::map<std::string, AttrValue> out;
  // Attributes without a readable value are left out, and a later one replaces an earlier one of
  // the same name.
  for (auto& a : *attrs)
    if (a.value) out.insert_or_assign(std::move(a.name), std::move(*a.value));
  return out;
}

H5Result<std::map<std::string, std::vector<double>>> read_hdf5_number_arrays(const Hdf5File& file,
                                                                             std::string_view path) {
  auto address = resolve_object_path(file, path);
  if (!address) return std::unexpected(address.error());
  auto attrs = collect_attributes(file.view(), *address);
  if (!attrs) return std::unexpected(attrs.error());
  std::map<std::string, std::vector<double>> out;
  // A numeric scalar appears here as a list of one, while text has no numbers and is left out.
  for (auto& a : *attrs)
    if (!a.numbers.empty()) out.insert_or_assign(std::move(a.name), std::move(a.numbers));
  return out;
}

}  // namespace hdf5lite
