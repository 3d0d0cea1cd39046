#pragma once
// A small writer of HDF5 structures for cases the real tools never write:
// each structure laid out byte by byte as the format describes it.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hdf5lite/error.hpp"

namespace hdf5lite_test {

// The display text of a failed read, or "no error".
std::string error_of(const auto& result) {
  return result ? std::string("no error") : hdf5lite::fmt_hdf5lite_error(result.error());
}

inline constexpr std::uint64_t kUndef = ~std::uint64_t{0};

struct Bytes {
  std::vector<std::uint8_t> v;
  Bytes& u8(std::uint64_t x) { return le(x, 1); }
  Bytes& u16(std::uint64_t x) { return le(x, 2); }
  Bytes& u32(std::uint64_t x) { return le(x, 4); }
  Bytes& u64(std::uint64_t x) { return le(x, 8); }
  Bytes& le(std::uint64_t x, unsigned n) {
    for (unsigned i = 0; i < n; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
    return *this;
  }
  Bytes& str(std::string_view s) {
    v.insert(v.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& raw(const std::vector<std::uint8_t>& b) {
    v.insert(v.end(), b.begin(), b.end());
    return *this;
  }
  Bytes& raw(const Bytes& b) { return raw(b.v); }
  Bytes& zeros(std::size_t n) {
    v.resize(v.size() + n, 0);
    return *this;
  }
  Bytes& pad8() {
    while (v.size() % 8) v.push_back(0);
    return *this;
  }
  std::size_t size() const { return v.size(); }
};

// Message bodies.
Bytes dataspace(const std::vector<std::uint64_t>& dims);
Bytes fixed_type(std::uint32_t size, bool is_signed, bool big_endian = false);
Bytes float_type(std::uint32_t size);
Bytes string_type(std::uint32_t size);
Bytes vlen_string_type();
Bytes contiguous_layout(std::uint64_t address, std::uint64_t size);
// `dims` includes the trailing element-size dimension.
Bytes chunked_layout(std::uint64_t tree, const std::vector<std::uint32_t>& dims);
Bytes filter_pipeline(const std::vector<std::uint16_t>& ids);
Bytes attribute_v1(std::string_view name_field, const Bytes& type, const Bytes& space, const Bytes& data);
Bytes attribute_v3(std::string_view name, const Bytes& type, const Bytes& space, const Bytes& data);

struct Message {
  std::uint16_t type;
  Bytes body;
};
Bytes v1_header(const std::vector<Message>& messages);
Bytes v2_header(const std::vector<Message>& messages, std::uint8_t flags = 0);

// One leaf or internal entry of a chunk B-tree.
struct ChunkEntry {
  std::uint32_t size = 0;
  std::uint32_t mask = 0;
  std::vector<std::uint64_t> offsets;  // one per chunk dimension, plus the element offset 0
  std::uint64_t child = 0;
};
Bytes chunk_tree_node(std::uint8_t level, const std::vector<ChunkEntry>& entries);

// A version 0 superblock followed by whatever is added; the root is set last.
struct FileBuilder {
  std::vector<std::uint8_t> data;
  FileBuilder();
  // Appends at an 8-aligned offset and returns the address.
  std::uint64_t add(const Bytes& b);
  // A symbol-table group (local heap, one symbol table node, a leaf B-tree
  // node and a version 1 header); returns the header's address.
  std::uint64_t group(const std::vector<std::pair<std::string, std::uint64_t>>& members,
                      const std::vector<Message>& extra = {});
  std::vector<std::uint8_t> finish(std::uint64_t root);
};

}  // namespace hdf5lite_test
