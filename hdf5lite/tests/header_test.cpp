// File signature, superblocks, object headers and the error texts.

#include <gtest/gtest.h>

#include "hdf5lite/heap.hpp"
#include "hdf5lite/tests/builder.hpp"

namespace {

using namespace hdf5lite;
using namespace hdf5lite_test;

// Returns "opened" for a file that opens, so a case that should have failed shows up as a plain
// text mismatch and error() is not called on a good result.
std::string open_error(std::vector<std::uint8_t> bytes) {
  auto f = open_hdf5_file(std::move(bytes));
  return f ? "opened" : fmt_hdf5lite_error(f.error());
}

// A file whose root group has one member, a group with no members.
std::vector<std::uint8_t> minimal_file() {
  // The child's header is added first because the group entry needs its address. The child is also
  // what lets the file open, since a root group without members is refused.
  FileBuilder fb;
  const auto child = fb.add(v1_header({}));
  return fb.finish(fb.group({{"child", child}}));
}

TEST(Hdf5Error, DisplayTexts) {
  const std::pair<Hdf5Error, std::string> cases[] = {
      {Truncated{64, 60, "superblock"}, "hdf5lite: truncated superblock: need 64 bytes, have 60"},
      {BadSignature{{137, 72, 68, 70}, "file"}, "hdf5lite: bad file signature [137, 72, 68, 70]"},
      {Unsupported{"compact layout"}, "hdf5lite: unsupported compact layout"},
      {FilterFailed{"deflate: corrupt deflate stream"},
       "hdf5lite: filter failed: deflate: corrupt deflate stream"},
      {NoSuchObject{"dataset1/data1"}, R"(hdf5lite: no such object "dataset1/data1")"},
      {NoSuchObject{std::string("q\"b\\s\0t\tr\rn\n", 12)},
       R"(hdf5lite: no such object "q\"b\\s\0t\tr\rn\n")"},
      {NoSuchObject{"caf\xC3\xA9 e\xCC\x81 \x01 \xE2\x80\x8B"},
       R"(hdf5lite: no such object "café e\u{301} \u{1} \u{200b}")"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(fmt_hdf5lite_error(error), text);
}

TEST(OpenFile, SignatureAndSuperblockFailures) {
  const std::vector<std::uint8_t> signature = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1A, '\n'};
  auto v0 = minimal_file();
  auto v0_cut = std::vector<std::uint8_t>(v0.begin(), v0.begin() + 60);
  // Byte 13 of a version 0 superblock is the width of file offsets and byte 14 the width of
  // lengths, so each copy breaks one field of a file that otherwise opens.
  auto odd_offsets = v0;
  odd_offsets[13] = 3;
  auto wide_lengths = v0;
  wide_lengths[14] = 16;
  // The zeros push the signature to offset 512. The expected error quotes four zeros, so the
  // reader looks for the signature at offset 0 only.
  auto user_block = std::vector<std::uint8_t>(512, 0);
  user_block.insert(user_block.end(), v0.begin(), v0.end());
  auto v2_43 = signature;
  v2_43.push_back(2);
  // Filling with 8 also gives the two width bytes, 9 and 10, a supported value, so the length
  // check is the one that fails: 12 bytes of small fields and four 8-byte addresses make 44, one
  // more than there are.
  v2_43.resize(43, 8);
  const std::pair<std::vector<std::uint8_t>, std::string> cases[] = {
      {{}, "hdf5lite: bad file signature [0, 0, 0, 0]"},
      {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0}, "hdf5lite: bad file signature [137, 80, 78, 71]"},
      {{0x89, 'H'}, "hdf5lite: bad file signature [137, 72, 0, 0]"},
      {signature, "hdf5lite: truncated superblock: need 9 bytes, have 8"},
      {v0_cut, "hdf5lite: truncated superblock: need 64 bytes, have 60"},
      {odd_offsets, "hdf5lite: unsupported 3-byte file offsets"},
      {wide_lengths, "hdf5lite: unsupported 16-byte file lengths"},
      {user_block, "hdf5lite: bad file signature [0, 0, 0, 0]"},
      {v2_43, "hdf5lite: truncated superblock: need 44 bytes, have 43"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(open_error(bytes), text) << bytes.size() << " bytes";
}

TEST(OpenFile, VersionTwoLayoutServesEveryLaterVersion) {
  FileBuilder fb;
  const auto child = fb.add(v1_header({}));
  const auto root = fb.group({{"child", child}});
  auto data = fb.finish(root);
  // Overwrite the version 0 superblock with a version 2 one (no checksum needed).
  Bytes sb;
  sb.raw({0x89, 'H', 'D', 'F', '\r', '\n', 0x1A, '\n'}).u8(2).u8(8).u8(8).u8(0);
  // These are the base address, the superblock extension (none), the end of the file and the
  // root's object header; they bring the superblock to 44 bytes.
  sb.u64(0).u64(kUndef).u64(data.size()).u64(root);
  for (std::uint8_t version : {2, 3, 7}) {
    // Byte 8 is the version and the only byte that changes between passes. Version 7 shows that
    // numbers above 3 are read with the same layout.
    sb.v[8] = version;
    std::copy(sb.v.begin(), sb.v.end(), data.begin());
    auto f = open_hdf5_file(data);
    ASSERT_TRUE(f) << int(version) << ": " << fmt_hdf5lite_error(f.error());
    EXPECT_EQ(f->root_address, root);
    EXPECT_EQ(list_root_members(*f), std::vector<std::string_view>{"child"});
  }
}

TEST(OpenFile, RootGroupWithoutMembersIsRefused) {
  FileBuilder fb;
  const auto root = fb.group({});
  EXPECT_EQ(open_error(fb.finish(root)), "hdf5lite: unsupported file with an empty root group");
}

TEST(ObjectHeader, VersionOneSkipsNilAndFollowsContinuations) {
  FileBuilder fb;
  Bytes continued = v1_header({{0x0C, Bytes().u64(1)}, {0x00, Bytes().u64(0)}, {0x01, Bytes().u64(2)}});
  // The continuation block is the message area of that header (its 16-byte prefix dropped).
  const auto block = fb.add(continued) + 16;
  const auto header = fb.add(v1_header({{0x03, Bytes().u64(0)},
                                        {0x00, Bytes().u64(0)},
                                        {0x10, Bytes().u64(block).u64(continued.size() - 16)},
                                        {0x0B, Bytes().u64(0)}}));
  const auto data = fb.finish(header);
  auto messages = read_object_header(data, header);
  ASSERT_TRUE(messages) << fmt_hdf5lite_error(messages.error());
  std::vector<int> types;
  for (const auto& m : *messages) types.push_back(m.type);
  // The 0x0B message behind the continuation comes before the continued block's 0x0C and 0x01, so
  // a block is read to its end before the next one starts. NIL and continuation messages are not
  // listed.
  EXPECT_EQ(types, (std::vector<int>{0x03, 0x0B, 0x0C, 0x01}));
  // A message's body is an absolute offset, here past the 16-byte header prefix and the 8-byte
  // message header.
  EXPECT_EQ((*messages)[0].body, header + 16 + 8);
}

TEST(ObjectHeader, MessageRunningPastTheBufferEndsItsBlockSilently) {
  Bytes h = v1_header({{0x03, Bytes().u64(0)}, {0x01, Bytes().zeros(64)}});
  // The second message starts at 32 and claims 8 + 64 bytes, up to 104, while the buffer now ends
  // at 94.
  h.v.erase(h.v.end() - 10, h.v.end());
  auto messages = read_object_header(h.v, 0);
  ASSERT_TRUE(messages);
  ASSERT_EQ(messages->size(), 1u);
  EXPECT_EQ((*messages)[0].type, 0x03);
}

TEST(ObjectHeader, VersionTwoWithCreationOrderAndContinuationChunks) {
  FileBuilder fb;
  // Flag 0x04 adds a 2-byte creation order to each message header, 0x20 adds timestamps to the
  // prefix and 0x10 adds the attribute storage limits, so the first message starts at a different
  // offset for each value.
  for (std::uint8_t flags : {0x00, 0x04, 0x24, 0x34}) {
    SCOPED_TRACE(int(flags));
    Bytes chunk;
    chunk.str("OCHK");
    chunk.u8(0x0C).u16(3).u8(0);
    if (flags & 0x04) chunk.u16(7);
    chunk.str("abc").u32(0);
    // The size given to the continuation message is that of the whole chunk, with its 4-byte
    // signature and the 4-byte checksum slot, which is left at zero.
    const auto at = fb.add(chunk);
    const auto header = fb.add(v2_header(
        {{0x00, Bytes().zeros(2)}, {0x10, Bytes().u64(at).u64(chunk.size())}, {0x01, Bytes().u64(9)}},
        flags));
    auto messages = read_object_header(fb.data, header);
    ASSERT_TRUE(messages) << fmt_hdf5lite_error(messages.error());
    std::vector<int> types;
    for (const auto& m : *messages) types.push_back(m.type);
    EXPECT_EQ(types, (std::vector<int>{0x00, 0x01, 0x0C})) << "NIL messages are listed in version 2";
    // The body lands on 'a' only if the creation order was skipped exactly when flag 0x04 is set.
    EXPECT_EQ(fb.data[messages->back().body], 'a');
  }
}

TEST(ObjectHeader, ContinuationFailures) {
  FileBuilder fb;
  const auto not_ochk = fb.add(Bytes().str("XXXX").zeros(16));
  const auto bad = fb.add(v2_header({{0x10, Bytes().u64(not_ochk).u64(20)}}));
  auto r = read_object_header(fb.data, bad);
  ASSERT_FALSE(r);
  EXPECT_EQ(fmt_hdf5lite_error(r.error()), "hdf5lite: bad continuation block signature [88, 88, 88, 88]");

  // A chain of n continuation blocks after the header's own block.
  auto chain = [](int n) {
    FileBuilder fb;
    std::uint64_t next = 0, next_size = 0;
    // The chain is built from its end: block 0 has no continuation, and each later block points to
    // the one added before it. The + 16 and - 16 leave out the header prefix, as a continuation
    // covers messages only.
    for (int i = 0; i < n; ++i) {
      Bytes msgs = v1_header({{0x01, Bytes().u64(i)}});
      if (i > 0) msgs = v1_header({{0x01, Bytes().u64(i)}, {0x10, Bytes().u64(next).u64(next_size)}});
      next = fb.add(msgs) + 16;
      next_size = msgs.size() - 16;
    }
    const auto header = fb.add(v1_header({{0x10, Bytes().u64(next).u64(next_size)}}));
    return read_object_header(fb.data, header);
  };
  // 63 continuations and the header's own block make 64 blocks, which is still accepted; one more
  // is refused. Each continued block yields one message, and the header's own yields none.
  auto ok = chain(63);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->size(), 63u);
  auto too_many = chain(64);
  ASSERT_FALSE(too_many);
  EXPECT_EQ(fmt_hdf5lite_error(too_many.error()),
            "hdf5lite: unsupported object header with >64 continuations");

  // A block that continues into itself.
  FileBuilder loop;
  // The address has to be known before the header is written, so it is predicted here and asserted
  // after the add. The 24 bytes are the header's single message, 8 of header and 16 of body, which
  // leads back to itself until the block limit ends the walk.
  const auto start = loop.data.size() + 16;
  const auto header = loop.add(v1_header({{0x10, Bytes().u64(start).u64(24)}}));
  ASSERT_EQ(header + 16, start);
  auto looped = read_object_header(loop.data, header);
  ASSERT_FALSE(looped);
  EXPECT_EQ(fmt_hdf5lite_error(looped.error()), "hdf5lite: unsupported object header with >64 continuations");
}

TEST(ObjectHeader, AddressesOutsideTheFile) {
  const auto data = minimal_file();
  // The reader needs the 4 signature bytes at the address: from size - 2 that makes size + 2. For
  // kUndef the sum would wrap, and the expected text shows it held at the largest 64-bit value.
  // Address 0 is inside the file but holds the file signature.
  const std::pair<std::uint64_t, std::string> cases[] = {
      {kUndef, "hdf5lite: truncated object header: need 18446744073709551615 bytes, have " +
                   std::to_string(data.size())},
      {data.size() - 2, "hdf5lite: truncated object header: need " + std::to_string(data.size() + 2) +
                            " bytes, have " + std::to_string(data.size())},
      {0, "hdf5lite: bad object header signature [137, 72, 68, 70]"},
  };
  for (const auto& [address, text] : cases) {
    auto r = read_object_header(data, address);
    ASSERT_FALSE(r);
    EXPECT_EQ(fmt_hdf5lite_error(r.error()), text);
  }
  auto wrong_version = Bytes().str("OHDR").u8(1).u8(0).zeros(8);
  EXPECT_EQ(fmt_hdf5lite_error(read_object_header(wrong_version.v, 0).error()),
            "hdf5lite: unsupported object header version 1");
}

}  // namespace
