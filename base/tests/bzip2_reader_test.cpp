// The own bzip2 reader against libbz2, which wrote every stream here: the
// same bytes for every sound stream, and for a damaged or capped one no
// answer of its own, so the workspace's answer is libbz2's, byte for byte.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "base/bzip2_reader.hpp"
#include "base/decompress.hpp"
#include "test-support/compress.hpp"

namespace bzip2_reader_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The reader's output room and tables in plain vectors.
struct Reader {
  Bytes out;
  std::vector<std::uint32_t> links, back;
  Bytes block;
  base::Bzip2Scratch scratch;

  std::optional<base::Bzip2Read> read(const Bytes& in, std::size_t max_out = std::size_t{1} << 30) {
    base::Bzip2Read r;
    const auto room = [&](std::size_t n) {
      if (out.size() < n) out.resize(n);
      return out.data();
    };
    const auto scratch_for = [&](std::size_t n) {
      links.resize(n);
      back.resize(n);
      block.resize(n);
      scratch = {links.data(), back.data(), block.data(), n};
      return &scratch;
    };
    if (!base::read_bzip2_stream(in, max_out, room, scratch_for, r)) return std::nullopt;
    return r;
  }
};

struct Case {
  std::string name;
  int level;
  Bytes plain;
};

Bytes runs_of_every_length() {
  // Runs of 1 to 600 of one byte: every count the first run-length step
  // writes after four equal bytes, and runs longer than one count holds.
  Bytes out;
  for (std::size_t n = 1; n <= 600; ++n) out.insert(out.end(), n, static_cast<std::uint8_t>(n * 37));
  return out;
}

Bytes skewed(std::size_t n, std::uint32_t seed) {
  // All 256 values, most of them rare: long codes, past the look-up table.
  std::mt19937 rng(seed);
  std::geometric_distribution<int> g(0.08);
  Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(std::min(g(rng), 255));
  return out;
}

Bytes random_bytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

Bytes text_like(std::size_t n) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 5));
  return out;
}

std::vector<Case> cases() {
  return {
      {"empty", 9, {}},
      {"one byte", 9, {42}},
      {"four equal bytes and nothing after", 9, {7, 7, 7, 7}},
      {"runs of every length", 9, runs_of_every_length()},
      {"a long run of zeros, many blocks", 1, Bytes(3'000'000, 0)},
      {"random bytes over several small blocks", 1, random_bytes(350'000, 1)},
      {"skewed bytes with long codes", 9, skewed(400'000, 2)},
      {"patterned bytes over two large blocks", 9, text_like(1'500'000)},
      {"one value of each byte", 5, [] {
         Bytes b(256);
         for (std::size_t i = 0; i < 256; ++i) b[i] = static_cast<std::uint8_t>(255 - i);
         return b;
       }()},
  };
}

TEST(Bzip2Reader, ReadsEverySoundStreamAsLibbz2WroteIt) {
  Reader reader;
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    Bytes packed = test_support::pack(test_support::Packing::bzip2, c.plain, c.level);
    const std::size_t length = packed.size();
    packed.insert(packed.end(), {'B', 'Z', 'h', '9', 0, 1});  // what follows is not read
    const auto r = reader.read(packed);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->consumed, length);
    ASSERT_EQ(r->produced, c.plain.size());
    EXPECT_TRUE(std::equal(c.plain.begin(), c.plain.end(), reader.out.begin()));
  }
}

// A reused workspace's answer to one stream, and libbz2's alone in a fresh
// one (its partial output depends on the room it was offered before).
void expect_same_answer(base::DecompressWorkspace& own, const Bytes& in, std::size_t max_out) {
  const auto a = base::decompress_into(base::Compression::bzip2, in, own, max_out);
  const Bytes own_out(a.output.begin(), a.output.end());
  base::DecompressWorkspace library(base::Bzip2Reader::library);
  const auto b = base::decompress_into(base::Compression::bzip2, in, library, max_out);
  EXPECT_EQ(a.result.status, b.result.status);
  EXPECT_EQ(a.result.code, b.result.code);
  EXPECT_EQ(a.result.consumed, b.result.consumed);
  ASSERT_EQ(a.result.produced, b.result.produced);
  EXPECT_TRUE(std::equal(own_out.begin(), own_out.end(), b.output.begin()));
}

TEST(Bzip2Reader, LeavesEveryDamagedCutOrCappedStreamToLibbz2) {
  // Two blocks: long codes in the first, runs in the second.
  Bytes plain = skewed(20'000, 3);
  const Bytes runs = runs_of_every_length();
  plain.insert(plain.end(), runs.begin(), runs.end());
  const Bytes packed = test_support::pack(test_support::Packing::bzip2, plain, 1);
  Reader reader;
  base::DecompressWorkspace own;
  std::size_t refused = 0, tried = 0;
  // A flipped bit anywhere: the header, the tables, the codes, the
  // checksums, the padding after the end marker.
  for (std::size_t at = 0; at < packed.size(); at += 97) {
    for (int bit : {0, 5}) {
      SCOPED_TRACE(at * 8 + static_cast<std::size_t>(bit));
      Bytes damaged = packed;
      damaged[at] ^= static_cast<std::uint8_t>(1 << bit);
      ++tried;
      const auto r = reader.read(damaged);
      if (!r) {
        ++refused;
      } else {
        // Read anyway (a flip libbz2 ignores too): it must be the stream.
        ASSERT_EQ(r->produced, plain.size());
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), reader.out.begin()));
      }
      expect_same_answer(own, damaged, std::size_t{1} << 20);
    }
  }
  EXPECT_GT(refused, tried * 9 / 10);
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{10}, packed.size() / 2, packed.size() - 1}) {
    SCOPED_TRACE(cut);
    const Bytes short_stream(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_FALSE(reader.read(short_stream).has_value());
    expect_same_answer(own, short_stream, std::size_t{1} << 20);
  }
  for (std::size_t cap : {std::size_t{0}, std::size_t{1000}, plain.size() - 1}) {
    SCOPED_TRACE(cap);
    EXPECT_FALSE(reader.read(packed, cap).has_value());
    expect_same_answer(own, packed, cap);
  }
  expect_same_answer(own, packed, plain.size());
}

}  // namespace
}  // namespace bzip2_reader_test
