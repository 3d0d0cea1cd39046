// GRIB2 unpacking, ours beside the reference decoder's, on the largest
// messages of a real file, on a 1000 x 1000 field in every packing, and on
// two real large fields (a radar mosaic and a RAP field) repacked by the
// reference tools in CCSDS at every width from 1 to 16 bits and in JPEG 2000.
#include <benchmark/benchmark.h>
#include <eccodes.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "grib/message.hpp"
#include "nexrad-level3/product.hpp"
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
        codes_set_long(h, "bitsPerValue", bits) == 0 &&
        codes_set_double_array(h, "values", values.data(), n) == 0) {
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

namespace {

// A radar mosaic as the national mosaics send it: the real digital
// reflectivity of KLOT resampled to their 0.01 degree latitude/longitude
// grid, dBZ where there is an echo, -99 where the radar sees none and -999
// beyond its range. Empty without the shared product.
Octets radar_mosaic_field() {
  const auto path = test_support::shared_data("level3/SDUS53_KLOT_150709");
  if (!path) return {};
  const auto product = nexrad_level3::parse_level3_product(read_file(*path));
  if (!product || !product->radials || product->radials->radials.empty()) return {};
  const auto& image = *product->radials;
  constexpr double kKmPerDeg = 111.32, kCell = 0.01, kBinKm = 1.0;
  const double range_km = (image.first_bin + image.nbins) * kBinKm;
  const double c = std::cos(product->lat * std::numbers::pi / 180.0);
  const double dlat = range_km / kKmPerDeg, dlon = range_km / (kKmPerDeg * c);
  const auto nj = static_cast<std::uint32_t>(2 * dlat / kCell),
             ni = static_cast<std::uint32_t>(2 * dlon / kCell);
  const double north = product->lat + dlat, west = product->lon - dlon;
  const double minimum = static_cast<std::int16_t>(product->thresholds[0]) / 10.0;
  const double increment = static_cast<std::int16_t>(product->thresholds[1]) / 10.0;
  // The radial covering each azimuth, by tenths of a degree.
  std::vector<int> by_azimuth(3600, -1);
  for (std::size_t r = 0; r < image.radials.size(); ++r) {
    const auto& radial = image.radials[r];
    const int a0 = static_cast<int>(std::lround(radial.start_angle * 10.0));
    const int w = std::max(1, static_cast<int>(std::lround(radial.angle_delta * 10.0)));
    for (int k = 0; k < w; ++k)
      by_azimuth[static_cast<std::size_t>(((a0 + k) % 3600 + 3600) % 3600)] = static_cast<int>(r);
  }
  std::vector<double> values(std::size_t{ni} * nj);
  for (std::uint32_t j = 0; j < nj; ++j) {
    const double y = (north - (j + 0.5) * kCell - product->lat) * kKmPerDeg;
    for (std::uint32_t i = 0; i < ni; ++i) {
      const double x = (west + (i + 0.5) * kCell - product->lon) * kKmPerDeg * c;
      const double km = std::hypot(x, y);
      double v = -999.0;
      if (km < range_km) {
        v = -99.0;
        const auto bin = static_cast<std::int64_t>(km / kBinKm) - image.first_bin;
        double az = std::atan2(x, y) * 1800.0 / std::numbers::pi;
        if (az < 0) az += 3600.0;
        const int r = by_azimuth[static_cast<std::size_t>(az) % 3600];
        if (r >= 0 && bin >= 0 &&
            static_cast<std::size_t>(bin) < image.radials[static_cast<std::size_t>(r)].data.size()) {
          const std::uint8_t code =
              image.radials[static_cast<std::size_t>(r)].data[static_cast<std::size_t>(bin)];
          if (code >= 2) v = minimum + (code - 2) * increment;
        }
      }
      values[std::size_t{j} * ni + i] = v;
    }
  }
  namespace w = test_support::grib2;
  const w::LatLonGrid g{.ni = ni,
                        .nj = nj,
                        .la1 = north - kCell / 2,
                        .lo1 = west + kCell / 2 + 360.0,
                        .di = kCell,
                        .dj = kCell,
                        .scan = 0};
  // No decimal scaling: the tools' CCSDS packing of 2.28 packs as if there were none.
  return w::simple_field(g, values, 16, 0);
}

// The real fields repacked by the reference tools (grib-bench-fixtures.sh),
// by file name: "<field>.ccsds_<N>bit" and "<field>.grid_jpeg".
const std::map<std::string, Octets>& real_fields() {
  static const std::map<std::string, Octets> f = [] {
    std::map<std::string, Octets> out;
    std::vector<std::string> bases;
    if (const Octets mosaic = radar_mosaic_field(); !mosaic.empty()) {
      const auto path = test_support::generated_dir("grib-bench-base") / "mosaic.grib2";
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(mosaic.data()), static_cast<std::streamsize>(mosaic.size()));
      bases.push_back(path.string());
    }
    if (const auto rap = test_support::shared_data("grib/rap.wrfnat.grib2")) bases.push_back(rap->string());
    const auto dir = test_support::script_fixture_dir("grib-bench", "grib-bench-fixtures.sh", bases);
    if (!dir) return out;
    for (const auto& entry : std::filesystem::directory_iterator(*dir)) {
      if (entry.path().extension() == ".grib2") out[entry.path().stem().string()] = read_file(entry.path());
    }
    return out;
  }();
  return f;
}

const Octets* real_field(const std::string& name) {
  const auto& f = real_fields();
  const auto it = f.find(name);
  return it == f.end() ? nullptr : &it->second;
}

std::string fmt_name(const char* field, const char* form, std::int64_t bits, const char* unit) {
  return std::string(field) + form + std::to_string(bits) + unit;
}

// Ours and the reference's values of a message alike, bit for bit: a figure
// of a decoder that reads the stream otherwise would say nothing.
bool same_values(const Octets& bytes) {
  const auto msg = grib::read_grib_message(bytes);
  if (!msg) return false;
  const auto ours = grib::unpack_message_values(*msg);
  codes_handle* h = codes_handle_new_from_message(nullptr, bytes.data(), bytes.size());
  std::size_t n = 0;
  std::vector<double> ref;
  if (h && codes_get_size(h, "values", &n) == 0) ref.resize(n);
  const bool read = h && codes_get_double_array(h, "values", ref.data(), &n) == 0;
  if (h) codes_handle_delete(h);
  return read && ours && *ours == ref;
}

// CCSDS of the real fields by bits per value, without a bit map: ours
// (range(1) = 1) against the reference, CPU time on one thread each.
void BM_CcsdsRealField(benchmark::State& state, const char* field) {
  const Octets* bytes = real_field(fmt_name(field, ".ccsds_", state.range(0), "bit"));
  if (bytes == nullptr) {
    state.SkipWithError("fixture not generated (shared data or grib_set missing)");
    return;
  }
  if (state.range(1) && !same_values(*bytes)) {
    state.SkipWithError("our values differ from the reference's");
    return;
  }
  state.range(1) ? decode_ours(state, *bytes) : decode_reference(state, *bytes);
}
BENCHMARK_CAPTURE(BM_CcsdsRealField, mosaic, "mosaic")
    ->ArgNames({"bits", "ours"})
    ->ArgsProduct({benchmark::CreateDenseRange(1, 16, 1), {1, 0}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CcsdsRealField, rap, "rap")
    ->ArgNames({"bits", "ours"})
    ->ArgsProduct({benchmark::CreateDenseRange(1, 16, 1), {1, 0}})
    ->Unit(benchmark::kMicrosecond);

// JPEG 2000 of the real fields and of the 1000 x 1000 one: the decoder's
// threads count in the CPU time, the wall time beside it.
void BM_JpegField(benchmark::State& state, const char* field, bool ours) {
  const std::string name = field;
  const Octets* bytes = nullptr;
  if (name == "field1000") {
    const auto& f = fields();
    if (const auto it = f.find("grid_jpeg"); it != f.end()) bytes = &it->second;
  } else {
    bytes = real_field(name + ".grid_jpeg");
  }
  if (bytes == nullptr) {
    state.SkipWithError("fixture not generated (shared data or grib_set missing)");
    return;
  }
  ours ? decode_ours(state, *bytes) : decode_reference(state, *bytes);
}
#define JPEG_BENCH(name)                                          \
  BENCHMARK_CAPTURE(BM_JpegField, name##_ours, #name, true)       \
      ->Unit(benchmark::kMillisecond)                             \
      ->MeasureProcessCPUTime();                                  \
  BENCHMARK_CAPTURE(BM_JpegField, name##_reference, #name, false) \
      ->Unit(benchmark::kMillisecond)                             \
      ->MeasureProcessCPUTime()
JPEG_BENCH(mosaic);
JPEG_BENCH(rap);
JPEG_BENCH(field1000);

}  // namespace
