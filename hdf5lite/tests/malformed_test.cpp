// Cut and corrupted files fail cleanly: no crash under the sanitizers, no
// value the intact file does not hold, and every failure an hdf5lite error.

#include <gtest/gtest.h>

#include <random>

#include "hdf5lite/read.hpp"
#include "hdf5lite/tests/fixtures.hpp"
#include "test-support/data.hpp"

namespace {

using namespace hdf5lite;

struct Outcome {
  bool opened = false;
  std::vector<std::optional<std::vector<double>>> datasets;
  std::size_t errors = 0;
};

// Reads every listed group, attribute set and dataset; each failure must be
// one of the reader's own errors.
Outcome read_everything(std::vector<std::uint8_t> bytes, const test_support::JsonLook& entry) {
  Outcome out;
  auto f = open_hdf5_file(std::move(bytes));
  const auto check = [&](const auto& r) {
    if (r) return true;
    EXPECT_EQ(fmt_hdf5lite_error(r.error()).rfind("hdf5lite: ", 0), 0u);
    ++out.errors;
    return false;
  };
  if (!check(f)) return out;
  out.opened = true;
  for (const auto& [path, names] : entry["groups"].members()) check(list_group_members(*f, path));
  for (const auto& [path, attrs] : entry["attrs"].members()) check(read_hdf5_attributes(*f, path));
  for (const auto& [path, ds] : entry["datasets"].members()) {
    auto v = read_hdf5_dataset_data(*f, path);
    if (check(v)) {
      std::uint64_t extent = 1;
      for (const std::uint64_t d : ds["dims"].u64s()) extent *= d;
      EXPECT_LE(v->size(), extent) << path;
      out.datasets.emplace_back(std::move(*v));
    } else {
      out.datasets.emplace_back();
    }
  }
  return out;
}

bool same(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
  return true;
}

// A cut file reads each dataset either exactly as the whole file does, or not at all.
void check_prefixes(const std::vector<std::uint8_t>& whole, const test_support::JsonLook& entry, std::size_t step) {
  const Outcome full = read_everything(whole, entry);
  ASSERT_TRUE(full.opened);
  ASSERT_EQ(full.errors, 0u);
  std::size_t failed_opens = 0;
  for (std::size_t n = 0; n < whole.size(); n += step) {
    const Outcome cut = read_everything({whole.begin(), whole.begin() + n}, entry);
    failed_opens += !cut.opened;
    for (std::size_t i = 0; i < cut.datasets.size(); ++i) {
      if (cut.datasets[i]) {
        EXPECT_TRUE(same(*cut.datasets[i], *full.datasets[i])) << "cut at " << n;
      }
    }
  }
  EXPECT_GT(failed_opens, 0u);
}

TEST(Malformed, CutGeneratedFiles) {
  for (const char* name : {"earliest.h5", "fill.h5"}) {
    SCOPED_TRACE(name);
    check_prefixes(hdf5lite_test::read_bytes(hdf5lite_test::fixture_path(name)),
                   hdf5lite_test::expected()[name], 61);
  }
}

TEST(Malformed, CutRealOdimFile) {
  GUSTLINE_REQUIRE_DATA(path, "odim/T_PAZA63_C_LFPW_20230420065041.h5");
  check_prefixes(hdf5lite_test::read_bytes(path), hdf5lite_test::expected()[path.filename().string()], 499);
}

TEST(Malformed, CorruptedBytes) {
  std::mt19937 rng(12);
  for (const char* name : {"earliest.h5", "v108.h5", "small_k.h5"}) {
    SCOPED_TRACE(name);
    const auto whole = hdf5lite_test::read_bytes(hdf5lite_test::fixture_path(name));
    const auto entry = hdf5lite_test::expected()[name];
    std::size_t failures = 0;
    for (int round = 0; round < 120; ++round) {
      auto bytes = whole;
      // A few bytes anywhere, or a run of 0xFF that turns sizes and addresses huge.
      if (round % 3 == 0) {
        const std::size_t at = rng() % (bytes.size() - 8);
        std::fill_n(bytes.begin() + at, 8, 0xFF);
      } else {
        for (int k = 0; k < 4; ++k) bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
      }
      failures += read_everything(std::move(bytes), entry).errors > 0;
    }
    EXPECT_GT(failures, 0u) << "no corruption was noticed at all";
  }
}

}  // namespace
