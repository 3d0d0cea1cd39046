// The adaptive entropy decoder on streams made by the reference encoder
// (`aec`) and on small hand-made streams that show one rule each.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/core.h>

#include "grib/message.hpp"
#include "grib/templates/data_representation/data_representation_template.hpp"
#include "grib/utils/ccsds.hpp"
#include "oracle.hpp"
#include "test-support/data.hpp"
#include "test-support/grib_fixtures.hpp"

namespace {

namespace cc = grib::ccsds;
using Bytes = std::vector<std::uint8_t>;

// Big-endian bit writer for hand-made streams.
struct BitWriter {
  Bytes out;
  unsigned used = 0;  // bits used in the last octet
  void put(std::uint64_t v, unsigned n) {
    for (unsigned i = n; i-- > 0;) {
      if (used == 0) out.push_back(0);
      if (i < 64 && ((v >> i) & 1)) out.back() |= static_cast<std::uint8_t>(0x80 >> used);
      used = (used + 1) % 8;
    }
  }
  void fs(unsigned zeros) {
    put(0, zeros);
    put(1, 1);
  }
};

cc::Parameters params(unsigned b, unsigned j, unsigned rsi, unsigned flags = 0) {
  return cc::Parameters{b, flags, j, rsi};
}

TEST(Ccsds, ZeroBlockCounts) {
  // Remainder of segment after 70 blocks of a 200-block interval runs to the
  // next multiple of 64 blocks: 58 more.
  {
    BitWriter w;
    for (int i = 0; i < 70; ++i) w.put(0, 3), w.put(0, 1), w.fs(0);
    w.put(0, 3), w.put(0, 1), w.fs(4);
    const auto v = cc::decode(params(8, 8, 200), w.out, 100000);
    ASSERT_TRUE(v) << v.error().message;
    EXPECT_EQ(v->size(), (70u + 58u) * 8u);
  }
  // After 10 blocks of a 32-block interval it fills the interval: 22 more.
  {
    BitWriter w;
    for (int i = 0; i < 10; ++i) w.put(0, 3), w.put(0, 1), w.fs(0);
    w.put(0, 3), w.put(0, 1), w.fs(4);
    const auto v = cc::decode(params(8, 8, 32), w.out, 100000);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->size(), 32u * 8u);
  }
  // Sequences above the remainder code count one block fewer.
  for (const auto& [fs, blocks] : {std::pair{0u, 1u}, {2u, 3u}, {3u, 4u}, {5u, 5u}, {9u, 9u}}) {
    BitWriter w;
    w.put(0, 3), w.put(0, 1), w.fs(fs);
    const auto v = cc::decode(params(8, 16, 64), w.out, 100000);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->size(), blocks * 16u) << "fs " << fs;
    for (auto x : *v) EXPECT_EQ(x, 0u);
  }
}

TEST(Ccsds, ZeroBlocksBeyondTheIntervalFail) {
  BitWriter w;
  w.put(0, 3), w.put(0, 1), w.fs(10);  // 10 blocks in an interval of 2
  const auto v = cc::decode(params(8, 8, 2), w.out, 100);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().kind, grib::GribError::Kind::MessageError);
  EXPECT_EQ(v.error().message,
            "CCSDS data damaged after 0 of 100 values: a run of 10 zero blocks (80 values) passes the end of "
            "its reference sample interval, which has 16 values left");
}

TEST(Ccsds, SecondExtensionPairs) {
  // m = 4 is (i, ms) = (2, 3), d1 = 1: the pair 1, 1 at even positions.
  for (bool fast : {false, true}) {
    BitWriter w;
    w.put(0, 3), w.put(1, 1);
    for (int i = 0; i < 4; ++i) w.fs(4);
    if (fast) w.out.resize(w.out.size() + 32, 0);
    const auto v = cc::decode(params(8, 8, 1), w.out, 8);
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, (std::vector<std::uint32_t>(8, 1))) << fast;
  }
  // Codes past the table fail on either path, after the values before them.
  for (bool fast : {false, true}) {
    BitWriter w;
    w.put(0, 3), w.put(0, 1), w.fs(0);  // a zero block
    w.put(0, 3), w.put(1, 1), w.fs(91);
    if (fast) w.out.resize(w.out.size() + 32, 0);
    const auto v = cc::decode(params(8, 8, 2), w.out, 16);
    ASSERT_FALSE(v);
    EXPECT_EQ(
        v.error().message,
        "CCSDS data damaged after 8 of 16 values: a second-extension code of 91 is beyond the largest, 90")
        << fast;
  }
}

