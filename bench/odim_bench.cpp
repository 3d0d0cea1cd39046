// An ODIM_H5 volume of 10 sweeps of 360 x 1000 gates (reflectivity in 8 bits,
// velocity in 16 bits, each sweep one deflated chunk), written with libhdf5
// and read three ways: our whole ODIM read into a RadarScan, our HDF5 reader
// turning the 20 datasets into doubles, and libhdf5 doing the same.

#include <benchmark/benchmark.h>
#include <hdf5.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "dezova/products/odim.hpp"
#include "hdf5lite/read.hpp"
#include "test-support/data.hpp"

namespace {

constexpr int kSweeps = 10;
constexpr hsize_t kRays = 360, kBins = 1000;
// The position selects the layout in `write_volume`: index 0 is the 8-bit DBZH dataset and index 1
// the 16-bit VRADH one. `dataset_paths` walks the same array, so the paths read are the ones
// written.
const char* const kMoments[] = {"data1", "data2"};

// HDF5 reports failure with a negative status. Throwing stops the fixture from being measured when
// one of the checked calls failed.
void check(herr_t rc, const char* what) {
  if (rc < 0) throw std::runtime_error(std::string("libhdf5: ") + what);
}

void text_attr(hid_t obj, const char* name, const std::string& value) {
  const hid_t type = H5Tcopy(H5T_C_S1);
  // A copy of H5T_C_S1 holds a single character until it is resized. The extra byte is for the
  // terminating NUL, so "PVOL" takes 5 bytes.
  H5Tset_size(type, value.size() + 1);
  const hid_t space = H5Screate(H5S_SCALAR);
  const hid_t a = H5Acreate2(obj, name, type, space, H5P_DEFAULT, H5P_DEFAULT);
  check(H5Awrite(a, type, value.c_str()), "attribute");
  H5Aclose(a);
  H5Sclose(space);
  H5Tclose(type);
}

// Each number is stored as a little-endian 64-bit double whatever the host's byte order, and that
// includes whole counts such as `nrays`.
void number_attr(hid_t obj, const char* name, double value) {
  const hid_t space = H5Screate(H5S_SCALAR);
  const hid_t a = H5Acreate2(obj, name, H5T_IEEE_F64LE, space, H5P_DEFAULT, H5P_DEFAULT);
  check(H5Awrite(a, H5T_NATIVE_DOUBLE, &value), "attribute");
  H5Aclose(a);
  H5Sclose(space);
}

// Smooth echoes with noise, so the deflate ratio is like a real sweep's.
template <class T>
std::vector<T> field(std::mt19937& rng, double amplitude) {
  // One ray after another, with gate `b` of ray `r` at `r * 1000 + b`, matching the 360 x 1000
  // dataspace the data is written with. The generator is passed by reference, so each field gets
  // fresh noise.
  std::vector<T> v(kRays * kBins);
  std::uniform_int_distribution<int> noise(0, 3);
  for (hsize_t r = 0; r < kRays; ++r)
    for (hsize_t b = 0; b < kBins; ++b) {
      const double s = std::sin(r * 0.05) * std::cos(b * 0.01);
      // Gates at or below 0.3 become 0, the `undetect` value. An echo in the 8-bit field lies
      // between 60 (200 * 0.3) and 203 (200 + 3), and in the 16-bit field it reaches at most
      // 60003. Echoes therefore stay clear of 0 and of the `nodata` codes 255 and 65535; a larger
      // amplitude has to keep that and fit the type.
      v[r * kBins + b] = s > 0.3 ? static_cast<T>(amplitude * s + noise(rng)) : T{0};
    }
  return v;
}

std::filesystem::path write_volume() {
  const auto path = test_support::generated_dir("bench") / "odim-10-sweeps.h5";
  const hid_t fapl = H5Pcreate(H5P_FILE_ACCESS);
  // The upper bound keeps the file to structures of the HDF5 1.8 format, even when a newer library
  // writes it.
  check(H5Pset_libver_bounds(fapl, H5F_LIBVER_EARLIEST, H5F_LIBVER_V18), "libver");
  const hid_t file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, fapl);
  // The list can be closed at once because the open file keeps its own copy of the settings.
  H5Pclose(fapl);
  const hid_t what = H5Gcreate2(file, "what", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  text_attr(what, "object", "PVOL");
  text_attr(what, "date", "20240115");
  text_attr(what, "time", "120000");
  text_attr(what, "source", "WMO:10000,NOD:deess");
  H5Gclose(what);
  const hid_t where = H5Gcreate2(file, "where", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  number_attr(where, "lat", 51.4);
  number_attr(where, "lon", 6.97);
  number_attr(where, "height", 185);
  H5Gclose(where);

  // A fixed seed gives the same fields on every run with the same standard library, so timings
  // from different runs compare like data.
  std::mt19937 rng(131);
  const hsize_t dims[2] = {kRays, kBins};
  for (int s = 1; s <= kSweeps; ++s) {
    const std::string ds = "dataset" + std::to_string(s);
    const hid_t g = H5Gcreate2(file, ds.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    const hid_t w = H5Gcreate2(g, "where", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    number_attr(w, "nrays", kRays);
    number_attr(w, "nbins", kBins);
    // The sweeps climb from 0.5 degrees for the first to 5 degrees for the tenth. With 1000 bins
    // of 250 m each reaches 250 km.
    number_attr(w, "elangle", 0.5 * s);
    number_attr(w, "rscale", 250);
    number_attr(w, "rstart", 0);
    H5Gclose(w);
    for (int m = 0; m < 2; ++m) {
      const hid_t dg = H5Gcreate2(g, kMoments[m], H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
      const hid_t dw = H5Gcreate2(dg, "what", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
      text_attr(dw, "quantity", m == 0 ? "DBZH" : "VRADH");
      // A stored value decodes as `gain * raw + offset`. Reflectivity raw 203 gives 0.5 * 203 - 32
      // = 69.5 dBZ, and velocity raw 32768 gives 327.68 - 327.68 = 0 m/s.
      number_attr(dw, "gain", m == 0 ? 0.5 : 0.01);
      number_attr(dw, "offset", m == 0 ? -32 : -327.68);
      number_attr(dw, "undetect", 0);
      number_attr(dw, "nodata", m == 0 ? 255 : 65535);
      H5Gclose(dw);
      const hid_t space = H5Screate_simple(2, dims, nullptr);
      const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
      // The chunk has the dimensions of the dataset, so reading any of it inflates all 360,000
      // values at once. Deflate and shuffle need a chunked layout, so this has to be set for them
      // to work.
      check(H5Pset_chunk(dcpl, 2, dims), "chunk");
      // Filters run in the order they are added, so shuffle has to come before deflate to help it.
      // It groups the high and the low bytes of the 16-bit values; single-byte values have nothing
      // to regroup.
      if (m == 1) check(H5Pset_shuffle(dcpl), "shuffle");
      check(H5Pset_deflate(dcpl, 6), "deflate");
      const hid_t type = m == 0 ? H5T_STD_U8LE : H5T_STD_U16LE;
      const hid_t d = H5Dcreate2(dg, "data", type, space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
      if (m == 0) {
        const auto v = field<std::uint8_t>(rng, 200);
        check(H5Dwrite(d, H5T_NATIVE_UINT8, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), "write");
      } else {
        const auto v = field<std::uint16_t>(rng, 60000);
        check(H5Dwrite(d, H5T_NATIVE_UINT16, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), "write");
      }
      H5Dclose(d);
      H5Pclose(dcpl);
      H5Sclose(space);
      H5Gclose(dg);
    }
    H5Gclose(g);
  }
  // Every object opened in the file is closed by now. HDF5 by default keeps a file open while such
  // ids remain, and the caller reads this one back straight away.
  H5Fclose(file);
  return path;
}

const std::vector<std::uint8_t>& volume() {
  // The volume is written and read back once per process, and the three benchmarks share the
  // bytes. Neither writing the file nor reading it from disk is timed.
  static const std::vector<std::uint8_t> bytes = [] {
    std::ifstream in(write_volume(), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

// Gives 20 paths, from "dataset1/data1/data" to "dataset10/data2/data", which must match the
// groups `write_volume` creates.
std::vector<std::string> dataset_paths() {
  std::vector<std::string> paths;
  for (int s = 1; s <= kSweeps; ++s)
    for (const char* m : kMoments) paths.push_back("dataset" + std::to_string(s) + "/" + m + "/data");
  return paths;
}

void BM_OdimVolumeIntoRadarScan(benchmark::State& state) {
  const auto& bytes = volume();
  for (auto _ : state) {
    auto scan = dezova::read_odim_volume(bytes);
    if (!scan || scan->sweeps.size() != kSweeps) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(scan);
  }
  // The rate counts bytes of the compressed file, not of the decoded values. The three benchmarks
  // use the same size, so their rates compare directly.
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_OdimVolumeIntoRadarScan)->Unit(benchmark::kMillisecond);

void BM_OdimDatasetsHdf5lite(benchmark::State& state) {
  const auto& bytes = volume();
  const auto paths = dataset_paths();
  for (auto _ : state) {
    // The file is opened again in each iteration, so reading its structure counts in the time, as
    // it does for libhdf5 below.
    auto file = hdf5lite::open_hdf5_file(bytes);
    if (!file) state.SkipWithError("open failed");
    for (const auto& p : paths) {
      auto values = hdf5lite::read_hdf5_dataset_data(*file, p);
      if (!values || values->size() != kRays * kBins) state.SkipWithError("read failed");
      benchmark::DoNotOptimize(values);
    }
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_OdimDatasetsHdf5lite)->Unit(benchmark::kMillisecond);

// The same datasets through libhdf5 from the same bytes in memory, converted
// to doubles into a new array for each dataset, as our reader returns them.
void BM_OdimDatasetsLibhdf5(benchmark::State& state) {
  const auto& bytes = volume();
  const auto paths = dataset_paths();
  for (auto _ : state) {
    const hid_t fapl = H5Pcreate(H5P_FILE_ACCESS);
    // The core driver keeps the file in memory, growing in steps of 1 MiB, and the final 0 turns
    // off writing it back to disk.
    H5Pset_fapl_core(fapl, 1 << 20, 0);
    // The cast is needed because the call takes a non-const pointer. HDF5 copies the image by
    // default, so the shared bytes are left unchanged, and the copying is part of the time
    // measured.
    H5Pset_file_image(fapl, const_cast<std::uint8_t*>(bytes.data()), bytes.size());
    // With an image set, the name is only a label and no such file has to exist.
    const hid_t file = H5Fopen("odim-image.h5", H5F_ACC_RDONLY, fapl);
    if (file < 0) state.SkipWithError("open failed");
    for (const auto& p : paths) {
      const hid_t d = H5Dopen2(file, p.c_str(), H5P_DEFAULT);
      std::vector<double> out(kRays * kBins);
      // Asking for native doubles makes the library convert the stored integers while reading. The
      // values stay raw, since gain and offset are ordinary attributes to HDF5.
      if (H5Dread(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, out.data()) < 0)
        state.SkipWithError("read failed");
      benchmark::DoNotOptimize(out.data());
      H5Dclose(d);
    }
    H5Fclose(file);
    H5Pclose(fapl);
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_OdimDatasetsLibhdf5)->Unit(benchmark::kMillisecond);

}  // namespace
