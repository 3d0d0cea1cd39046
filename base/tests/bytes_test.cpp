/*
 * Checks the big-endian field readers and the decompressors at their edges: the last byte, the
 * exact cap, and cut or damaged input. The decompression cases build a predictable byte pattern,
 * pack it with the test-support compressor and compare what comes back with the original. Those
 * written against the parameterised suite run once per codec, so an expectation there must hold
 * for zlib, gzip and bzip2 alike.
 */
#include "base/bytes.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "base/decompress.hpp"
#include "test-support/compress.hpp"

namespace {

using base::Compression;
using base::DecompressStatus;
using Bytes = std::vector<std::uint8_t>;

TEST(BigEndian, ReadsFieldsAndZeroPastTheEnd) {
  const Bytes b = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  EXPECT_EQ(base::read_be_u16(b, 0), 0x1234);
  EXPECT_EQ(base::read_be_u32(b, 4), 0x9ABCDEF0u);
  EXPECT_EQ(base::read_be_u64(b, 0), 0x123456789ABCDEF0ull);
  EXPECT_EQ(base::read_be(b, 5, 3), 0xBCDEF0u);
  // A field that reaches one byte past the end, or an offset that would wrap, reads 0.
  EXPECT_EQ(base::read_be_u16(b, 7), 0);
  EXPECT_EQ(base::read_be_u32(b, 5), 0u);
  // Offset plus four wraps round to 2 in 64 bits, so a bounds check that simply added the two
  // would take this field as inside the buffer.
  EXPECT_EQ(base::read_be_u32(b, UINT64_MAX - 1), 0u);
  // An empty field may sit right at the end, offset 8 of 8 bytes, but not beyond it.
  EXPECT_FALSE(base::fits(b, 9, 0));
  EXPECT_TRUE(base::fits(b, 8, 0));
}

TEST(BigEndian, CursorFailsOnceAndStaysFailed) {
  const Bytes b = {0xFF, 0xFE, 0x3F, 0x80, 0x00, 0x00, 0x41};
  base::BigEndianReader r(b);
  // FF FE is -2 as a signed 16-bit value, 3F 80 00 00 is 1.0 as an IEEE float and 41 is 'A': seven
  // bytes, which use up the buffer exactly.
  EXPECT_EQ(r.i16(), -2);
  EXPECT_EQ(r.f32(), 1.0f);
  EXPECT_EQ(r.ch(), 'A');
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.u8(), 0);
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.bytes(0).empty());
  // The failed read did not move the position; it stays at the end of the seven bytes.
  EXPECT_EQ(r.position(), 7u);
  // Starting past the end fails at once, before anything is read.
  base::BigEndianReader past(b, 8);
  EXPECT_FALSE(past.ok());
  base::BigEndianReader view(b, 2);
  EXPECT_EQ(view.bytes(2).size(), 2u);
  // Five bytes follow offset 2 and two are taken, so a request for four finds three and gets
  // nothing rather than a short piece.
  EXPECT_TRUE(view.bytes(4).empty());
  EXPECT_FALSE(view.ok());
}

// The shifted term changes every 32 bytes, so neighbouring 256-byte runs differ and a block lost
// or put in the wrong place shows up. Byte 1 is 7; byte 33 is 231 ^ 1 = 230.
Bytes pattern(std::size_t n) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 5));
  return out;
}

Bytes compressed(Compression kind, const Bytes& plain) {
  using test_support::Packing;
  return test_support::pack(kind == Compression::bzip2  ? Packing::bzip2
                            : kind == Compression::gzip ? Packing::gzip
                                                        : Packing::zlib,
                            plain);
}

class Decompress : public testing::TestWithParam<Compression> {};

TEST_P(Decompress, WholeStreamUpToExactlyTheCap) {
  const Bytes plain = pattern(300'000);
  const Bytes packed = compressed(GetParam(), plain);
  // The outcome must be the same whatever the last argument is: nothing, one byte or the full
  // size.
  for (std::size_t first : {std::size_t{0}, std::size_t{1}, plain.size()}) {
    Bytes out = {9, 9};  // output is appended
    const auto r = base::decompress(GetParam(), packed, out, plain.size(), first);
    EXPECT_EQ(r.status, DecompressStatus::complete) << first;
    EXPECT_EQ(r.consumed, packed.size());
    // An ASSERT, because the comparison below reads 300,000 bytes from index 2 and would run off a
    // shorter output.
    ASSERT_EQ(out.size(), plain.size() + 2);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.begin() + 2));
  }
}