TEST(Ccsds, SplitBlockOfOverlongSequencesReadsItsLowBitsAsFarAsTheyGo) {
  // k = 4 after a first sequence of 150 zeros (longer than any encoder
  // writes at 8 bits): what is left after the sequences is too little for
  // the whole-block reader, but holds the eight low parts, or six when cut.
  BitWriter w;
  w.put(5, 3);
  w.fs(150);
  for (int i = 0; i < 7; ++i) w.fs(0);
  for (std::uint32_t i = 1; i <= 8; ++i) w.put(i, 4);
  ASSERT_EQ(w.out.size(), 25u);
  const auto v = cc::decode(params(8, 8, 1), w.out, 8);
  ASSERT_TRUE(v) << v.error().message;
  EXPECT_EQ(*v, (std::vector<std::uint32_t>{(150u << 4 | 1u) & 0xff, 2, 3, 4, 5, 6, 7, 8}));
  const Bytes cut(w.out.begin(), w.out.end() - 2);
  const auto part = cc::decode(params(8, 8, 1), cut, 8);
  ASSERT_TRUE(part) << part.error().message;
  EXPECT_EQ(*part, (std::vector<std::uint32_t>{(150u << 4 | 1u) & 0xff, 2, 3, 4, 5}));
}

TEST(Ccsds, PredictorFoldsAtTheRangeEnd) {
  // Reference 250, residual 11: 250 XOR 255 = 5 < 6, so the sample is 11 XOR 255 = 244.
  BitWriter w;
  w.put(7, 3);
  w.put(250, 8), w.put(11, 8);
  for (int i = 0; i < 6; ++i) w.put(0, 8);
  const auto v = cc::decode(params(8, 8, 1, cc::kPreprocess), w.out, 8);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (std::vector<std::uint32_t>{250, 244, 244, 244, 244, 244, 244, 244}));
}

// Residuals the predictor undoes, as the rule defines it: a step of d/2 or
// -(d+1)/2 from the last sample while d is at most twice the distance to the
// nearer end of the range, else d from the lower end (last sample in the
// lower half) or from the upper end.
std::uint64_t undo_residual(std::uint64_t last, std::uint64_t d, std::uint64_t xmax) {
  const std::uint64_t theta = std::min(last, xmax - last);
  if (d <= 2 * theta) return d % 2 == 0 ? last + d / 2 : last - (d + 1) / 2;
  return last <= xmax / 2 ? d : xmax - d;
}

