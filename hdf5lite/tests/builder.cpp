/*
 * Lays out HDF5 structures byte by byte, little-endian, so tests can hold odd or broken contents.
 * The free functions return message bodies, object headers and tree nodes as Bytes; FileBuilder
 * appends them to one buffer and gives back their addresses. A structure stores the addresses of
 * those it points to, so children go in before parents: raw data, chunk tree, object header, then
 * group. finish then writes the root address into the superblock and returns a copy of the buffer.
 */
#include "hdf5lite/tests/builder.hpp"

#include <cstring>

namespace hdf5lite_test {

Bytes dataspace(const std::vector<std::uint64_t>& dims) {
  Bytes b;
  b.u8(1).u8(dims.size()).u8(0).u8(0).u32(0);
  for (auto d : dims) b.u64(d);
  return b;
}

Bytes fixed_type(std::uint32_t size, bool is_signed, bool big_endian) {
  Bytes b;
  // The first byte holds version 1 in its high half and class 0, fixed point, in its low half.
  // Then bit 0 marks big-endian and bit 3 signed, so a signed little-endian type has 0x08.
  b.u8(0x10).u8((big_endian ? 1 : 0) | (is_signed ? 0x08 : 0)).u8(0).u8(0).u32(size);
  b.u16(0).u16(size * 8);  // bit offset, precision
  return b;
}

Bytes float_type(std::uint32_t size) {
  Bytes b;
  b.u8(0x11).u8(0x20).u8(size == 4 ? 31 : 63).u8(0).u32(size);
  b.u16(0).u16(size * 8).u8(size == 4 ? 23 : 52).u8(size == 4 ? 8 : 11).u8(0).u8(size == 4 ? 23 : 52);
  b.u32(size == 4 ? 127 : 1023);
  return b;
}

Bytes string_type(std::uint32_t size) {
  Bytes b;
  b.u8(0x13).u8(0).u8(0).u8(0).u32(size);
  return b;
}

Bytes vlen_string_type() {
  Bytes b;
  // Class 9 with type 1, a string. An element takes 16 bytes: a 4-byte length, an 8-byte heap
  // address and a 4-byte index.
  b.u8(0x19).u8(0x01).u8(0).u8(0).u32(16);
  b.raw(fixed_type(1, false));  // base type: one byte character
  return b;
}

Bytes contiguous_layout(std::uint64_t address, std::uint64_t size) {
  Bytes b;
  b.u8(3).u8(1).u64(address).u64(size);
  return b;
}

Bytes chunked_layout(std::uint64_t tree, const std::vector<std::uint32_t>& dims) {
  Bytes b;
  b.u8(3).u8(2).u8(dims.size()).u64(tree);
  for (auto d : dims) b.u32(d);
  return b;
}

Bytes filter_pipeline(const std::vector<std::uint16_t>& ids) {
  Bytes b;
  b.u8(1).u8(ids.size()).zeros(6);
  for (auto id : ids) {
    // identification, name length 0, flags, one client value (plus its padding)
    b.u16(id).u16(0).u16(0).u16(1).u32(id == 1 ? 6 : 0).u32(0);
  }
  return b;
}

Bytes attribute_v1(std::string_view name_field, const Bytes& type, const Bytes& space, const Bytes& data) {
  Bytes b;
  b.u8(1).u8(0).u16(name_field.size()).u16(type.size()).u16(space.size());
  // The fixed part above is 8 bytes long, so padding the whole buffer also aligns name, type and
  // space one by one. The size fields keep the unpadded lengths.
  b.str(name_field).pad8().raw(type).pad8().raw(space).pad8().raw(data);
  return b;
}

Bytes attribute_v3(std::string_view name, const Bytes& type, const Bytes& space, const Bytes& data) {
  Bytes b;
  b.u8(3).u8(0).u16(name.size() + 1).u16(type.size()).u16(space.size()).u8(0);
  b.str(name).u8(0).raw(type).raw(space).raw(data);
  return b;
}

Bytes v1_header(const std::vector<Message>& messages) {
  Bytes body;
  for (const auto& m : messages) {
    Bytes padded = m.body;
    padded.pad8();
    // The size field counts the padding, so a reader that steps by it lands on the next 8-aligned
    // message.
    body.u16(m.type).u16(padded.size()).u8(0).zeros(3).raw(padded);
  }
  Bytes b;
  b.u8(1).u8(0).u16(messages.size()).u32(1).u32(body.size()).u32(0).raw(body);
  return b;
}

Bytes v2_header(const std::vector<Message>& messages, std::uint8_t flags) {
  Bytes body;
  for (const auto& m : messages) {
    body.u8(m.type).u16(m.body.size()).u8(0);
    if (flags & 0x04) body.u16(0);
    body.raw(m.body);
  }
  Bytes b;
  // The low two bits give the width of the size field: 2 means 4 bytes. Callers leave bit 0 clear,
  // since 3 would announce 8 bytes.
  b.str("OHDR").u8(2).u8(flags | 0x02);  // a 4-byte chunk size
  if (flags & 0x20) b.zeros(16);
  if (flags & 0x10) b.zeros(4);
  b.u32(body.size()).raw(body).u32(0);  // checksum, never verified
  return b;
}

Bytes chunk_tree_node(std::uint8_t level, const std::vector<ChunkEntry>& entries) {
  Bytes b;
  b.str("TREE").u8(1).u8(level).u16(entries.size()).u64(kUndef).u64(kUndef);
  for (const auto& e : entries) {
    b.u32(e.size).u32(e.mask);
    for (auto o : e.offsets) b.u64(o);
    b.u64(e.child);
  }
  return b;
}

FileBuilder::FileBuilder() {
  Bytes sb;
  sb.raw({0x89, 'H', 'D', 'F', '\r', '\n', 0x1A, '\n'});
  sb.u8(0).u8(0).u8(0).u8(0).u8(0).u8(8).u8(8).u8(0);
  sb.u16(4).u16(16).u32(0);
  sb.u64(0).u64(kUndef).u64(0).u64(kUndef);  // base, free space, end of file, driver
  sb.u64(0).u64(0).u32(1).u32(0).zeros(16);  // root entry; address patched by finish
  data = sb.v;
}

std::uint64_t FileBuilder::add(const Bytes& b) {
  while (data.size() % 8) data.push_back(0);
  const std::uint64_t at = data.size();
  data.insert(data.end(), b.v.begin(), b.v.end());
  return at;
}

std::uint64_t FileBuilder::group(const std::vector<std::pair<std::string, std::uint64_t>>& members,
                                 const std::vector<Message>& extra) {
  Bytes names;
  names.u8(0);  // offset 0: the empty name
  std::vector<std::uint64_t> offsets;
  for (const auto& [name, address] : members) {
    // Taken before the name is appended: after the empty name's single byte, a first member "d"
    // starts at 1.
    offsets.push_back(names.size());
    names.str(name).u8(0);
  }
  names.pad8();
  const std::uint64_t segment = add(names);
  Bytes heap;
  heap.str("HEAP").u8(0).zeros(3).u64(names.size()).u64(kUndef).u64(segment);
  const std::uint64_t heap_at = add(heap);
  Bytes snod;
  snod.str("SNOD").u8(1).u8(0).u16(members.size());
  for (std::size_t i = 0; i < members.size(); ++i)
    snod.u64(offsets[i]).u64(members[i].second).u32(0).u32(0).zeros(16);
  const std::uint64_t snod_at = add(snod);
  Bytes tree;
  tree.str("TREE").u8(0).u8(0).u16(1).u64(kUndef).u64(kUndef).u64(0).u64(snod_at).u64(0);
  const std::uint64_t tree_at = add(tree);
  std::vector<Message> messages{{0x11, Bytes().u64(tree_at).u64(heap_at)}};
  messages.insert(messages.end(), extra.begin(), extra.end());
  return add(v1_header(messages));
}

std::vector<std::uint8_t> FileBuilder::finish(std::uint64_t root) {
  // The root entry's header address sits at 64: 24 bytes of signature and sizes, 32 of addresses
  // and 8 of name offset come before it.
  for (int i = 0; i < 8; ++i) data[64 + i] = static_cast<std::uint8_t>(root >> (8 * i));
  return data;
}

}  // namespace hdf5lite_test
