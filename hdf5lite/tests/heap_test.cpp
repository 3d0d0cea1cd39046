// Paths, symbol-table groups, fractal heaps and dense groups.

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "hdf5lite/heap.hpp"
#include "hdf5lite/tests/builder.hpp"

namespace {

using namespace hdf5lite;
using namespace hdf5lite_test;

TEST(Paths, ResolveFromTheRoot) {
  FileBuilder fb;
  // The file is built from the leaf up, because each group stores the addresses of its members.
  const auto data1 = fb.add(v1_header({{0x01, dataspace({3})}}));
  const auto dataset1 = fb.group({{"data1", data1}});
  const auto root = fb.group({{"dataset1", dataset1}});
  auto f = open_hdf5_file(fb.finish(root));
  ASSERT_TRUE(f);
  // Empty path components are ignored, so leading, trailing and doubled slashes change nothing,
  // and a path made only of slashes is the root.
  const std::pair<std::string, std::uint64_t> found[] = {
      {"", root},
      {"///", root},
      {"dataset1", dataset1},
      {"/dataset1/", dataset1},
      {"dataset1/data1", data1},
      {"dataset1//data1/", data1},
  };
  for (const auto& [path, address] : found) EXPECT_EQ(resolve_object_path(*f, path), address) << path;
  // The first path goes on below an object that is not a group; it fails like a missing name. The
  // error quotes the path as it was asked for, slashes included.
  for (std::string path : {"dataset1/data1/what", "nothing", "dataset1/data2", "/dataset1//x/"}) {
    EXPECT_EQ(error_of(resolve_object_path(*f, path)), "hdf5lite: no such object \"" + path + "\"");
  }
  // Listing an object that exists but has no links gives an empty list; only a path that does not
  // resolve is an error.
  EXPECT_EQ(list_group_members(*f, "dataset1/data1").value(), std::vector<std::string>{});
  EXPECT_EQ(error_of(list_group_members(*f, "dataset1/nope")), R"(hdf5lite: no such object "dataset1/nope")");
}

TEST(Paths, MembersSortByBytes) {
  FileBuilder fb;
  const auto leaf = fb.add(v1_header({}));
  // One leaf serves all five names, as only the order matters. Upper case sorts before lower case,
  // a prefix before its extensions, and "data10" before "data2" because '1' is less than '2'.
  const auto root =
      fb.group({{"data2", leaf}, {"data10", leaf}, {"data1", leaf}, {"data", leaf}, {"Z", leaf}});
  auto f = open_hdf5_file(fb.finish(root));
  ASSERT_TRUE(f);
  EXPECT_EQ(list_root_members(*f), (std::vector<std::string_view>{"Z", "data", "data1", "data10", "data2"}));
}

// Names at the edges of the heap: an offset past it (near the top of the
// address range) and a name that runs to its end without a NUL are no
// members called "" or "tail" but lost links, said where they were.
TEST(SymbolTableGroup, NamesPastTheHeapOrWithoutAnEndAreLostLinks) {
  FileBuilder fb;
  const auto leaf = fb.add(v1_header({}));
  // The local heap's data segment starts at 0, so name offsets are file
  // offsets; its size, the whole file, is patched below.
  const auto heap = fb.add(Bytes().str("HEAP").u8(0).zeros(3).u64(0).u64(kUndef).u64(0));
  Bytes snod;
  snod.str("SNOD").u8(1).u8(0).u16(3);
  // The names go 368 bytes past the present end. The node (128 bytes), the tree (48) and the root
  // header (64) added below take 240 plus alignment, so the names do not overlap them.
  const std::uint64_t tail_at = fb.data.size() + 8 + 3 * 40 + 24 + 16 + 200;  // patched below
  // Each entry is 40 bytes: name offset, object address and 24 bytes left at zero. The good name
  // comes last, which shows that the two lost links before it do not end the node.
  snod.u64(kUndef - 5).u64(leaf).zeros(24);
  snod.u64(tail_at).u64(leaf).zeros(24);
  snod.u64(tail_at - 8).u64(leaf).zeros(24);
  const auto snod_at = fb.add(snod);
  const auto tree =
      fb.add(Bytes().str("TREE").u8(0).u8(0).u16(1).u64(kUndef).u64(kUndef).u64(0).u64(snod_at).u64(0));
  // The second symbol table message has an undefined tree address; it adds neither links nor an
  // error.
  const auto root =
      fb.add(v1_header({{0x11, Bytes().u64(tree).u64(heap)}, {0x11, Bytes().u64(kUndef).u64(heap)}}));
  auto data = fb.finish(root);
  data.resize(tail_at, 0);
  data[tail_at - 8] = 'o';  // "ok", its NUL from the zeros after it
  data[tail_at - 7] = 'k';
  for (char c : std::string("tail")) data.push_back(c);  // no NUL: runs to the end
  // The heap's size field sits 8 bytes into its header, after signature, version and reserved
  // bytes. It is written last, in little-endian order, because only now is the file's final size
  // known; "tail" then ends exactly where the heap does.
  for (int k = 0; k < 8; ++k) data[heap + 8 + k] = static_cast<std::uint8_t>(data.size() >> (8 * k));
  std::vector<std::string> lost;
  auto links = read_group_links(data, root, &lost);
  ASSERT_TRUE(links) << error_of(links);
  EXPECT_EQ(links->size(), 1u);
  EXPECT_TRUE(links->contains("ok"));
  // Links are counted from 1 within their node, and the name's offset is reported as stored, even
  // when it is far outside the heap.
  EXPECT_EQ(lost, (std::vector<std::string>{
                      fmt::format("link 1 of the symbol table node at {:#x} has no name to read (at {} of its "
                                  "group's {}-byte name heap)",
                                  snod_at, kUndef - 5, data.size()),
                      fmt::format("link 2 of the symbol table node at {:#x} has no name to read (at {} of its "
                                  "group's {}-byte name heap)",
                                  snod_at, tail_at, data.size())}));
  // Without a place to say so, the links are still no members.
  EXPECT_EQ(read_group_links(data, root)->size(), 1u);
}

TEST(SymbolTableGroup, CorruptTreesEndWithAnError) {
  // A node that names itself as its only child, and one that names itself 65535 times.
  for (std::uint64_t used : {1, 65535}) {
    FileBuilder fb;
    const auto heap = fb.add(Bytes().str("HEAP").u8(0).zeros(3).u64(0).u64(kUndef).u64(0));
    // The node must contain its own address, so the address is worked out beforehand by rounding
    // the end up to 8, and checked once the node is added.
    const std::uint64_t node = (fb.data.size() + 7) / 8 * 8;
    Bytes tree;
    // Level 1 makes the children tree nodes; at level 0 they would be taken for symbol table
    // nodes.
    tree.str("TREE").u8(0).u8(1).u16(used).u64(kUndef).u64(kUndef);
    for (std::uint64_t i = 0; i < used; ++i) tree.u64(0).u64(node);
    ASSERT_EQ(fb.add(tree), node);
    const auto root = fb.add(v1_header({{0x11, Bytes().u64(node).u64(heap)}}));
    auto links = read_group_links(fb.data, root);
    EXPECT_EQ(error_of(links), used == 1 ? "hdf5lite: unsupported group B-tree with >4096 nodes"
                                         : "hdf5lite: unsupported group B-tree with >1048576 entries");
  }
  FileBuilder fb;
  const auto heap = fb.add(Bytes().str("HEAP").u8(1).zeros(3).u64(0).u64(kUndef).u64(0));
  const auto tree = fb.add(Bytes().str("TREE").u8(1).u8(0).u16(0).u64(kUndef).u64(kUndef));
  // Both the heap version and the tree's node type are wrong here. The heap is reported first, so
  // its version byte is repaired below to let the node type error show.
  const auto bad_heap = fb.add(v1_header({{0x11, Bytes().u64(tree).u64(heap)}}));
  EXPECT_EQ(error_of(read_group_links(fb.data, bad_heap)), "hdf5lite: unsupported local heap version 1");
  fb.data[heap + 4] = 0;
  EXPECT_EQ(error_of(read_group_links(fb.data, bad_heap)), "hdf5lite: unsupported group B-tree node type 1");
}

// A fractal heap header with the fields the reader uses.
Bytes fractal_heap(std::uint16_t width, std::uint64_t start, std::uint64_t max_direct, std::uint64_t root,
                   std::uint16_t rows, std::uint16_t filters = 0) {
  Bytes h;
  h.str("FRHP").u8(0).u16(8).u16(filters).u8(0);
  // The zeros cover the size and count fields the reader does not use, so that the table width
  // lands at offset 110.
  h.zeros(110 - h.size());
  // The 32 is the heap's address size in bits, hence the 4-byte block offsets in its blocks. With
  // rows at 0 the root is a direct block; otherwise it is an indirect block with that many rows.
  h.u16(width).u64(start).u64(max_direct).u16(32).u16(1).u64(root).u16(rows).u32(0);
  return h;
}

Bytes direct_block(std::uint64_t size, const Bytes& objects) {
  Bytes b;
  b.str("FHDB").u8(0).u64(0).u32(0).raw(objects);  // 4-byte block offset (32-bit heap)
  // The comparison keeps the unsigned subtraction from wrapping when the objects already exceed
  // size; the block is then longer than asked.
  b.zeros(size > b.size() ? size - b.size() : 0);
  return b;
}

Bytes hard_link(std::string_view name, std::uint64_t address) {
  Bytes l;
  // The low flag bits give the width of the name length: 0 for one byte, 1 for two. A 1025-byte
  // name is thus stored with the length bytes 01 04. No link type field is written, which means a
  // hard link.
  l.u8(1).u8(name.size() > 255 ? 0x01 : 0x00);
  l.le(name.size(), name.size() > 255 ? 2 : 1).str(name).u64(address);
  return l;
}

TEST(DenseGroup, LinksUntilTheFirstForeignMessageOfEachBlock) {
  FileBuilder fb;
  const auto leaf = fb.add(v1_header({}));
  Bytes soft;
  // Flag 0x08 announces a link type byte, and type 1 is a soft link. The scan stops at it, so
  // "lost" behind it is not found.
  soft.u8(1).u8(0x08).u8(1).u8(4).str("soft").u16(3).str("x/y");
  Bytes first;
  first.raw(hard_link("a", leaf)).raw(soft).raw(hard_link("lost", leaf));
  Bytes second;
  // A name of 1025 bytes is over the limit and ends the scan of this block before "c", while the
  // 1024-byte name in the third block is accepted and "d" after it is still read.
  second.raw(hard_link("b", leaf)).raw(hard_link(std::string(1025, 'n'), leaf)).raw(hard_link("c", leaf));
  Bytes third;
  third.raw(hard_link(std::string(1024, 'm'), leaf)).raw(hard_link("d", leaf));
  const auto b1 = fb.add(direct_block(2048, first));
  const auto b2 = fb.add(direct_block(2048, second));
  const auto b3 = fb.add(direct_block(2048, third));
  Bytes indirect;
  // Three rows of two slots: 2048, 2048 and 4096 bytes, since sizes double only from the third row
  // on. Undefined slots are skipped without ending the walk.
  indirect.str("FHIB").u8(0).u64(0).u32(0).u64(b1).u64(kUndef).u64(b2).u64(b3).u64(kUndef).u64(kUndef);
  const auto root_block = fb.add(indirect);
  const auto heap = fb.add(fractal_heap(2, 2048, 8192, root_block, 3));
  // The link info message names the heap but no name index, so the links have to come from
  // scanning the blocks.
  const auto group = fb.add(v1_header({{0x02, Bytes().u8(0).u8(0).u64(heap).u64(kUndef)}}));
  auto links = read_group_links(fb.data, group);
  ASSERT_TRUE(links) << error_of(links);
  std::vector<std::string> names;
  for (const auto& [n, a] : *links) names.push_back(n.size() > 8 ? std::to_string(n.size()) : n);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"1024", "a", "b", "d"}));
}