TEST(Ccsds, PredictorFollowsTheRuleInEveryKindOfRun) {
  // Blocks of small steps (which never reach the range's ends from mid-range),
  // steps of a few bits, and residuals over the whole range (which fold at the
  // ends often), as split and as uncompressed blocks, at widths from 2 to 32.
  std::uint64_t seed = 7;
  auto next = [&] { return (seed = seed * 6364136223846793005ull + 1442695040888963407ull) >> 17; };
  constexpr unsigned j = 16, rsi = 4, intervals = 40;
  for (unsigned b : {2u, 3u, 5u, 8u, 12u, 16u, 17u, 24u, 31u, 32u}) {
    SCOPED_TRACE(b);
    const std::uint64_t xmax = (std::uint64_t{1} << b) - 1;
    const unsigned id_len = b <= 8 ? 3 : b <= 16 ? 4 : 5;
    const unsigned k_max = (1u << id_len) - 3;
    BitWriter w;
    std::vector<std::uint32_t> expect;
    for (unsigned interval = 0; interval < intervals; ++interval) {
      std::uint64_t last = 0;
      for (unsigned block = 0; block < rsi; ++block) {
        std::vector<std::uint64_t> d;
        const bool first = block == 0;
        const unsigned kind = static_cast<unsigned>(next() % 3);
        const std::uint64_t span = kind == 0   ? 4
                                   : kind == 1 ? std::min<std::uint64_t>(xmax + 1, 64)
                                               : xmax + 1;
        for (unsigned i = first; i < j; ++i) d.push_back(next() % span);
        const std::uint64_t reference = next() % (xmax + 1);
        if (first) expect.push_back(static_cast<std::uint32_t>(last = reference));
        for (auto r : d) expect.push_back(static_cast<std::uint32_t>(last = undo_residual(last, r, xmax)));
        if (next() % 2) {
          w.put((1u << id_len) - 1, id_len);  // uncompressed
          if (first) w.put(reference, b);
          for (auto r : d) w.put(r, b);
        } else {
          const std::uint64_t top = *std::max_element(d.begin(), d.end());
          const unsigned k =
              std::min<unsigned>(k_max, std::max(0, static_cast<int>(std::bit_width(top)) - 2));
          w.put(k + 1, id_len);
          if (first) w.put(reference, b);
          for (auto r : d) w.fs(static_cast<unsigned>(r >> k));
          for (auto r : d) w.put(r & ((std::uint64_t{1} << k) - 1), k);
        }
      }
    }
    const auto v = cc::decode(params(b, j, rsi, cc::kPreprocess), w.out, expect.size());
    ASSERT_TRUE(v) << v.error().message;
    ASSERT_EQ(v->size(), expect.size());
    std::size_t bad = 0;
    for (std::size_t i = 0; i < expect.size(); ++i) {
      if ((*v)[i] != expect[i] && bad++ < 3)
        ADD_FAILURE() << "sample " << i << ": " << (*v)[i] << " vs " << expect[i];
    }
    EXPECT_EQ(bad, 0u);
  }
}

TEST(Ccsds, PaddedIntervalsStartOnAnOctet) {
  // A zero block of 5 bits, 3 bits of padding (ones), then an uncompressed block of sevens.
  BitWriter w;
  w.put(0, 3), w.put(0, 1), w.fs(0);
  w.put(0b111, 3);
  w.put(7, 3);
  for (int i = 0; i < 8; ++i) w.put(7, 8);
  std::vector<std::uint32_t> expect(8, 0);
  expect.resize(16, 7);
  const auto v = cc::decode(params(8, 8, 1, cc::kPadInterval), w.out, 16);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, expect);
  const auto unpadded = cc::decode(params(8, 8, 1), w.out, 16);
  ASSERT_TRUE(unpadded);
  EXPECT_NE(*unpadded, expect);
}

TEST(Ccsds, TruncatedSplitBlockKeepsTheSamplesWithLowBits) {
  // k = 2: eight fundamental sequences (all 0), then 2 low bits each.
  BitWriter w;
  w.put(3, 3);
  for (int i = 0; i < 8; ++i) w.fs(0);
  for (std::uint32_t i = 0; i < 8; ++i) w.put(i & 3, 2);
  ASSERT_EQ(w.out.size(), 4u);
  const Bytes cut(w.out.begin(), w.out.begin() + 3);  // 13 bits of low parts: six samples
  const auto v = cc::decode(params(8, 8, 1), cut, 8);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (std::vector<std::uint32_t>{0, 1, 2, 3, 0, 1}));
  const auto full = cc::decode(params(8, 8, 1), w.out, 8);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->size(), 8u);
}

TEST(Ccsds, RejectsParametersItCannotDecode) {
  const Bytes data(64, 0xff);
  const std::pair<cc::Parameters, const char*> cases[] = {
      {params(0, 8, 1), "CCSDS packing of 0 bits per value cannot be decoded (1 to 32)"},
      {params(33, 8, 1), "CCSDS packing of 33 bits per value cannot be decoded (1 to 32)"},
      {params(8, 0, 1), "CCSDS packing with a block size of 0 values cannot be decoded"},
      {params(8, 8, 0), "CCSDS packing with a reference sample interval of 0 blocks cannot be decoded"},
  };
  for (const auto& [p, text] : cases) {
    const auto v = cc::decode(p, data, 100);
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error().kind, grib::GribError::Kind::MessageError);
    EXPECT_EQ(v.error().message, text);
  }
  EXPECT_FALSE(cc::decode(params(8, 8, 1), data, grib::kMaxFieldValues + 1));
}

