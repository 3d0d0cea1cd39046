// Every kept input of every fuzz target through the target's own entry, in
// the ordinary sanitizer build: seeds of fuzz/corpus, inputs the fuzzer found
// (fuzz/regressions) and the shared regressions of ../shared/data.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/entries.hpp"
#include "fuzz/tests/allocation_watch.hpp"
#include "test-support/data.hpp"

namespace {

namespace fs = std::filesystem;
using gustline::fuzz::Target;

// What one kept input may cost: inputs are at most a few hundred kilobytes,
// and a decoder must not allocate for what their bytes cannot hold.
constexpr std::uint64_t kMaxInputAllocation = 64u << 20;

std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> out;
  if (!fs::is_directory(folder)) return out;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.is_regular_file() && e.path().filename() != "README") out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::uint8_t> read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
  int result;
  std::uint64_t peak;
};

Outcome run(const Target& t, const fs::path& file) {
  const auto bytes = read_bytes(file);
  const fuzz_tests::AllocationWatch watch;
  const int result = t.entry(bytes.data(), bytes.size());
  return {result, watch.peak_bytes()};
}

fs::path fuzz_dir() {
  return test_support::source_dir() / "fuzz";
}

class Replay : public testing::TestWithParam<Target> {};

}  // namespace

namespace gustline::fuzz {
void PrintTo(const Target& t, std::ostream* os) {
  *os << t.name;
}
}  // namespace gustline::fuzz

namespace {

TEST_P(Replay, SeedsDecodeWithinTheBudget) {
  const Target& t = GetParam();
  const auto seeds = files_in(fuzz_dir() / "corpus" / std::string(t.name));
  ASSERT_FALSE(seeds.empty()) << "no seeds in fuzz/corpus/" << t.name;
  int real = 0;
  for (const auto& f : seeds) {
    SCOPED_TRACE(f.string());
    const auto o = run(t, f);
    EXPECT_LE(o.peak, kMaxInputAllocation);
    // Seeds cut from real data (real-) and hand-made valid ones (valid-) must
    // still decode, or the entry has stopped reaching the decoder at all.
    const auto name = f.filename().string();
    if (name.starts_with("real-") || name.starts_with("valid-")) {
      ++real;
      EXPECT_EQ(o.result, gustline::fuzz::kDecoded);
    }
  }
  EXPECT_GT(real, 0) << "fuzz/corpus/" << t.name << " holds no seed that decodes";
}

TEST_P(Replay, RegressionsFailCleanlyWithinTheBudget) {
  const Target& t = GetParam();
  auto inputs = files_in(fuzz_dir() / "regressions" / std::string(t.name));
  if (const auto shared = test_support::shared_data(fs::path("fuzz-regressions") / std::string(t.name))) {
    const auto more = files_in(*shared);
    inputs.insert(inputs.end(), more.begin(), more.end());
  }
  if (inputs.empty()) GTEST_SKIP() << "no regression inputs for " << t.name;
  for (const auto& f : inputs) {
    SCOPED_TRACE(f.string());
    const auto o = run(t, f);
    // Inputs a parser must take as they stand (a parser that never fails, a
    // valid document that once crashed one) are kept as decodes-*.
    const bool decodes = f.filename().string().starts_with("decodes-");
    EXPECT_EQ(o.result, decodes ? gustline::fuzz::kDecoded : gustline::fuzz::kRejected);
    EXPECT_LE(o.peak, kMaxInputAllocation);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay,
                         testing::ValuesIn(gustline::fuzz::targets().begin(),
                                           gustline::fuzz::targets().end()),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder of shared regressions that names no target would never be replayed.
TEST(SharedRegressions, EachFolderNamesATarget) {
  GUSTLINE_REQUIRE_DATA(root, "fuzz-regressions");
  int folders = 0;
  for (const auto& e : fs::directory_iterator(root)) {
    if (!e.is_directory()) continue;
    ++folders;
    const auto name = e.path().filename().string();
    const auto ts = gustline::fuzz::targets();
    EXPECT_TRUE(std::any_of(ts.begin(), ts.end(), [&](const Target& t) { return t.name == name; }))
        << "fuzz-regressions/" << name << " names no fuzz target";
    EXPECT_FALSE(files_in(e.path()).empty()) << name;
  }
  EXPECT_GT(folders, 0);
}

TEST(AllocationWatch, SeesThePeakNotTheEnd) {
  const fuzz_tests::AllocationWatch watch;
  {
    std::vector<std::uint8_t> big(8u << 20, 1);
    ASSERT_EQ(big[12345], 1);
  }
  std::vector<std::uint8_t> small(1000);
  EXPECT_GE(watch.peak_bytes(), 8u << 20);
  EXPECT_LT(watch.peak_bytes(), 9u << 20);
}

TEST(NextPart, SplitsLengthPrefixedParts) {
  struct Case {
    std::vector<std::uint8_t> input;
    std::vector<std::vector<std::uint8_t>> parts;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{0, 0, 0}, {}},                                                 // too short for a length: nothing
      {{0, 0, 0, 2, 'a', 'b', 0, 0, 0, 0}, {{'a', 'b'}, {}}},          // an empty part is a part
      {{0, 0, 0, 1, 'a', 0, 0, 0, 9, 'b', 'c'}, {{'a'}, {'b', 'c'}}},  // a length past the end takes the rest
      {{0xff, 0xff, 0xff, 0xff, 'x'}, {{'x'}}},
      {{0, 0, 0, 1, 'a', 0, 0}, {{'a'}}},  // a cut length ends the parts
      {{0, 0, 0, 0}, {{}}},
  };
  for (const auto& c : cases) {
    std::span<const std::uint8_t> rest(c.input);
    std::vector<std::vector<std::uint8_t>> got;
    while (const auto part = gustline::fuzz::next_part(rest)) got.emplace_back(part->begin(), part->end());
    EXPECT_EQ(got, c.parts) << testing::PrintToString(c.input);
  }
}

}  // namespace
