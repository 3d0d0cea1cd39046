#pragma once
// Groups and paths: symbol-table groups (version 1 B-tree, symbol table
// nodes, local heap) and dense groups (link messages in a fractal heap).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hdf5lite/header.hpp"

namespace hdf5lite {

// The object data of one fractal heap direct block: [start, end).
struct HeapBlockRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// The members of the group whose object header is at `address`; an object
// that is not a group (or keeps its links in its own header) has none. A
// link whose name cannot be read (its offset past the group's name heap, or
// no end to it there) is no member; `lost`, when given, says where it was.
H5Result<MemberMap> read_group_links(FileView data, std::uint64_t address,
                                     std::vector<std::string>* lost = nullptr);

// Slash-separated link names from the root group; empty pieces are skipped.
H5Result<std::uint64_t> resolve_object_path(const Hdf5File& file, std::string_view path);

// Sorted by bytes; the views live as long as the file.
std::vector<std::string_view> list_root_members(const Hdf5File& file);
H5Result<std::vector<std::string>> list_group_members(const Hdf5File& file, std::string_view path,
                                                      std::vector<std::string>* lost = nullptr);

// The direct blocks of a fractal heap that the root block and its direct rows reach.
H5Result<std::vector<HeapBlockRange>> walk_fractal_heap(FileView data, std::uint64_t heap_address);
H5Result<HeapBlockRange> read_direct_block(FileView data, std::uint64_t address, std::uint64_t block_size,
                                           unsigned offset_width, bool checksummed);

namespace detail {
// Bounds shared by the group and chunk B-tree walks.
inline constexpr std::size_t kMaxTreeNodes = 4096;
// Entries of every node of one walk together: without it a few thousand
// nodes of 65535 entries each (or one node listed over and over) would fill
// the stack or repeat the same work millions of times.
inline constexpr std::size_t kMaxTreeEntries = 1 << 20;
}  // namespace detail

}  // namespace hdf5lite