TEST(Ccsds, ArbitraryBytesNeverOverrunTheOutput) {
  // Random streams under every parameter form: each decode either fails with
  // a decoder error or gives at most the requested samples.
  std::uint64_t seed = 99;
  auto next = [&] { return (seed = seed * 6364136223846793005ull + 1442695040888963407ull) >> 33; };
  const cc::Parameters forms[] = {params(8, 8, 1),
                                  params(8, 16, 64, cc::kPreprocess),
                                  params(16, 32, 128, cc::kPreprocess | cc::kPadInterval),
                                  params(32, 64, 4096, cc::kSigned | cc::kPreprocess),
                                  params(3, 7, 3, cc::kRestricted),
                                  params(24, 255, 65535, cc::kPreprocess),
                                  params(2, 1, 1)};
  for (int round = 0; round < 400; ++round) {
    Bytes data(next() % 300);
    for (auto& b : data) b = static_cast<std::uint8_t>(next() & 0xff);
    const auto& p = forms[round % std::size(forms)];
    const std::uint64_t n = next() % 5000;
    const auto v = cc::decode(p, data, n);
    if (v) {
      EXPECT_LE(v->size(), n);
    } else {
      EXPECT_TRUE(v.error().message.starts_with("CCSDS data damaged after ")) << v.error().message;
    }
  }
}

// Section 5 of template 5.42: N values, R = 1.0, E = 1, D = 0.
Bytes ccsds_section5(std::uint32_t n, unsigned bits, unsigned flags, unsigned block, unsigned rsi) {
  Bytes s = {0, 0, 0, 25, 5, 0, 0, 0, 0, 0, 42, 0x3f, 0x80, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) s[5 + i] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
  s[19] = static_cast<std::uint8_t>(bits), s[21] = static_cast<std::uint8_t>(flags);
  s[22] = static_cast<std::uint8_t>(block), s[23] = static_cast<std::uint8_t>(rsi >> 8);
  s[24] = static_cast<std::uint8_t>(rsi);
  return s;
}

TEST(CcsdsTemplate, ValuesFromTheDecodedSamples) {
  BitWriter w;  // uncompressed block of 8-bit samples 0..7
  w.put(7, 3);
  for (int i = 0; i < 8; ++i) w.put(i, 8);
  auto t = grib::select_data_representation_template(ccsds_section5(8, 8, 0, 8, 1));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->template_name(), "CCSDS");
  auto v = t->unpack_values(grib::BitPayload{w.out});
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (std::vector<double>{1, 3, 5, 7, 9, 11, 13, 15}));  // X * 2 + 1
  // Truncated: the values decoded so far.
  v = t->unpack_values(grib::BitPayload{std::span(w.out).first(4)});
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (std::vector<double>{1, 3, 5}));

  t = grib::select_data_representation_template(ccsds_section5(5, 0, 0, 8, 1));
  v = t->unpack_values(grib::BitPayload{});
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, std::vector<double>(5, 1.0));  // constant field

  for (const auto& [s5, text] :
       {std::pair{ccsds_section5(8, 40, 0, 8, 1),
                  "CCSDS packing of 40 bits per value cannot be decoded (1 to 32)"},
        {ccsds_section5(8, 33, 0, 8, 1), "CCSDS packing of 33 bits per value cannot be decoded (1 to 32)"},
        {ccsds_section5(8, 8, 0, 0, 1), "CCSDS packing with a block size of 0 values cannot be decoded"},
        {ccsds_section5(8, 8, 0, 8, 0),
         "CCSDS packing with a reference sample interval of 0 blocks cannot be decoded"},
        {ccsds_section5(0xffffffffu, 8, 0, 8, 1),
         "CCSDS field of 4294967295 values exceeds the 67108864 values a field may hold"}}) {
    v = grib::select_data_representation_template(s5)->unpack_values(grib::BitPayload{w.out});
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error().kind, grib::GribError::Kind::MessageError);
    EXPECT_EQ(v.error().message, text);
  }
  Bytes short5 = ccsds_section5(8, 8, 0, 8, 1);
  short5.resize(24);
  EXPECT_FALSE(grib::select_data_representation_template(short5)->unpack_values(grib::BitPayload{w.out}));
}

