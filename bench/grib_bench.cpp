// GRIB2 unpacking, ours beside the reference decoder's, on the largest
// messages of a real file and on a 1000 x 1000 field in every packing.
#include <benchmark/benchmark.h>
#include <eccodes.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "grib/message.hpp"
#include "test-support/data.hpp"
#include "test-support/grib_fixtures.hpp"
#include "test-support/grib_writer.hpp"

namespace {

using Octets = std::vector<std::uint8_t>;

Octets read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary | std::ios::ate);
  Octets out(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return out;
}

// The real file's messages, largest first.
const std::vector<Octets>& gfs_largest() {
  static const std::vector<Octets> messages = [] {
    std::vector<Octets> out;
    const auto path = test_support::shared_data("grib/gfs.t12z.pgrbf120.2p5deg.grib2");
    if (!path) return out;
    const Octets file = read_file(*path);
    std::size_t at = 0;
    while (at + 16 <= file.size()) {
      std::uint64_t total = 0;
      for (int i = 8; i < 16; ++i) total = total << 8 | file[at + i];
      if (total < 16 || total > file.size() - at) break;
      out.emplace_back(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + total));
      at += total;
    }
    std::sort(out.begin(), out.end(), [](const Octets& a, const Octets& b) { return a.size() > b.size(); });
    out.resize(std::min<std::size_t>(out.size(), 3));
    return out;
  }();
  return messages;
}

// The 1000 x 1000 field by packing name.
const std::map<std::string, Octets>& fields() {
  static const std::map<std::string, Octets> f = [] {
    std::map<std::string, Octets> out;
    namespace w = test_support::grib2;
    const w::LatLonGrid g{
        .ni = 1000, .nj = 1000, .la1 = 60.0, .lo1 = 230.0, .di = 0.05, .dj = 0.04, .scan = 0};
    out["spatial_order2"] = w::complex_spatial_field(g, test_support::grib_test_field(false), 2, 2, 40);
    if (auto dir = test_support::grib_fixture_dir()) {
      for (const char* p : {"grid_simple", "grid_complex", "grid_jpeg", "grid_png", "grid_ccsds"}) {
        out[p] = read_file(*dir / (std::string("field1000.") + p + ".grib2"));
      }
      out["grid_simple_bitmap"] = read_file(*dir / "field1000_bitmap.grid_simple.grib2");
    }
    return out;
  }();
  return f;
}

void decode_ours(benchmark::State& state, const Octets& bytes) {
  for (auto _ : state) {
    const auto msg = grib::read_grib_message(bytes);
    auto values = grib::unpack_message_values(*msg);
    if (!values) {
      state.SkipWithError(grib::describe(values.error()).c_str());
      return;
    }
    benchmark::DoNotOptimize(values->data());
  }
}

void decode_reference(benchmark::State& state, const Octets& bytes) {
  std::vector<double> values;
  for (auto _ : state) {
    codes_handle* h = codes_handle_new_from_message(nullptr, bytes.data(), bytes.size());
    std::size_t n = 0;
    codes_get_size(h, "values", &n);
    values.resize(n);
    codes_get_double_array(h, "values", values.data(), &n);
    codes_handle_delete(h);
    benchmark::DoNotOptimize(values.data());
  }
}

void BM_GfsLargest(benchmark::State& state, bool ours) {
  const auto& m = gfs_largest();
  const auto k = static_cast<std::size_t>(state.range(0));
  if (k >= m.size()) {
    state.SkipWithError("gfs sample not found");
    return;
  }
  state.SetLabel(std::to_string(m[k].size()) + " octets");
  ours ? decode_ours(state, m[k]) : decode_reference(state, m[k]);
}
BENCHMARK_CAPTURE(BM_GfsLargest, ours, true)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GfsLargest, reference, false)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_Field1000(benchmark::State& state, const char* packing, bool ours) {
  const auto& f = fields();
  const auto it = f.find(packing);
  if (it == f.end()) {
    state.SkipWithError("fixture not generated (grib_set missing)");
    return;
  }
  ours ? decode_ours(state, it->second) : decode_reference(state, it->second);
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}

#define FIELD_BENCH(name)                                                                                  \
  BENCHMARK_CAPTURE(BM_Field1000, name##_ours, #name, true)->Unit(benchmark::kMillisecond)->UseRealTime(); \
  BENCHMARK_CAPTURE(BM_Field1000, name##_reference, #name, false)                                          \
      ->Unit(benchmark::kMillisecond)                                                                      \
      ->UseRealTime()

FIELD_BENCH(grid_simple);
FIELD_BENCH(grid_simple_bitmap);
FIELD_BENCH(grid_complex);
FIELD_BENCH(spatial_order2);
FIELD_BENCH(grid_jpeg);
FIELD_BENCH(grid_png);
FIELD_BENCH(grid_ccsds);

}  // namespace

namespace {

// The CCSDS field re-packed by the reference library at `bits` per value
// (its own encoder, so both decoders read the same stream); empty when it
// cannot.
const Octets& ccsds_at_width(long bits) {
  static std::map<long, Octets> by_width;
  if (auto it = by_width.find(bits); it != by_width.end()) return it->second;
  Octets out;
  const auto& f = fields();
  if (const auto it = f.find("grid_ccsds"); it != f.end()) {
    codes_handle* h = codes_handle_new_from_message_copy(nullptr, it->second.data(), it->second.size());
    // The width alone changes a key; setting the values again packs them at it.
    std::vector<double> values;
    std::size_t n = 0;
    if (h && codes_get_size(h, "values", &n) == 0) values.resize(n);
    if (h && codes_get_double_array(h, "values", values.data(), &n) == 0 &&
        codes_set_long(h, "bitsPerValue", bits) == 0 && codes_set_double_array(h, "values", values.data(), n) == 0) {
      const void* message = nullptr;
      std::size_t size = 0;
      if (codes_get_message(h, &message, &size) == 0) {
        const auto* p = static_cast<const std::uint8_t*>(message);
        out.assign(p, p + size);
      }
    }
    if (h) codes_handle_delete(h);
  }
  return by_width.emplace(bits, std::move(out)).first->second;
}

// CCSDS by bits per value: ours (range(1) = 1) against the reference.
void BM_CcsdsByBitWidth(benchmark::State& state) {
  const Octets& bytes = ccsds_at_width(state.range(0));
  if (bytes.empty()) {
    state.SkipWithError("fixture not generated, or not re-packed at this width");
    return;
  }
  state.range(1) ? decode_ours(state, bytes) : decode_reference(state, bytes);
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_CcsdsByBitWidth)
    ->ArgNames({"bits", "ours"})
    ->ArgsProduct({{8, 12, 16, 20, 24}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
