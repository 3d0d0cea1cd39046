// Dataset descriptions, contiguous and chunked data, filters and malformed layouts.

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>

#include "hdf5lite/read.hpp"
#include "hdf5lite/tests/builder.hpp"

namespace {

using namespace hdf5lite;
using namespace hdf5lite_test;
using testing::StartsWith;

// compressBound gives the largest size the output can need; compress then replaces `size` with the
// real length, and the buffer is cut to it.
Bytes zlib(const std::vector<std::uint8_t>& in) {
  uLongf size = compressBound(in.size());
  std::vector<std::uint8_t> out(size);
  compress(out.data(), &size, in.data(), in.size());
  out.resize(size);
  return Bytes().raw(out);
}

Bytes f64_attr(std::string_view name, double v) {
  Bytes value;
  value.zeros(8);
  std::memcpy(value.v.data(), &v, 8);
  return attribute_v1(name, float_type(8), dataspace({}), value);
}

// A file whose root holds one member "d", the object header made of `messages`.
struct OneDataset {
  // Holds the raw data and trees a test has stored so far, without any object header or root
  // group.
  FileBuilder fb;
  std::uint64_t add(const Bytes& b) { return fb.add(b); }
  H5Result<Hdf5File> open(const std::vector<Message>& messages) {
    // Works on a copy, so one test can try many headers over the same stored data. The copy only
    // grows at its end, which keeps the addresses handed out by add valid in it.
    FileBuilder copy = fb;
    const auto d = copy.add(v1_header(messages));
    return open_hdf5_file(copy.finish(copy.group({{"d", d}})));
  }
  H5Result<std::vector<double>> read(const std::vector<Message>& messages) {
    auto f = open(messages);
    // A failed open is passed on as the read's own error, so a test can compare its text in the
    // same way.
    if (!f) return std::unexpected(f.error());
    return read_hdf5_dataset_data(*f, "d");
  }
};

// The 10 x 10 one-byte dataset (value r * 10 + c) in 4 x 4 chunks whose
// padding beyond the dataset holds 0xEE.
std::vector<ChunkEntry> ten_by_ten_chunks(OneDataset& ds) {
  // Nine chunks result, with corners at 0, 4 and 8 in both directions. The one at (8, 8) starts
  // with 88, 89, 0xEE, 0xEE, since only its first two rows and columns lie inside the dataset.
  std::vector<ChunkEntry> entries;
  for (std::uint64_t r0 = 0; r0 < 10; r0 += 4) {
    for (std::uint64_t c0 = 0; c0 < 10; c0 += 4) {
      Bytes chunk;
      for (std::uint64_t r = r0; r < r0 + 4; ++r)
        for (std::uint64_t c = c0; c < c0 + 4; ++c) chunk.u8(r < 10 && c < 10 ? r * 10 + c : 0xEE);
      // 16 bytes stored, mask 0 so no filter is skipped, and a trailing 0 for the offset within
      // the element.
      entries.push_back({16, 0, {r0, c0, 0}, ds.add(chunk)});
    }
  }
  return entries;
}

TEST(ChunkedData, EdgeChunksContributeOnlyTheirInsideElements) {
  OneDataset ds;
  auto entries = ten_by_ten_chunks(ds);
  const auto tree = ds.add(chunk_tree_node(0, entries));
  auto values = ds.read(
      {{0x01, dataspace({10, 10})}, {0x03, fixed_type(1, false)}, {0x08, chunked_layout(tree, {4, 4, 1})}});
  ASSERT_TRUE(values) << error_of(values);
  ASSERT_EQ(values->size(), 100u);
  // The value r * 10 + c is also the row-major index, so a misplaced element shows at once, and a
  // leaked padding byte would read as 238.
  for (int i = 0; i < 100; ++i) EXPECT_EQ((*values)[i], i);
}

TEST(ChunkedData, MultiLevelTreeAndCorruptTrees) {
  OneDataset ds;
  auto entries = ten_by_ten_chunks(ds);
  // Five chunks go to the left leaf and the other four to the right one, under a root of level 1.
  const auto left = ds.add(chunk_tree_node(0, {entries.begin(), entries.begin() + 5}));
  const auto right = ds.add(chunk_tree_node(0, {entries.begin() + 5, entries.end()}));
  const auto root = ds.add(chunk_tree_node(1, {{0, 0, {0, 0, 0}, left}, {0, 0, {4, 4, 0}, right}}));
  const std::vector<Message> head = {{0x01, dataspace({10, 10})}, {0x03, fixed_type(1, false)}};
  auto with_tree = [&](std::uint64_t tree) {
    auto m = head;
    m.push_back({0x08, chunked_layout(tree, {4, 4, 1})});
    return ds.read(m);
  };
  auto two_level = with_tree(root);
  ASSERT_TRUE(two_level) << error_of(two_level);
  // Element 99 lies in the last chunk, which can be reached only through the right leaf.
  EXPECT_EQ((*two_level)[99], 99);

  // Ten entries for a dataset that nine chunks cover: a repeated chunk has to be refused, not read
  // twice.
  entries.push_back(entries[0]);
  EXPECT_EQ(error_of(with_tree(ds.add(chunk_tree_node(0, entries)))),
            "hdf5lite: unsupported chunk B-tree with more chunks than the dataset");
  // Rounds the size up to 8 as add does, which predicts where the next node will land: 100 bytes
  // give 104. The node can so name itself as its child, and only the node limit ends the walk. No
  // other add may come between this line and the node's own.
  const std::uint64_t self = (ds.fb.data.size() + 7) / 8 * 8;
  EXPECT_EQ(error_of(with_tree(ds.add(chunk_tree_node(1, {{0, 0, {0, 0, 0}, self}})))),
            "hdf5lite: unsupported chunk B-tree with >4096 nodes");
  // The same loop with 65535 entries, the most a 16-bit count can hold. Sixteen visits make
  // 1048560 entries and the seventeenth passes 1048576, long before 4096 nodes are reached.
  const std::uint64_t wide = (ds.fb.data.size() + 7) / 8 * 8;
  EXPECT_EQ(error_of(with_tree(
                ds.add(chunk_tree_node(1, std::vector<ChunkEntry>(65535, {0, 0, {0, 0, 0}, wide}))))),
            "hdf5lite: unsupported chunk B-tree with >1048576 entries");
  auto group_node = chunk_tree_node(0, {});
  // Byte 4, just after the signature, is the node type: 0 is a group tree, 1 a chunk tree.
  group_node.v[4] = 0;
  EXPECT_EQ(error_of(with_tree(ds.add(group_node))), "hdf5lite: unsupported B-tree node type 0");
  // Close to the top of the range but not the undefined address, which would mean no chunks.
  // Address plus node size would wrap round to a small number, so the reported need is held at the
  // largest value.
  EXPECT_THAT(error_of(with_tree(kUndef - 2)),
              StartsWith("hdf5lite: truncated chunk B-tree node: need 18446744073709551615 bytes, have "));
}

TEST(ChunkedData, AbsentChunksReadAsTheFillValue) {
  OneDataset ds;
  const auto chunk = ds.add(Bytes().u8(7).u8(8));
  // The chunk covers elements 2 and 3 of five, so elements 0, 1 and 4 have no stored data.
  const auto tree = ds.add(chunk_tree_node(0, {{2, 0, {2, 0}, chunk}}));
  const std::vector<Message> head = {{0x01, dataspace({5})}, {0x03, fixed_type(1, false)}};
  struct Case {
    std::uint64_t tree;
    std::vector<Message> extra;
    std::vector<double> want;  // NaN written as -1
  };
  // With no fill value, absent places are 0 and are still packed, so an add_offset of 5 makes them
  // 5. With one they are NaN. A stored 8 equal to the fill becomes NaN too, while a fill of 9
  // matches nothing stored and leaves 7 and 8 alone.
  const Case cases[] = {
      {kUndef, {}, {0, 0, 0, 0, 0}},
      {kUndef, {{0x0C, f64_attr("add_offset", 5)}}, {5, 5, 5, 5, 5}},
      {kUndef, {{0x0C, f64_attr("_FillValue", 3)}}, {-1, -1, -1, -1, -1}},
      {tree, {{0x0C, f64_attr("_FillValue", 8)}}, {-1, -1, 7, -1, -1}},
      {tree, {{0x05, Bytes().u8(3).u8(0x20).u32(1).u8(9)}}, {-1, -1, 7, 8, -1}},
      {tree, {}, {0, 0, 7, 8, 0}},
  };
  for (const auto& c : cases) {
    auto m = head;
    m.push_back({0x08, chunked_layout(c.tree, {2, 1})});
    m.insert(m.end(), c.extra.begin(), c.extra.end());
    auto values = ds.read(m);
    ASSERT_TRUE(values) << error_of(values);
    std::vector<double> got;
    // NaN is not equal to itself, so the vectors could not be compared with it inside; -1 is free
    // because no case here yields a negative number.
    for (double v : *values) got.push_back(std::isnan(v) ? -1 : v);
    EXPECT_EQ(got, c.want);
  }
}

// The places no chunk covers read as the fill value, but a dataspace far past
// the chunks stored would size the values by bytes the file does not hold.
TEST(ChunkedData, UnwrittenPlacesAreBoundedByTheChunksStored) {
  OneDataset ds;
  const auto chunk = ds.add(Bytes().u8(7).u8(8));
  const auto tree = ds.add(chunk_tree_node(0, {{2, 0, {0, 0}, chunk}}));
  struct Case {
    std::uint64_t tree;
    std::uint64_t elements;
    bool readable;
  };
  // The pairs sit on both sides of the bound: 1048576 elements pass with nothing stored and
  // 1048577 do not; the stored chunk moves the bound by its 2 elements, to 1048578.
  const Case cases[] = {
      {kUndef, std::uint64_t{1} << 20, true},  // nothing stored: the allowance alone
      {kUndef, (std::uint64_t{1} << 20) + 1, false},
      {tree, (std::uint64_t{1} << 20) + 2, true},  // one chunk of 2 elements on top
      {tree, (std::uint64_t{1} << 20) + 3, false},
      {tree, std::uint64_t{1} << 26, false},  // within the dataset cap, far beyond the data
  };
  for (const auto& c : cases) {
    const std::vector<Message> m = {{0x01, dataspace({c.elements})},
                                    {0x03, fixed_type(1, false)},
                                    {0x08, chunked_layout(c.tree, {2, 1})}};
    const auto values = ds.read(m);
    if (c.readable) {
      ASSERT_TRUE(values) << c.elements << ": " << error_of(values);
      EXPECT_EQ(values->size(), c.elements);
    } else {
      EXPECT_THAT(error_of(values), StartsWith("hdf5lite: unsupported dataset of ")) << c.elements;
    }
  }
}

TEST(ChunkedData, FiltersAreUndoneLastFirstAndSkippedWhereTheMaskSaysSo) {
  // Eight 16-bit values, shuffled, then deflated, then given a checksum.
  std::vector<std::uint8_t> plain;
  // The low byte is v * 3 and the high byte v, so bytes put back in the wrong order change the
  // values: v = 5 is stored as 15, 5 and reads as 5 * 256 + 15 = 1295.
  for (std::uint16_t v = 0; v < 8; ++v) plain.insert(plain.end(), {std::uint8_t(v * 3), std::uint8_t(v)});
  std::vector<std::uint8_t> shuffled(16);
  // Shuffling gathers byte 0 of the eight elements first, then byte 1: plain[2], the low byte of
  // element 1, moves to shuffled[1].
  for (int j = 0; j < 8; ++j)
    for (int b = 0; b < 2; ++b) shuffled[b * 8 + j] = plain[j * 2 + b];
  Bytes stored = zlib(shuffled);
  // These four bytes are not computed from the data, yet the read below is expected to succeed:
  // the checksum is dropped, not compared.
  stored.u32(0xDEADBEEF);
  OneDataset ds;
  const auto full = ds.add(stored);
  const auto raw = ds.add(Bytes().raw(plain));
  const auto unshuffled = ds.add(zlib(plain).u32(0));
  auto read = [&](std::uint64_t chunk, std::uint32_t size, std::uint32_t mask,
                  std::vector<std::uint16_t> ids) {
    const auto tree = ds.add(chunk_tree_node(0, {{size, mask, {0, 0}, chunk}}));
    return ds.read({{0x01, dataspace({8})},
                    {0x03, fixed_type(2, false)},
                    {0x0B, filter_pipeline(ids)},
                    {0x08, chunked_layout(tree, {8, 2})}});
  };
  std::vector<double> want;
  for (int v = 0; v < 8; ++v) want.push_back(v * 256 + v * 3);
  // Turns a failed read into a vector that can't match, with the index of the error's alternative
  // in it, so the test output tells which kind of error came back.
  const auto ok = [](const H5Result<std::vector<double>>& r) {
    return r ? *r : std::vector<double>{-999, double(r.error().index())};
  };
  // The ids stand in the order of writing: shuffle, deflate, checksum. Reading has to drop the
  // checksum first, then inflate, then unshuffle.
  EXPECT_EQ(ok(read(full, stored.size(), 0, {2, 1, 3})), want);
  EXPECT_EQ(ok(read(raw, 16, 0b111, {2, 1, 3})), want) << "every filter marked as skipped";
  // A mask bit stands for a position in the pipeline, not for a filter id: bit 0 is the shuffle
  // here because it comes first in {2, 1, 3}. In the next check bit 1 is the id 4.
  EXPECT_EQ(ok(read(unshuffled, zlib(plain).size() + 4, 0b001, {2, 1, 3})), want) << "shuffle skipped";
  EXPECT_EQ(ok(read(unshuffled, zlib(plain).size() + 4, 0b10, {1, 4})), want)
      << "an unknown filter that was not applied";
  EXPECT_EQ(error_of(read(raw, 16, 0, {1, 4})), "hdf5lite: unsupported filter id 4");
  // The raw bytes begin with 0, 0, which is no zlib header, so inflating fails at the start.
  EXPECT_EQ(error_of(read(raw, 16, 0, {1})), "hdf5lite: filter failed: deflate: corrupt deflate stream");
  auto cut = zlib(plain);
  // Only the size in the tree entry is short. Six bytes less takes away the 4-byte check value
  // that ends a zlib stream and the last two bytes of compressed data.
  EXPECT_EQ(error_of(read(ds.add(cut), cut.size() - 6, 0, {1})),
            "hdf5lite: filter failed: deflate: truncated deflate stream");
}

TEST(ChunkedData, InflationStopsAtTheChunkSize) {
  OneDataset ds;
  // A mebibyte of zeros packs into a small stream, while the chunk it claims to be holds 4 x 4 x 1
  // = 16 bytes. The limit has to come from the chunk's dimensions, since the stored size tells
  // nothing about the inflated one.
  const auto bomb = zlib(std::vector<std::uint8_t>(1 << 20, 0));
  // Exactly 16 bytes, the largest output that must still pass.
  const auto exact = zlib(std::vector<std::uint8_t>(16, 1));
  auto read = [&](const Bytes& stored) {
    const auto tree =
        ds.add(chunk_tree_node(0, {{std::uint32_t(stored.size()), 0, {0, 0, 0}, ds.add(stored)}}));
    return ds.read({{0x01, dataspace({4, 4})},
                    {0x03, fixed_type(1, false)},
                    {0x0B, filter_pipeline({1})},
                    {0x08, chunked_layout(tree, {4, 4, 1})}});
  };
  EXPECT_EQ(error_of(read(bomb)), "hdf5lite: filter failed: deflate: chunk inflates past its 16 bytes");
  EXPECT_EQ(read(exact).value(), std::vector<double>(16, 1));
}

TEST(ChunkedData, ExtentsAndChunksBeyondWhatCanBeHeld) {
  OneDataset ds;
  const auto chunk = ds.add(Bytes().zeros(8));
  auto read = [&](std::vector<std::uint64_t> dims, std::vector<std::uint32_t> cdims, std::uint64_t address,
                  std::uint32_t size) {
    std::vector<std::uint64_t> offsets(cdims.size(), 0);
    const auto tree = ds.add(chunk_tree_node(0, {{size, 0, offsets, address}}));
    return ds.read(
        {{0x01, dataspace(dims)}, {0x03, fixed_type(1, false)}, {0x08, chunked_layout(tree, cdims)}});
  };
  // 2^40 * 2^40 does not fit in 64 bits, so the count is held at the largest value instead of
  // wrapping to 0 and passing the limit.
  EXPECT_EQ(error_of(read({1ull << 40, 1ull << 40}, {1, 1, 1}, chunk, 1)),
            "hdf5lite: unsupported dataset of 18446744073709551615 elements of 1 bytes");
  // 2^14 * 2^14 = 2^28 elements, over the 2^26 of kMaxDatasetElements.
  EXPECT_EQ(error_of(read({1 << 14, 1 << 14}, {1, 1, 1}, chunk, 1)),
            "hdf5lite: unsupported dataset of 268435456 elements of 1 bytes");
  // The dataset has just 8 elements, but one chunk would need more than the 2^29 bytes of
  // kMaxDatasetBytes.
  EXPECT_EQ(error_of(read({8}, {4000000000u, 1}, chunk, 1)),
            "hdf5lite: unsupported chunk of 4000000000 bytes");
  // (The file read is the builder's bytes plus the dataset's header and the root group.)
  EXPECT_THAT(error_of(read({8}, {8, 1}, chunk, 4000)),
              StartsWith(fmt::format("hdf5lite: truncated chunk data: need {} bytes, have ", chunk + 4000)));
  EXPECT_THAT(error_of(read({8}, {8, 1}, kUndef - 2, 8)),
              StartsWith("hdf5lite: truncated chunk data: need 18446744073709551615 bytes, have "));
}

TEST(ContiguousData, SizesAndAddresses) {
  OneDataset ds;
  const auto at = ds.add(Bytes().u16(1).u16(2).u16(3).u16(4).u16(5));
  auto read = [&](std::vector<Message> extra, std::uint64_t address, std::uint64_t size) {
    std::vector<Message> m = {{0x03, fixed_type(2, false)}, {0x08, contiguous_layout(address, size)}};
    m.insert(m.end(), extra.begin(), extra.end());
    return ds.read(m);
  };
  const auto four = Message{0x01, dataspace({4})};
  // The layout's size and the dataspace both bound the result and the smaller wins: 6 bytes hold
  // three 2-byte values although four are declared, and 10 bytes still give only four.
  EXPECT_EQ(read({four}, at, 6).value(), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(read({four}, at, 10).value(), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(read({}, at, 10).value(), (std::vector<double>{1})) << "no dataspace: one value";
  // A zero dimension gives no values, although element_count returns at least 1.
  EXPECT_EQ(read({{0x01, dataspace({0, 3})}}, at, 10).value(), (std::vector<double>{}));
  // Filters apply to chunks only, so an id the reader does not know does no harm on contiguous
  // data.
  EXPECT_EQ(read({four, {0x0B, filter_pipeline({4})}}, at, 8).value(), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_THAT(error_of(read({four}, kUndef, 8)),
              StartsWith("hdf5lite: truncated contiguous data: need 0 bytes, have "));
  EXPECT_THAT(
      error_of(read({four}, at, 1000)),
      StartsWith(fmt::format("hdf5lite: truncated contiguous data: need {} bytes, have ", at + 1000)));
}

TEST(DatasetInfo, PackingAndFillValues) {
  OneDataset ds;
  // With scale 0.5 and offset -32 these unpack to 32735.5, 18 and -32.
  const auto at = ds.add(Bytes().u16(65535).u16(100).u16(0));
  const std::vector<Message> base = {{0x01, dataspace({3})},
                                     {0x03, fixed_type(2, false)},
                                     {0x08, contiguous_layout(at, 6)},
                                     {0x0C, f64_attr("scale_factor", 0.5)},
                                     {0x0C, f64_attr("add_offset", -32)}};
  auto read = [&](std::vector<Message> extra) {
    auto m = base;
    m.insert(m.end(), extra.begin(), extra.end());
    auto values = ds.read(m);
    std::vector<double> out;
    for (double v : values.value()) out.push_back(std::isnan(v) ? -1 : v);
    return out;
  };
  const Message fill_attr{0x0C, f64_attr("_FillValue", 65535)};
  // The fill value is compared with the stored number before packing: 65535 turns into NaN, though
  // it would unpack to 32735.5.
  EXPECT_EQ(read({fill_attr}), (std::vector<double>{-1, 18, -32}));
  // The message declares a fill of 0. Were it used, the third element would be NaN; it stays -32.
  EXPECT_EQ(read({{0x05, Bytes().u8(2).u8(2).u8(2).u8(1).u32(2).u16(0)}, fill_attr}),
            (std::vector<double>{-1, 18, -32}))
      << "the attribute wins over the message";
  // With the message alone, its fill of 100 marks the second element instead.
  EXPECT_EQ(read({{0x05, Bytes().u8(2).u8(2).u8(2).u8(1).u32(2).u16(100)}}),
            (std::vector<double>{32735.5, -1, -32}));
  EXPECT_EQ(read({{0x05, Bytes().u8(3).u8(0x00).u32(2).u16(100)}}), (std::vector<double>{32735.5, 18, -32}))
      << "version 3 without the defined flag";
  EXPECT_EQ(read({{0x05, Bytes().u8(2).u8(2).u8(2).u8(0).u32(2).u16(100)}}),
            (std::vector<double>{32735.5, 18, -32}))
      << "version 2 with the fill value undefined";
  EXPECT_EQ(read({{0x05, Bytes().u8(3).u8(0x20).u32(1).u8(100)}}), (std::vector<double>{32735.5, 18, -32}))
      << "a fill value shorter than the element is none";

  auto f = ds.open(base);
  ASSERT_TRUE(f);
  auto info = read_dataset_info(*f, "d");
  ASSERT_TRUE(info);
  // The description reports the packing and leaves it to the data read to apply it.
  EXPECT_EQ(info->scale_factor, 0.5);
  EXPECT_EQ(info->add_offset, -32);
  EXPECT_EQ(info->fill, std::nullopt);
  EXPECT_EQ(std::get<Contiguous>(info->layout).size, 6u);
}

TEST(DatasetInfo, LayoutsAndTypesTheReaderRefuses) {
  OneDataset ds;
  const Message space{0x01, dataspace({3})};
  const Message u8{0x03, fixed_type(1, false)};
  // Three bytes at address 0 lie inside the file, so a refusal can't come from missing data.
  const Message layout{0x08, contiguous_layout(0, 3)};
  const std::pair<std::vector<Message>, std::string> cases[] = {
      {{space, u8, {0x08, Bytes().u8(3).u8(0).u16(3).str("abc")}}, "hdf5lite: unsupported compact layout"},
      {{space, u8, {0x08, Bytes().u8(2).u8(1).zeros(16)}}, "hdf5lite: unsupported data layout version 2"},
      {{space, u8, {0x08, Bytes().u8(3).u8(7)}}, "hdf5lite: unsupported layout class 7"},
      {{space, layout}, "hdf5lite: unsupported dataset with no datatype"},
      {{space, u8}, "hdf5lite: unsupported dataset with no layout"},
      {{space, {0x03, fixed_type(2, false, true)}, layout}, "hdf5lite: unsupported big-endian datatype"},
      {{space, u8, layout, {0x0B, Bytes().u8(3).u8(0)}}, "hdf5lite: unsupported filter pipeline version 3"},
  };
  for (const auto& [messages, text] : cases) {
    auto f = ds.open(messages);
    // Opening must succeed: the refusal belongs to the dataset read, not to the file.
    ASSERT_TRUE(f);
    EXPECT_EQ(error_of(read_hdf5_dataset_data(*f, "d")), text);
  }
}

}  // namespace