// Streams the tools write but neither decoder reads (the radar echo of
// grib_echo_field repacked in one call): each says after how many values it
// stopped and what in the stream is wrong.
TEST(CcsdsTemplate, DamagedToolsStreamsSayWhatIsWrong) {
  const auto dir = test_support::grib_fixture_dir();
  if (!dir && test_support::in_ci()) FAIL() << "the GRIB reference tools are missing";
  if (!dir) GTEST_SKIP() << "grib_set not available";
  const std::pair<int, const char*> cases[] = {{4,
                                                "CCSDS data damaged after 8160 of 9600 values: a run of 2 "
                                                "zero blocks (64 values) passes the end of its "
                                                "reference sample interval, which has 32 values left"},
                                               {12,
                                                "CCSDS data damaged after 864 of 9600 values: a run of 177 "
                                                "zero blocks (5664 values) passes the end of "
                                                "its reference sample interval, which has 3232 values left"}};
  for (const auto& [bits, text] : cases) {
    SCOPED_TRACE(bits);
    const auto bytes =
        grib_test::read_file((*dir / fmt::format("echo.grid_ccsds_damaged_{}bit.grib2", bits)).string());
    ASSERT_EQ(grib_test::reference_key(bytes, "packingType"), "grid_ccsds");
    EXPECT_FALSE(grib_test::reference_decode(bytes, false));
    const auto msg = grib::read_grib_message(bytes);
    ASSERT_TRUE(msg);
    const auto values = grib::unpack_message_values(*msg);
    ASSERT_FALSE(values);
    EXPECT_EQ(values.error(), (grib::GribError{grib::GribError::Kind::MessageError, text}));
  }
}

// --- streams of the reference encoder ---

struct AecCase {
  unsigned bits, block, rsi, flags;
  std::size_t samples;
};

std::string name(const AecCase& c) {
  return "b" + std::to_string(c.bits) + "_j" + std::to_string(c.block) + "_r" + std::to_string(c.rsi) + "_f" +
         std::to_string(c.flags) + "_n" + std::to_string(c.samples);
}

// Samples with runs of constants, slow drifts and noise, so every block
// option appears; in the encoder's layout (least significant octet first).
Bytes samples_for(const AecCase& c) {
  const unsigned s = c.bits > 16 && c.bits <= 24 ? 3 : cc::sample_octets(c.bits);
  const std::int64_t span = std::int64_t{1} << c.bits;
  const std::int64_t lo = (c.flags & cc::kSigned) ? -span / 2 : 0, hi = lo + span - 1;
  Bytes out;
  std::uint64_t seed = c.bits * 7919 + c.block;
  std::int64_t x = lo + span / 3;
  for (std::size_t i = 0; i < c.samples; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    const unsigned phase = (i / 300) % 4;
    const std::uint64_t r = seed >> 20;
    if (phase == 0) {
      // constant run
    } else if (phase == 1) {
      x += static_cast<std::int64_t>(r % 5) - 2;
    } else if (phase == 2) {
      x = lo + static_cast<std::int64_t>(r % static_cast<std::uint64_t>(span));
    } else {
      x += static_cast<std::int64_t>(r % 65) - 32;
    }
    x = std::clamp(x, lo, hi);
    for (unsigned k = 0; k < s; ++k)
      out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(x) >> (8 * k)));
  }
  return out;
}

std::vector<std::uint32_t> as_samples(const Bytes& b, unsigned s, unsigned bits) {
  std::vector<std::uint32_t> v;
  for (std::size_t i = 0; i + s <= b.size(); i += s) {
    std::uint32_t x = 0;
    for (unsigned k = 0; k < s; ++k) x |= std::uint32_t{b[i + k]} << (8 * k);
    v.push_back(x);
  }
  (void)bits;
  return v;
}

// Encodes with `aec`; nothing when the tool is missing.
std::optional<Bytes> aec_encode(const AecCase& c, const Bytes& raw) {
  const auto dir = test_support::generated_dir("ccsds");
  const auto in = dir / (name(c) + ".raw"), out = dir / (name(c) + ".aec");
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(raw.data()), raw.size());
  std::vector<std::string> argv = {
      "aec", "-n", std::to_string(c.bits), "-j", std::to_string(c.block), "-r", std::to_string(c.rsi)};
  if (!(c.flags & cc::kPreprocess)) argv.push_back("-N");
  if (c.flags & cc::kSigned) argv.push_back("-s");
  if (c.flags & cc::kPadInterval) argv.push_back("-p");
  if (c.flags & cc::kRestricted) argv.push_back("-t");
  if (c.bits > 16 && c.bits <= 24) argv.push_back("-3");
  argv.push_back(in.string());
  argv.push_back(out.string());
  if (test_support::run_program(argv) != 0) return std::nullopt;
  return grib_test::read_file(out.string());
}