TEST(FractalHeap, RowsOfTheRootIndirectBlock) {
  FileBuilder fb;
  std::vector<std::uint64_t> blocks;
  for (std::uint64_t size : {512, 512, 1024, 2048}) blocks.push_back(fb.add(direct_block(size, Bytes())));
  Bytes indirect;
  indirect.str("FHIB").u8(0).u64(0).u32(0);
  // Four addresses are written, but the header gives three rows of width 1, so the 2048-byte block
  // is not visited.
  for (auto b : blocks) indirect.u64(b);
  const auto root = fb.add(indirect);
  const auto heap = fb.add(fractal_heap(1, 512, 2048, root, 3));
  auto ranges = walk_fractal_heap(fb.data, heap);
  ASSERT_TRUE(ranges) << error_of(ranges);
  ASSERT_EQ(ranges->size(), 3u);
  const std::uint64_t sizes[] = {512, 512, 1024};
  for (int i = 0; i < 3; ++i) {
    // The 17 bytes are the block's header: signature 4, version 1, heap address 8 and block offset
    // 4.
    EXPECT_EQ((*ranges)[i].start, blocks[i] + 17);
    EXPECT_EQ((*ranges)[i].end, blocks[i] + sizes[i]);
  }
  // A child that is not a direct block is left out.
  fb.data[blocks[1]] = 'X';
  EXPECT_EQ(walk_fractal_heap(fb.data, heap)->size(), 2u);
}

