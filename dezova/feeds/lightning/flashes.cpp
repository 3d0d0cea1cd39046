// Reading one GLM-L2-LCFA file. The HDF5 reader already applies each
// dataset's scale_factor, add_offset and _FillValue, so the values here are
// degrees, joules and seconds.

#include <cmath>

#include <fmt/core.h>

#include "base/numeric.hpp"
#include "dezova/feeds/lightning/glm.hpp"
#include "hdf5lite/header.hpp"
#include "hdf5lite/read.hpp"

namespace dezova {
namespace {

// "product_time" counts seconds from 2000-01-01 12:00:00 UTC.
constexpr std::int64_t kGlmEpochUnixSeconds = 946728000;
// About 136 years either side of the epoch: past any real file, and inside
// what a nanosecond time point (the grids' valid time) holds.
constexpr std::int64_t kMostSecondsFromEpoch = std::int64_t{1} << 32;
// A flash begins within seconds of its file's product time; one said to lie
// more than a day away cannot be placed.
constexpr std::int64_t kMostOffsetMs = std::int64_t{86400} * 1000;

// Optional datasets: a missing or unreadable one reads as no values.
std::vector<double> optional_values(const hdf5lite::Hdf5File& file, std::string_view name) {
  auto values = hdf5lite::read_hdf5_dataset_data(file, name);
  return values ? std::move(*values) : std::vector<double>{};
}

base::Result<GlmTime> product_time(const hdf5lite::Hdf5File& file) {
  auto values = hdf5lite::read_hdf5_dataset_data(file, "product_time");
  if (!values) return base::fail("glm product_time: " + hdf5lite::fmt_hdf5lite_error(values.error()));
  if (values->empty()) return base::fail("glm product_time: the dataset holds no value");
  const double p = values->front();
  if (!std::isfinite(p)) return base::fail("glm product_time: the value is not a number");
  // Whole seconds: the fraction is dropped.
  const auto seconds = base::sat_cast<std::int64_t>(p);
  if (seconds > kMostSecondsFromEpoch || seconds < -kMostSecondsFromEpoch)
    return base::fail(fmt::format("glm product_time: {} s is out of range", p));
  return GlmTime{std::chrono::seconds(seconds + kGlmEpochUnixSeconds)};
}

}  // namespace

base::Result<std::vector<GlmFlash>> read_glm_flash_variables(std::vector<std::uint8_t> bytes) {
  auto file = hdf5lite::open_hdf5_file(std::move(bytes));
  if (!file) return base::fail("glm: " + hdf5lite::fmt_hdf5lite_error(file.error()));
  auto lat = hdf5lite::read_hdf5_dataset_data(*file, "flash_lat");
  if (!lat) return base::fail("glm lat: " + hdf5lite::fmt_hdf5lite_error(lat.error()));
  auto lon = hdf5lite::read_hdf5_dataset_data(*file, "flash_lon");
  if (!lon) return base::fail("glm lon: " + hdf5lite::fmt_hdf5lite_error(lon.error()));
  const auto energy = optional_values(*file, "flash_energy");
  const auto offset = optional_values(*file, "flash_time_offset_of_first_event");
  auto t0 = product_time(*file);
  if (!t0) return base::fail(t0.error());

  const std::size_t n = std::min(lat->size(), lon->size());
  std::vector<GlmFlash> flashes;
  flashes.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double y = (*lat)[i], x = (*lon)[i];
    if (!std::isfinite(y) || !std::isfinite(x) || std::abs(y) > 90 || std::abs(x) > 180) continue;
    std::int64_t ms = 0;
    if (i < offset.size() && std::isfinite(offset[i])) ms = base::sat_cast<std::int64_t>(offset[i] * 1000);
    // A flash whose time cannot be held is left out.
    if (ms > kMostOffsetMs || ms < -kMostOffsetMs) continue;
    const double e = i < energy.size() && std::isfinite(energy[i]) ? energy[i] : 0.0;
    flashes.push_back({x, y, e, *t0 + std::chrono::milliseconds(ms)});
  }
  return flashes;
}

}  // namespace dezova