// The tool's own decoder rejects what its encoder writes with padded
// intervals (-p), so padding is shown on a hand-made stream instead.
constexpr unsigned P = cc::kPreprocess, S = cc::kSigned, R = cc::kRestricted;

const AecCase kCases[] = {
    {8, 16, 64, P, 5000},
    {8, 8, 1, 0, 3000},
    {8, 32, 128, P, 6000},
    {12, 16, 32, P, 4000},
    {16, 32, 64, P, 5000},
    {16, 64, 4096, 0, 5000},
    {16, 16, 8, P | S, 4000},
    {8, 8, 16, P | S, 3000},
    {4, 16, 32, P | R, 3000},
    {4, 16, 32, P, 3000},
    {3, 8, 16, P | R, 2000},
    {2, 8, 8, P | R, 2000},
    {20, 16, 32, P, 3000},
    {24, 32, 16, P, 3000},
    {24, 8, 4, S | P, 2000},
    {32, 16, 64, P, 3000},
    {32, 32, 8, 0, 2000},
    {32, 8, 2, P | S, 2000},
    {16, 16, 32, S, 2000},
    // One bit per sample, the narrowest width (the tool cannot read back its own
    // signed 1-bit streams with preprocessing, so that form is left out).
    {1, 16, 32, P, 3000},
    {1, 8, 16, 0, 2000},
    {1, 16, 8, P | R, 2000},
    {1, 64, 4096, 0, 5000},
};

class AecStreams : public ::testing::TestWithParam<AecCase> {};

TEST_P(AecStreams, DecodeToTheEncodedSamplesAndPrefixesToPrefixes) {
  const AecCase c = GetParam();
  const Bytes raw = samples_for(c);
  const auto stream = aec_encode(c, raw);
  if (!stream) {
    if (test_support::in_ci()) FAIL() << "aec is missing";
    GTEST_SKIP() << "aec not available";
  }
  const unsigned s = cc::sample_octets(c.bits);
  const auto expect = as_samples(raw, s, c.bits);
  const cc::Parameters p{c.bits, c.flags, c.block, c.rsi};
  const auto full = cc::decode(p, *stream, c.samples);
  ASSERT_TRUE(full) << full.error().message;
  ASSERT_EQ(full->size(), expect.size());
  std::size_t bad = 0;
  for (std::size_t i = 0; i < expect.size(); ++i) {
    if ((*full)[i] != expect[i] && bad++ < 3)
      ADD_FAILURE() << "sample " << i << ": " << (*full)[i] << " vs " << expect[i];
  }
  EXPECT_EQ(bad, 0u);

  // A short output room stops the decoder at that count.
  const auto few = cc::decode(p, *stream, 37);
  ASSERT_TRUE(few);
  EXPECT_EQ(*few, std::vector<std::uint32_t>(expect.begin(), expect.begin() + 37));

  // Every prefix of small streams, sampled prefixes of larger ones.
  const std::size_t step = stream->size() <= 4096 ? 1 : stream->size() / 509 + 1;
  for (std::size_t len = 0; len < stream->size(); len += step) {
    const auto part = cc::decode(p, std::span(stream->data(), len), c.samples);
    ASSERT_TRUE(part) << len << ": " << part.error().message;
    ASSERT_LE(part->size(), expect.size());
    ASSERT_TRUE(std::equal(part->begin(), part->end(), expect.begin())) << "prefix of " << len << " octets";
  }
}

INSTANTIATE_TEST_SUITE_P(Ccsds, AecStreams, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return name(info.param); });

}  // namespace

