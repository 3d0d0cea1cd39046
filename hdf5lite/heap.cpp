/*
 * Turns a group's object header into a map from link name to header address, and follows paths
 * through such maps from the root. A symbol table message leads through a B-tree to nodes whose
 * entries name their links by offset into a local heap; a link info message leads to a fractal
 * heap whose direct blocks are scanned for link messages. Both routes fill the same map. Nothing
 * is cached, so each step of a path reads its group again. Damage to the tree or its nodes fails
 * the whole group, while an unreadable link name or a bad child block of a fractal heap costs only
 * the links concerned.
 */
#include "hdf5lite/heap.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <bit>
#include <optional>

#include "base/log.hpp"
#include "hdf5lite/bytes.hpp"

namespace hdf5lite {

using namespace detail;

namespace {

// The data segment of a group's local heap, where its link names lie.
struct NameHeap {
  // Where the names start, not where the heap's header is. Both fields are stored as the file
  // gives them and may reach past the buffer; `name_at` allows for that.
  std::uint64_t address = 0;
  std::uint64_t size = 0;
};

// The name at `offset` in the heap: its bytes up to the NUL that ends it
// inside the heap. Nothing when it starts past the heap, runs past it, or is
// empty: a damaged link, not a member called "".
std::optional<std::string> name_at(ByteView d, NameHeap heap, std::uint64_t offset) {
  const std::uint64_t end = std::min<std::uint64_t>(sat_add(heap.address, heap.size), d.size());
  const std::uint64_t start = sat_add(heap.address, offset);
  // Past this test start < end <= d.size(), which the pointers below rely on. A heap at 1000 of 88
  // bytes with offset 8 is searched from 1008 up to 1088.
  if (offset >= heap.size || start >= end) return std::nullopt;
  const auto* begin = d.data() + start;
  const auto* stop = d.data() + end;
  const auto* nul = std::find(begin, stop, std::uint8_t{0});
  // Reaching `stop` means no NUL inside the heap; a NUL at `begin` means an empty name.
  if (nul == stop || nul == begin) return std::nullopt;
  return decode_utf8_lossy({begin, nul});
}

// Local heap: the data segment's size and address.
H5Result<NameHeap> local_heap_data(FileView d, std::uint64_t h) {
  constexpr std::string_view what = "local heap";
  if (auto r = require(d, sat_add(h, 4), what); !r) return std::unexpected(r.error());
  if (!has_signature(d, h, "HEAP")) return h5fail(BadSignature{four_bytes(d, h), what});
  if (auto r = require(d, h + 5, what); !r) return std::unexpected(r.error());
  if (d[h + 4] != 0) return unsupported(fmt::format("local heap version {}", d[h + 4]));
  // Data segment size and free-list offset, then the data segment address.
  const std::uint64_t data_at = h + 8 + 2 * std::uint64_t{d.length_size};
  // With 8-byte widths the size is at h + 8 and the segment address at h + 24, so the header must
  // reach h + 32. Checking each end in turn makes the error report the first field that is cut
  // off.
  for (std::uint64_t end : {h + 8, data_at, data_at + d.offset_size})
    if (auto r = require(d, end, what); !r) return std::unexpected(r.error());
  // The file stores the size before the address; `NameHeap` has them the other way round.
  return NameHeap{address_at(d, data_at), length_at(d, h + 8)};
}

// Adds one node's links to `out`. `entries` is the running total of the whole tree walk, not of
// this node, so many nodes together still meet the limit. On failure `out` may hold part of the
// node.
H5Result<void> read_symbol_node(FileView d, std::uint64_t a, NameHeap names, MemberMap& out, std::size_t& entries,
                                std::vector<std::string>* lost) {
  constexpr std::string_view what = "symbol table node";
  if (auto r = require(d, sat_add(a, 4), what); !r) return r;
  if (!has_signature(d, a, "SNOD")) return h5fail(BadSignature{four_bytes(d, a), what});
  if (auto r = require(d, a + 8, what); !r) return r;
  const std::uint64_t count = le(d, a + 6, 2);
  // Name offset and header address, cache type, reserved word and scratch pad.
  const std::uint64_t entry_size = 2 * std::uint64_t{d.offset_size} + 24;
  for (std::uint64_t i = 0; i < count; ++i) {
    // With 8-byte offsets an entry takes 40 bytes, so the third one (i = 2) starts at a + 88. The
    // count is a 16-bit number, so the product stays small.
    const std::uint64_t e = a + 8 + i * entry_size;
    if (auto r = require(d, sat_add(e, entry_size), what); !r) return r;
    // Counted before the name is looked up, so entries with unreadable names use up the limit too.
    if (++entries > kMaxTreeEntries)
      return unsupported(fmt::format("group B-tree with >{} entries", kMaxTreeEntries));
    const std::uint64_t offset = le(d, e, d.offset_size);
    auto name = name_at(d, names, offset);
    if (!name) {
      // Without a list the link is dropped silently. Either way the node's other links are still
      // read.
      if (lost)
        lost->push_back(fmt::format("link {} of the symbol table node at {:#x} has no name to read (at {} of its "
                                    "group's {}-byte name heap)",
                                    i + 1, a, offset, names.size));
      continue;
    }
    // A name that occurs twice keeps the address read last.
    out[std::move(*name)] = address_at(d, e + d.offset_size);
  }
  return {};
}

// The message body is the B-tree address followed by the local heap address. An undefined tree
// address is an empty group: the map stays as it was and the heap is not looked at.
H5Result<void> read_symbol_table(FileView d, std::uint64_t body, MemberMap& out, std::vector<std::string>* lost) {
  if (auto r = require(d, sat_add(body, 2 * std::uint64_t{d.offset_size}), "symbol table message"); !r)
    return r;
  const std::uint64_t tree = address_at(d, body);
  const std::uint64_t heap = address_at(d, body + d.offset_size);
  if (tree == kUndefined) return {};
  auto names = local_heap_data(d, heap);
  if (!names) return std::unexpected(names.error());

  constexpr std::string_view what = "group B-tree node";
  // An explicit stack, so the depth of a tree in the file does not become depth of recursion.
  // Children are taken last first; as the result is an unordered map, this order matters only for
  // duplicate names.
  std::vector<std::uint64_t> stack{tree};
  std::size_t nodes = 0, entries = 0;
  while (!stack.empty()) {
    const std::uint64_t n = stack.back();
    stack.pop_back();
    if (n == kUndefined) continue;
    // Counts visits, not distinct nodes, so a tree that points back into itself ends here.
    if (++nodes > kMaxTreeNodes) return unsupported("group B-tree with >4096 nodes");
    if (auto r = require(d, sat_add(n, 4), what); !r) return r;
    if (!has_signature(d, n, "TREE")) return h5fail(BadSignature{four_bytes(d, n), "B-tree"});
    if (auto r = require(d, n + 5, what); !r) return r;
    if (d[n + 4] != 0) return unsupported(fmt::format("group B-tree node type {}", d[n + 4]));
    // Signature, type, level, entries used, then the two sibling addresses.
    const std::uint64_t keys = n + 8 + 2 * std::uint64_t{d.offset_size};
    if (auto r = require(d, keys, what); !r) return r;
    const std::uint8_t level = d[n + 5];
    const std::uint64_t used = le(d, n + 6, 2);
    // Keys are heap offsets (lengths), each child between two keys.
    const std::uint64_t stride = std::uint64_t{d.length_size} + d.offset_size;
    // The sibling addresses are skipped and the keys never compared, because every child of every
    // node is visited from its parent.
    for (std::uint64_t i = 0; i < used; ++i) {
      // A key comes before each child. With 8-byte widths `keys` is n + 24, the first child
      // address is at n + 32 and the second at n + 48.
      const std::uint64_t child_at = keys + i * stride + d.length_size;
      if (auto r = require(d, child_at + d.offset_size, what); !r) return r;
      const std::uint64_t child = address_at(d, child_at);
      // Above level 0 the children are more tree nodes and wait on the stack; at level 0 they are
      // symbol table nodes and are read at once. Both kinds of entry count toward the same limit.
      if (level > 0) {
        if (++entries > kMaxTreeEntries)
          return unsupported(fmt::format("group B-tree with >{} entries", kMaxTreeEntries));
        stack.push_back(child);
      } else if (auto r = read_symbol_node(d, child, *names, out, entries, lost); !r) {
        return r;
      }
    }
  }
  return {};
}

// A run of link messages back to back; anything unexpected ends the run.
void scan_links(FileView d, HeapBlockRange block, MemberMap& out) {
  const std::uint64_t end = std::min<std::uint64_t>(block.end, d.size());
  std::uint64_t p = block.start;
  while (p < end) {
    // The first byte of a link message is its version, which must be 1. Zero bytes after the last
    // link therefore end the scan, and links behind such a gap are not reached.
    if (sat_add(p, 2) > end || d[p] != 1) return;
    const std::uint8_t flags = d[p + 1];
    p += 2;
    std::uint8_t link_type = 0;
    // Without this flag the type byte is absent and the link is a hard link, type 0.
    if (flags & 0x08) {
      if (p + 1 > end) return;
      link_type = d[p++];
    }
    // These two skips are not checked on their own; the test before the length is read covers
    // them.
    if (flags & 0x04) p += 8;  // creation order
    if (flags & 0x10) p += 1;  // character set
    // The name length takes 1, 2, 4 or 8 bytes. With flags 0x10 and 8-byte offsets, a link named
    // "abc" takes 2 + 1 + 1 + 3 + 8 = 15 bytes.
    const unsigned width = 1u << (flags & 3);
    if (sat_add(p, width) > end) return;
    const std::uint64_t len = le(d, p, width);
    p += width;
    // The upper limit has to be tested before the sum: a length of up to 64 bits could otherwise
    // wrap p + len back below `end`.
    if (len < 1 || len > 1024 || p + len > end) return;
    std::string name = decode_utf8_lossy(d.subspan(p, len));
    p += len;
    // Only a hard link has an object header address after its name. A link of another type ends
    // the scan of this block, since the size of its value is not worked out here.
    if (link_type != 0 || p + d.offset_size > end) return;
    out[std::move(name)] = address_at(d, p);
    p += d.offset_size;
  }
}

// Finds the fractal heap of a dense group. An undefined heap address means the group has no links
// in one, and adds nothing. The name index is not used: the heap's blocks are scanned from end to
// end instead.
H5Result<void> read_link_info(FileView d, std::uint64_t body, MemberMap& out) {
  constexpr std::string_view what = "link info";
  if (auto r = require(d, sat_add(body, 2), what); !r) return r;
  std::uint64_t p = body + 2;
  if (d[body + 1] & 0x01) p += 8;  // maximum creation index
  if (auto r = require(d, sat_add(p, d.offset_size), what); !r) return r;
  const std::uint64_t heap = address_at(d, p);
  if (heap == kUndefined) return {};
  auto blocks = walk_fractal_heap(d, heap);
  if (!blocks) return std::unexpected(blocks.error());
  for (const auto& b : *blocks) scan_links(d, b, out);
  return {};
}

}  // namespace

// Reads the header's messages and follows the two kinds that lead to links. The first failure
// discards what was gathered, so a caller gets the whole map or an error. Only symbol table nodes
// report to `lost`; the dense route does not take it.
H5Result<MemberMap> read_group_links(FileView d, std::uint64_t address, std::vector<std::string>* lost) {
  auto messages = read_object_header(d, address);
  if (!messages) return std::unexpected(messages.error());
  MemberMap out;
  for (const auto& m : *messages) {
    // Starts out as success, so messages of other types pass the test below.
    H5Result<void> r;
    if (m.type == message_type::symbol_table)
      r = read_symbol_table(d, m.body, out, lost);
    else if (m.type == message_type::link_info)
      r = read_link_info(d, m.body, out);
    if (!r) return std::unexpected(r.error());
  }
  return out;
}

// Looks up one piece at a time. "/a//b" splits into "", "a", "", "b" and takes two steps; "" and
// "/" take none and return the root address.
H5Result<std::uint64_t> resolve_object_path(const Hdf5File& file, std::string_view path) {
  std::uint64_t current = file.root_address;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    // `find` gives npos, the largest value, when no slash is left; the minimum turns that into the
    // end of the path, and `pos` then passes the size and ends the loop.
    const std::size_t slash = std::min(path.find('/', pos), path.size());
    const std::string_view piece = path.substr(pos, slash - pos);
    pos = slash + 1;
    if (piece.empty()) continue;
    auto members = read_group_links(file.view(), current);
    if (!members) return std::unexpected(members.error());
    const auto it = members->find(std::string(piece));
    // An object on the way that is not a group has no members, so it ends here too. The error has
    // the full path, not the piece that was missing.
    if (it == members->end()) return h5fail(NoSuchObject{std::string(path)});
    current = it->second;
  }
  return current;
}

