// The gridded feeds' decode paths beside the reference decoder on the same
// message: a national MRMS mosaic (gunzip, decode, fit to the texture limit)
// and one HRRR-style record fetched by its byte range from a loopback store,
// decoded and regridded.
#include <benchmark/benchmark.h>
#include <eccodes.h>

#include <string>
#include <vector>

#include "base/decompress.hpp"
#include "dezova/feeds/models/hrrr.hpp"
#include "dezova/feeds/models/mrms.hpp"
#include "test-support/compress.hpp"
#include "test-support/data.hpp"
#include "test-support/model_fixtures.hpp"
#include "test-support/object_store_server.hpp"

namespace {

// 7000 x 3500 points of 0.01 degree, as the national mosaics are.
const std::vector<std::uint8_t>& mosaic_gz() {
  // The mosaic is built and packed once, on the first call, and both MRMS benchmarks decode these
  // same bytes. Each fetches them before its loop, so generating and compressing the grid is not
  // timed.
  static const std::vector<std::uint8_t> gz = [] {
    test_support::MosaicSpec s;
    // 7000 steps of 0.01 degree cover about 70 degrees and 3500 about 35, which makes 24.5 million
    // points to decode per iteration.
    s.ni = 7000, s.nj = 3500, s.step = 0.01;
    return test_support::pack(test_support::Packing::gzip,
                              test_support::mrms_mosaic(s, test_support::mosaic_test_values(s)));
  }();
  return gz;
}

// ecCodes does not copy the message here, so `data` has to stay valid until the handle is deleted.
// The caller owns `values` and passes the same vector again, so its memory is allocated on the
// first pass and reused afterwards.
void reference_decode(const std::uint8_t* data, std::size_t size, std::vector<double>& values) {
  codes_handle* h = codes_handle_new_from_message(nullptr, data, size);
  std::size_t n = 0;
  // The count is needed first: the array call takes `n` as the room available and writes back the
  // number of values stored.
  codes_get_size(h, "values", &n);
  values.resize(n);
  codes_get_double_array(h, "values", values.data(), &n);
  codes_handle_delete(h);
}

void BM_MrmsMosaic_ours(benchmark::State& state) {
  const auto& gz = mosaic_gz();
  const std::string_view body(reinterpret_cast<const char*>(gz.data()), gz.size());
  for (auto _ : state) {
    auto g = dezova::decode_mrms_gzip(body);
    if (!g) {
      state.SkipWithError(g.error().c_str());
      return;
    }
    // The 7000 columns exceed the limit of 4096 passed here, so the fit is real work inside the
    // timed loop. The grid is moved in because `g` is not used again.
    auto fitted = dezova::resample_mrms_grid_parallel(std::move(*g), 4096);
    benchmark::DoNotOptimize(fitted.values.data());
  }
}
// Wall time is reported because CPU time covers only the benchmark's own thread by default and
// would leave out work done on others.
BENCHMARK(BM_MrmsMosaic_ours)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same gunzip, then the reference decoder.
void BM_MrmsMosaic_reference(benchmark::State& state) {
  const auto& gz = mosaic_gz();
  std::vector<std::uint8_t> plain;
  std::vector<double> values;
  for (auto _ : state) {
    plain.clear();
    base::decompress(base::Compression::gzip, gz, plain, dezova::kMaxMrmsInflatedBytes);
    // Timing ends at the decoded doubles, with no fit to 4096, so this figure covers fewer steps
    // than the one for our path.
    reference_decode(plain.data(), plain.size(), values);
    benchmark::DoNotOptimize(values.data());
  }
}
BENCHMARK(BM_MrmsMosaic_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both HRRR benchmarks share this one store. `ready` turns true only at the end of the
// constructor, so without the fixture directory the run and record stay empty and the benchmarks
// skip.
struct HrrrStore {
  test_support::ObjectStoreServer store{{"noaa-hrrr-bdp-pds"}};
  base::SysTime run{};
  std::string record;  // the REFC message's bytes
  bool ready = false;
  HrrrStore() {
    const auto dir = test_support::model_fixture_dir();
    if (!dir) return;
    // This hour, 13:00 on 20 May 2024, is spelled again in the two object keys below as `20240520`
    // and `t13z`, and forecast hour 0 as `f00`. Change them together, or the fetch will ask for a
    // key the store does not hold.
    const auto t = std::chrono::sys_days{std::chrono::year{2024} / 5 / 20} + std::chrono::hours{13};
    run = std::chrono::time_point_cast<std::chrono::milliseconds>(t);
    const auto f = test_support::stamped_model_file(*dir / "hrrr.grib2", t, 0);
    store.put("noaa-hrrr-bdp-pds", "hrrr.20240520/conus/hrrr.t13z.wrfsfcf00.grib2", f.grib, {});
    store.put("noaa-hrrr-bdp-pds", "hrrr.20240520/conus/hrrr.t13z.wrfsfcf00.grib2.idx", f.idx, {});
    const auto r = dezova::find_idx_byte_range(f.idx, "REFC", "entire atmosphere");
    // The range is half open: start 1000 and end 1500 would give 500 bytes. The slice relies on
    // the index listing this record and giving it an end.
    record = f.grib.substr(r->start, *r->end - r->start);
    ready = true;
  }
};
HrrrStore& hrrr_store() {
  static HrrrStore s;
  return s;
}

void BM_HrrrRecord_ours(benchmark::State& state) {
  auto& s = hrrr_store();
  if (!s.ready) {
    state.SkipWithError("model fixtures not generated");
    return;
  }
  // The client is made once outside the loop, so its construction is not timed while the fetch,
  // decode and regrid are.
  base::HttpClient client;
  for (auto _ : state) {
    auto g = dezova::fetch_hrrr_run_field(client, {"REFC", "entire atmosphere", -30.0}, s.run, 0,
                                          dezova::RegionalModel::Hrrr);
    if (!g) {
      state.SkipWithError(g.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(g->values.data());
  }
}
BENCHMARK(BM_HrrrRecord_ours)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The reference decoder on the record's bytes, already in memory.
void BM_HrrrRecord_reference(benchmark::State& state) {
  auto& s = hrrr_store();
  if (!s.ready) {
    state.SkipWithError("model fixtures not generated");
    return;
  }
  std::vector<double> values;
  for (auto _ : state) {
    reference_decode(reinterpret_cast<const std::uint8_t*>(s.record.data()), s.record.size(), values);
    benchmark::DoNotOptimize(values.data());
  }
}
BENCHMARK(BM_HrrrRecord_reference)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