namespace {

// --- fields packed by the reference tools ---

// Section `number` of a GRIB2 message (its octets, header included), empty when absent.
std::span<const std::uint8_t> section_of(std::span<const std::uint8_t> m, unsigned number) {
  for (std::size_t at = 16; at + 5 <= m.size();) {
    const std::size_t len =
        std::size_t{m[at]} << 24 | std::size_t{m[at + 1]} << 16 | m[at + 2] << 8 | m[at + 3];
    if (len < 5 || len > m.size() - at) break;
    if (m[at + 4] == number) return m.subspan(at, len);
    at += len;
  }
  return {};
}

TEST(CcsdsTemplate, ToolsFieldsOfEveryWidthAndFormGiveTheReferenceValuesBitForBit) {
  const auto dir = test_support::grib_fixture_dir();
  if (!dir) {
    if (test_support::in_ci()) FAIL() << "the GRIB reference tools are missing";
    GTEST_SKIP() << "grib_set not available";
  }
  // The forms as the fixture script packs them; the widest width in bits_per_sample.
  const cc::Parameters forms[] = {{32, 14, 32, 128}, {32, 14, 8, 4},    {32, 14, 64, 4096},
                                  {32, 6, 16, 128},  {32, 15, 32, 128}, {4, 30, 16, 32}};
  for (const auto& form : forms) {
    for (unsigned bits = 1; bits <= form.bits_per_sample; ++bits) {
      const auto path = *dir / fmt::format("ccsds_forms_j{}_r{}_f{}_{}bit.grib2", form.block_size,
                                           form.reference_interval, form.flags, bits);
      SCOPED_TRACE(path.filename().string());
      ASSERT_TRUE(std::filesystem::exists(path)) << "fixture missing";
      const auto bytes = grib_test::read_file(path.string());
      ASSERT_EQ(grib_test::reference_key(bytes, "packingType"), "grid_ccsds");
      ASSERT_EQ(grib_test::reference_key(bytes, "bitsPerValue"), std::to_string(bits));
      ASSERT_EQ(grib_test::reference_key(bytes, "ccsdsBlockSize"), std::to_string(form.block_size));
      ASSERT_EQ(grib_test::reference_key(bytes, "ccsdsRsi"), std::to_string(form.reference_interval));
      ASSERT_EQ(grib_test::reference_key(bytes, "ccsdsFlags"), std::to_string(form.flags));

      const auto both = grib_test::decode_both(bytes);
      ASSERT_TRUE(both) << both.error();
      const auto& [ours, ref] = *both;
      ASSERT_EQ(ours.size(), std::size_t{test_support::kCcsdsFormsNi} * test_support::kCcsdsFormsNj);
      std::size_t bad = 0;
      for (std::size_t i = 0; i < ours.size(); ++i) {
        if (std::bit_cast<std::uint64_t>(ours[i]) != std::bit_cast<std::uint64_t>(ref[i]) && bad++ < 3) {
          ADD_FAILURE() << "point " << i << ": " << ours[i] << " vs " << ref[i];
        }
      }
      EXPECT_EQ(bad, 0u);

      // The stream itself, to see which block forms the width brought out.
      const auto s5 = section_of(bytes, 5), s7 = section_of(bytes, 7);
      ASSERT_GE(s5.size(), 25u);
      ASSERT_GE(s7.size(), 5u);
      const cc::Parameters p{bits, s5[21], s5[22], static_cast<unsigned>(s5[23] << 8 | s5[24])};
      cc::BlockForms seen;
      const auto samples = cc::decode(p, s7.subspan(5), ours.size(), &seen);
      ASSERT_TRUE(samples) << samples.error().message;
      EXPECT_EQ(samples->size(), ours.size());
      // What the field brings out at each width: uncompressed and split blocks, and where the
      // predictor runs, zero blocks, the second extension and split blocks of every low-bit
      // count up to three below the width (the identifier's range ends at 29).
      EXPECT_GT(seen.uncompressed, 0u);
      if (bits >= 3) EXPECT_GT(seen.split, 0u);
      if (form.flags & cc::kPreprocess) {
        EXPECT_GT(seen.zero, 0u);
        EXPECT_GT(seen.second_extension, 0u);
        if (bits >= 3) {
          const std::uint64_t every_k = (std::uint64_t{2} << std::min(bits - 3, 29u)) - 1;
          EXPECT_EQ(seen.split_k & every_k, every_k) << std::hex << seen.split_k;
        }
      }
    }
  }
}

}  // namespace
