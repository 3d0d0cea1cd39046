#pragma once
// The opened file, its superblock and object headers.
//
// The reader holds the whole file in memory and treats every address as a
// byte offset into it. Numbers are little-endian; addresses and lengths are
// 2, 4 or 8 bytes wide, as the superblock says.

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "hdf5lite/error.hpp"

namespace hdf5lite {

// The file image with the widths of its addresses and lengths. A view made
// from bare bytes assumes 8 and 8, what every current writer uses.
struct FileView : std::span<const std::uint8_t> {
  std::uint8_t offset_size = 8;
  std::uint8_t length_size = 8;

  FileView(std::span<const std::uint8_t> bytes, std::uint8_t offsets = 8, std::uint8_t lengths = 8)
      : std::span<const std::uint8_t>(bytes), offset_size(offsets), length_size(lengths) {}
  FileView(const std::vector<std::uint8_t>& bytes) : FileView(std::span<const std::uint8_t>(bytes)) {}
};

// Link name to object header address.
using MemberMap = std::unordered_map<std::string, std::uint64_t>;

struct Hdf5File {
  std::vector<std::uint8_t> data;  // the whole file
  MemberMap root_members;          // read when the file was opened
  // Links of the root group that could not be read, where they were: what
  // they named is missing from `root_members`.
  std::vector<std::string> root_lost;
  std::uint64_t root_address = 0;  // object header of the root group
  std::uint8_t offset_size = 8;
  std::uint8_t length_size = 8;

  FileView view() const { return {data, offset_size, length_size}; }
};

// One entry of an object header's message list.
struct HeaderMessage {
  std::uint64_t body = 0;  // file offset of the body, just after the message header
  std::uint8_t type = 0;   // for version 1 headers the low byte of the 16-bit type
};

// Message types the reader acts on.
namespace message_type {
inline constexpr std::uint8_t dataspace = 0x01;
inline constexpr std::uint8_t link_info = 0x02;
inline constexpr std::uint8_t datatype = 0x03;
inline constexpr std::uint8_t fill_value = 0x05;
inline constexpr std::uint8_t data_layout = 0x08;
inline constexpr std::uint8_t filter_pipeline = 0x0B;
inline constexpr std::uint8_t attribute = 0x0C;
inline constexpr std::uint8_t continuation = 0x10;
inline constexpr std::uint8_t symbol_table = 0x11;
inline constexpr std::uint8_t attribute_info = 0x15;
}  // namespace message_type

// Takes the buffer; on failure it is freed before the error is returned.
H5Result<Hdf5File> open_hdf5_file(std::vector<std::uint8_t> bytes);

// The messages of the object header at `address`: its own block first, then
// its continuation blocks depth-first.
H5Result<std::vector<HeaderMessage>> read_object_header(FileView data, std::uint64_t address);

}  // namespace hdf5lite