TEST_P(Decompress, StopsAtTheCapKeepingWhatFits) {
  const Bytes plain = pattern(100'000);
  const Bytes packed = compressed(GetParam(), plain);
  Bytes out;
  // One byte short of the need: 99,999 bytes are kept and the status tells this from a complete
  // stream.
  const auto r = base::decompress(GetParam(), packed, out, plain.size() - 1);
  EXPECT_EQ(r.status, DecompressStatus::over_cap);
  ASSERT_EQ(out.size(), plain.size() - 1);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), plain.begin()));
}

TEST_P(Decompress, CutAndDamagedStreams) {
  const Bytes plain = pattern(50'000);
  const Bytes packed = compressed(GetParam(), plain);
  Bytes out;
  const Bytes cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2));
  // The cap of 1,048,576 is far above the 50,000 plain bytes, so only the missing input can end
  // the call.
  EXPECT_EQ(base::decompress(GetParam(), cut, out, 1 << 20).status, DecompressStatus::truncated);
  EXPECT_LE(out.size(), plain.size());
  EXPECT_TRUE(std::equal(out.begin(), out.end(), plain.begin()));  // what was decoded stays

  out.clear();
  EXPECT_EQ(base::decompress(GetParam(), Bytes{}, out, 1 << 20).status, DecompressStatus::truncated);

  Bytes junk = packed;
  // Damage at the very front hits the format's header, so each codec reports corrupt data instead
  // of running out of input.
  for (std::size_t i = 0; i < 16; ++i) junk[i] ^= 0x5A;
  out.clear();
  const auto r = base::decompress(GetParam(), junk, out, 1 << 20);
  EXPECT_EQ(r.status, DecompressStatus::corrupt);
  EXPECT_NE(r.code, 0);
}

TEST_P(Decompress, AWorkspaceServesStreamAfterStream) {
  // Small, then past the size that gets a mapping of its own, then small
  // again: each stream reads as itself, whatever the one before left.
  base::DecompressWorkspace work;
  for (std::size_t n : {std::size_t{300'000}, std::size_t{1'300'000}, std::size_t{5}}) {
    const Bytes plain = pattern(n);
    const auto r = base::decompress_into(GetParam(), compressed(GetParam(), plain), work, n);
    EXPECT_EQ(r.result.status, DecompressStatus::complete) << n;
    // The cap equals the plain size here as well, so a stream that fills it exactly must still
    // count as complete.
    ASSERT_EQ(r.output.size(), n);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), r.output.begin())) << n;
  }
  // A failure leaves the workspace fit for the next stream.
  const Bytes plain = pattern(40'000);
  const Bytes packed = compressed(GetParam(), plain);
  const auto capped = base::decompress_into(GetParam(), packed, work, plain.size() - 1);
  EXPECT_EQ(capped.result.status, DecompressStatus::over_cap);
  // Compares only as many bytes as came out: a prefix check that says nothing about the length.
  EXPECT_TRUE(std::equal(capped.output.begin(), capped.output.end(), plain.begin()));
  Bytes junk = packed;
  for (std::size_t i = 0; i < 16; ++i) junk[i] ^= 0x5A;
  EXPECT_EQ(base::decompress_into(GetParam(), junk, work, 1 << 20).result.status, DecompressStatus::corrupt);
  // Even after giving up its room, the workspace must decode the same 40,000-byte stream in full.
  work.release_room_above(0);
  const auto again = base::decompress_into(GetParam(), packed, work, plain.size());
  ASSERT_EQ(again.output.size(), plain.size());
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), again.output.begin()));
}

INSTANTIATE_TEST_SUITE_P(Codecs, Decompress,
                         testing::Values(Compression::zlib, Compression::gzip, Compression::bzip2));

TEST(DecompressZlib, GivesTheDecompressorsTextAndStopsAtTheStreamEnd) {
  Bytes out;
  const Bytes not_gzip = compressed(Compression::zlib, pattern(100));
  const auto r = base::decompress(Compression::gzip, not_gzip, out, 1000);
  EXPECT_EQ(r.status, DecompressStatus::corrupt);
  // This is zlib's own wording, passed through unchanged.
  EXPECT_EQ(r.message, "incorrect header check");

  // Two streams back to back: the first ends the call, and `consumed` says where.
  Bytes two = compressed(Compression::zlib, pattern(10));
  // Taken before the second stream is appended, since two.size() covers both afterwards.
  const std::size_t first = two.size();
  const Bytes second = compressed(Compression::zlib, pattern(20));
  two.insert(two.end(), second.begin(), second.end());
  out.clear();
  const auto one = base::decompress(Compression::zlib, two, out, 1000);
  EXPECT_TRUE(one.ok());
  EXPECT_EQ(one.consumed, first);
  // Ten bytes, not thirty: nothing of the second stream was decoded.
  EXPECT_EQ(out.size(), 10u);
}

}  // namespace