// Uses the map filled when the file was opened and reads nothing. The views point at that map's
// keys, so its entries must not be erased while the list is in use.
std::vector<std::string_view> list_root_members(const Hdf5File& file) {
  std::vector<std::string_view> names;
  names.reserve(file.root_members.size());
  for (const auto& [name, address] : file.root_members) names.emplace_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// `lost` hears only of the group the path ends at; links lost in groups passed on the way are not
// reported. The names are copies, because the map they come from ends with this call.
H5Result<std::vector<std::string>> list_group_members(const Hdf5File& file, std::string_view path,
                                                      std::vector<std::string>* lost) {
  auto address = resolve_object_path(file, path);
  if (!address) return std::unexpected(address.error());
  auto members = read_group_links(file.view(), *address, lost);
  if (!members) return std::unexpected(members.error());
  std::vector<std::string> names;
  names.reserve(members->size());
  for (auto& [name, a] : *members) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// Returns the part of the block after its prefix. `block_size` counts from `b` and includes that
// prefix.
H5Result<HeapBlockRange> read_direct_block(FileView d, std::uint64_t b, std::uint64_t block_size,
                                           unsigned width, bool checksummed) {
  constexpr std::string_view what = "direct block";
  if (auto r = require(d, sat_add(b, 4), what); !r) return std::unexpected(r.error());
  if (!has_signature(d, b, "FHDB")) return h5fail(BadSignature{four_bytes(d, b), what});
  std::uint64_t p = b + 4;
  // Version, heap header address, the block's offset within the heap and an optional checksum,
  // which is skipped, not verified. With 8-byte addresses, width 4 and a checksum, the data starts
  // at b + 21.
  for (std::uint64_t field : {std::uint64_t{1}, std::uint64_t{d.offset_size}, std::uint64_t{width},
                              std::uint64_t{checksummed ? 4u : 0u}}) {
    p = sat_add(p, field);
    if (auto r = require(d, p, what); !r) return std::unexpected(r.error());
  }
  const std::uint64_t end = std::min<std::uint64_t>(sat_add(b, block_size), d.size());
  // A block with no room after its prefix is a failure, not an empty range. `have` is here the
  // clamped end of the block, which can be less than the buffer length.
  if (p >= end) return h5fail(Truncated{p, end, what});
  return HeapBlockRange{p, end};
}

H5Result<std::vector<HeapBlockRange>> walk_fractal_heap(FileView d, std::uint64_t h) {
  constexpr std::string_view header = "fractal heap header";
  if (auto r = require(d, sat_add(h, 4), header); !r) return std::unexpected(r.error());
  if (!has_signature(d, h, "FRHP")) return h5fail(BadSignature{four_bytes(d, h), "fractal heap"});
  if (auto r = require(d, sat_add(h, 5), header); !r) return std::unexpected(r.error());
  if (d[h + 4] != 0) return unsupported(fmt::format("fractal heap version {}", d[h + 4]));
  const std::uint64_t o = d.offset_size, l = d.length_size;
  // Heap ID length, filters length, flags and the largest managed object;
  // then ten lengths and two addresses of statistics and free-space state.
  const std::uint64_t table_at = h + 14 + 10 * l + 2 * o;
  // With 8-byte widths `table_at` is h + 110, `max_heap_at` h + 128, `root_at` h + 132 and
  // `rows_at` h + 140, so the header must reach h + 142. The one check below covers all header
  // fields read after it.
  const std::uint64_t max_heap_at = table_at + 2 + 2 * l;
  const std::uint64_t root_at = max_heap_at + 4;
  const std::uint64_t rows_at = root_at + o;
  if (auto r = require(d, sat_add(rows_at, 2), header); !r) return std::unexpected(r.error());
  const std::uint64_t filters_length = le(d, h + 7, 2);
  const bool checksummed = (d[h + 9] & 0x02) != 0;
  const std::uint64_t table_width = le(d, table_at, 2);
  const std::uint64_t start_size = length_at(d, table_at + 2);
  const std::uint64_t max_direct = length_at(d, table_at + 2 + l);
  const std::uint64_t max_heap_bits = le(d, max_heap_at, 2);
  const std::uint64_t root = address_at(d, root_at);
  const std::uint64_t current_rows = le(d, rows_at, 2);
  // Tested before the root address, so a filtered heap is refused even when it has no blocks.
  if (filters_length != 0) return unsupported("filtered fractal heap");
  if (root == kUndefined) return std::vector<HeapBlockRange>{};
  // Bits rounded up to whole bytes: 32 gives 4, 33 gives 5.
  const auto width = static_cast<unsigned>((max_heap_bits + 7) / 8);

  // With no rows the root is itself a direct block of the starting size. As it is the only block,
  // its failure is returned, not skipped.
  if (current_rows == 0) {
    auto block = read_direct_block(d, root, start_size, width, checksummed);
    if (!block) return std::unexpected(block.error());
    return std::vector<HeapBlockRange>{*block};
  }

  // Without a usable pair of block sizes there are no direct rows to count.
  if (start_size == 0 || max_direct < start_size)
    return unsupported("fractal heap with a starting block size above its maximum");

  constexpr std::string_view what = "indirect block";
  if (auto r = require(d, sat_add(root, 4), what); !r) return std::unexpected(r.error());
  if (!has_signature(d, root, "FHIB")) return h5fail(BadSignature{four_bytes(d, root), what});
  std::uint64_t p = root + 4;
  for (std::uint64_t field : {std::uint64_t{1}, std::uint64_t{d.offset_size}, std::uint64_t{width}}) {
    p = sat_add(p, field);
    if (auto r = require(d, p, what); !r) return std::unexpected(r.error());
  }
  // Rows 0 and 1 both have the starting size and each later row doubles it, which gives log2 of
  // the ratio plus 2. For 512 and 65536 the ratio is 128, `bit_width` gives 8 and there are 9
  // direct rows, the last with blocks of 512 << 7 = 65536.
  const std::uint64_t direct_rows = std::bit_width(max_direct / start_size) - 1 + 2;
  // Rows beyond the direct ones point to further indirect blocks, which are not followed.
  const std::uint64_t rows = std::min(current_rows, direct_rows);
  std::vector<HeapBlockRange> blocks;
  for (std::uint64_t k = 0; k < rows; ++k) {
    const std::uint64_t shift = k < 2 ? 0 : k - 1;
    std::uint64_t size = start_size;
    // With a starting size of 512, row 3 has shift 2 and blocks of 2048 bytes. The row limit
    // already keeps the result at or below `max_direct`; the tests keep the shift defined and its
    // high bits from being lost should that limit change.
    if (shift > 0) size = shift >= 64 || (start_size >> (64 - shift)) != 0 ? kUndefined : start_size << shift;
    for (std::uint64_t c = 0; c < table_width; ++c) {
      if (auto r = require(d, sat_add(p, d.offset_size), what); !r) return std::unexpected(r.error());
      const std::uint64_t child = address_at(d, p);
      p += d.offset_size;
      // An unallocated block still takes up its place in the table, so `p` must move on before
      // this test.
      if (child == kUndefined) continue;
      auto block = read_direct_block(d, child, size, width, checksummed);
      if (block)
        blocks.push_back(*block);
      else
        base::log_debug("hdf5lite::heap", "hdf5lite: skipping heap block at {:#x}: {}", child,
                        fmt_hdf5lite_error(block.error()));
    }
  }
  return blocks;
}

}  // namespace hdf5lite