TEST(FractalHeap, Failures) {
  FileBuilder fb;
  const auto block = fb.add(direct_block(64, Bytes()));
  const auto filtered = fb.add(fractal_heap(1, 512, 2048, block, 0, 12));
  const auto zero_start = fb.add(fractal_heap(1, 0, 2048, block, 2));
  const auto undefined_root = fb.add(fractal_heap(1, 512, 2048, kUndef, 0));
  // The root address points to another heap's header. Unlike a wrong child of an indirect block,
  // which is left out, a wrong root is an error.
  const auto root_not_direct = fb.add(fractal_heap(1, 512, 2048, filtered, 0));
  EXPECT_EQ(error_of(walk_fractal_heap(fb.data, filtered)), "hdf5lite: unsupported filtered fractal heap");
  EXPECT_EQ(error_of(walk_fractal_heap(fb.data, zero_start)),
            "hdf5lite: unsupported fractal heap with a starting block size above its maximum");
  // An undefined root address is an empty heap, not a failure.
  EXPECT_EQ(walk_fractal_heap(fb.data, undefined_root)->size(), 0u);
  EXPECT_EQ(error_of(walk_fractal_heap(fb.data, root_not_direct)),
            "hdf5lite: bad direct block signature [70, 82, 72, 80]");
  EXPECT_EQ(error_of(walk_fractal_heap(fb.data, block)),
            "hdf5lite: bad fractal heap signature [70, 72, 68, 66]");
  // Header fields reaching the block's end leave no object data.
  EXPECT_EQ(error_of(read_direct_block(fb.data, block, 17, 4, false)),
            fmt::format("hdf5lite: truncated direct block: need {} bytes, have {}", block + 17, block + 17));
  // The last argument adds a 4-byte checksum to the block's header, so the object data would start
  // at 21, beyond the 18-byte block.
  EXPECT_EQ(error_of(read_direct_block(fb.data, block, 18, 4, true)),
            fmt::format("hdf5lite: truncated direct block: need {} bytes, have {}", block + 21, block + 18));
}

}  // namespace
