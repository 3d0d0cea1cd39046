#pragma once
// Model and mosaic files for the gridded-feed tests: the regional-model files
// the fixtures script makes from real Lambert conformal records (with their
// inventories and the reference tools' values), stamped with the run a test
// publishes them as, and national MRMS mosaics written by the test writer.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test-support/data.hpp"

namespace test_support {

// The folder of generated model files (hrrr.grib2, hrrr-contours.grib2,
// rap.grib2, snowfall.grib2, their .idx and *.values.txt), made on first
// use; nothing when the shared data or the reference tools are missing.
std::optional<std::filesystem::path> model_fixture_dir();

// In a test body or SetUp: sets `var` to the model fixture folder, or skips
// (fails under CI) when it cannot be made.
#define GUSTLINE_REQUIRE_MODEL_FIXTURES(var)                                                          \
  do {                                                                                                \
    auto var##_made = ::test_support::model_fixture_dir();                                            \
    if (!var##_made) {                                                                                \
      if (::test_support::in_ci()) FAIL() << "model fixtures could not be made";                      \
      GTEST_SKIP() << "model fixtures need ../shared/data/grib/eta.grb and the reference GRIB tools"; \
    }                                                                                                 \
    var = *var##_made;                                                                                \
  } while (false)

// The folder of pressure-level and global fixtures made from the shared
// 2.5-degree global file (prs.grib2, global.grib2, their .idx, nearest.txt
// with the reference tools' nearest values), made on first use.
std::optional<std::filesystem::path> sounding_fixture_dir();

#define GUSTLINE_REQUIRE_SOUNDING_FIXTURES(var)                                                  \
  do {                                                                                           \
    auto var##_made = ::test_support::sounding_fixture_dir();                                    \
    if (!var##_made) {                                                                           \
      if (::test_support::in_ci()) FAIL() << "sounding fixtures could not be made";              \
      GTEST_SKIP() << "sounding fixtures need ../shared/data/grib and the reference GRIB tools"; \
    }                                                                                            \
    var = *var##_made;                                                                           \
  } while (false)

// The reference nearest value of a fixture record ("t850", "sp", "prmsl") at a
// point the fixtures script samples.
std::optional<double> reference_nearest(const std::filesystem::path& dir, double lon, double lat,
                                        const std::string& record);

using ModelTime = std::chrono::sys_time<std::chrono::seconds>;

struct ModelRunFile {
  std::string grib;
  std::string idx;
};
// Every record's reference time set to `run` and its forecast time to `hour`
// hours; the inventory's date and forecast fields follow.
ModelRunFile stamped_model_file(const std::filesystem::path& grib, ModelTime run, unsigned hour);

// Latitude, longitude and value of every point as the reference tools read them.
struct ReferencePoints {
  std::vector<double> lats, lons, values;
};
ReferencePoints reference_points(const std::filesystem::path& values_txt);

// An MRMS-style national mosaic: discipline 209, a regular 0.01-degree-style
// latitude-longitude grid given by its first point and steps, values with
// -999 (missing) and -99 (no coverage) where the field has them, simple
// packing at 10^-decimals precision (16 bits a value; 24 from three decimals
// on, so the -999 mark still fits). `scan` is the scanning-mode octet (0x40:
// rows from south to north).
struct MosaicSpec {
  std::uint32_t ni = 700, nj = 350;
  double la1 = 54.995, lo1 = 230.005, step = 0.1;
  std::uint8_t scan = 0;
  int decimals = 1;
  ModelTime time{};
};
std::vector<std::uint8_t> mrms_mosaic(const MosaicSpec& spec, const std::vector<double>& values);
// The field of the mosaic tests: a storm cell of reflectivity over a no-echo
// background (-99) with a missing strip (-999); rows as scanned.
std::vector<double> mosaic_test_values(const MosaicSpec& spec);

}  // namespace test_support
