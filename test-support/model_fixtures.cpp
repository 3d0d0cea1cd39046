/*
 * Supplies gridded test data in two ways. Real model files come from fixture scripts run on shared
 * GRIB files, with text tables of reference values that are read back here, and stamped_model_file
 * rewrites their times in memory so that a test can present them as any run. Mosaics are
 * synthetic: mosaic_test_values computes a field from a MosaicSpec and mrms_mosaic encodes it, so
 * both calls need the same spec for the values to match the grid.
 */
#include "test-support/model_fixtures.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fmt/chrono.h>
#include <fmt/core.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "test-support/data.hpp"
#include "test-support/grib_fixtures.hpp"
#include "test-support/grib_writer.hpp"
#include "test-support/run_program.hpp"

namespace test_support {

namespace {

// GRIB integers are big-endian. The casts to uint8_t matter where char is signed: a byte such as
// 0xE8 would otherwise be sign-extended and spoil the higher bytes.
std::uint32_t be32(const std::string& b, std::size_t at) {
  return (std::uint32_t{static_cast<std::uint8_t>(b[at])} << 24) |
         (std::uint32_t{static_cast<std::uint8_t>(b[at + 1])} << 16) |
         (std::uint32_t{static_cast<std::uint8_t>(b[at + 2])} << 8) | static_cast<std::uint8_t>(b[at + 3]);
}
void put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

}  // namespace

// Gives nothing without the source file, before the script is tried.
std::optional<std::filesystem::path> model_fixture_dir() {
  const auto eta = shared_data("grib/eta.grb");
  if (!eta) return std::nullopt;
  return script_fixture_dir("models", "model-fixtures.sh", {eta->string()});
}

std::optional<std::filesystem::path> sounding_fixture_dir() {
  const auto gfs = shared_data("grib/gfs.t12z.pgrbf120.2p5deg.grib2");
  if (!gfs) return std::nullopt;
  return script_fixture_dir("soundings", "sounding-fixtures.sh", {gfs->string()});
}

std::optional<double> reference_nearest(const std::filesystem::path& dir, double lon, double lat,
                                        const std::string& record) {
  std::ifstream in(dir / "nearest.txt");
  double x, y, v;
  std::string name;
  while (in >> x >> y >> name >> v)
    if (std::abs(x - lon) < 1e-9 && std::abs(y - lat) < 1e-9 && name == record) return v;
  return std::nullopt;
}

// Patches fixed-width fields in place, so no message changes length and the byte offsets in the
// inventory stay valid.
ModelRunFile stamped_model_file(const std::filesystem::path& grib, ModelTime run, unsigned hour) {
  ModelRunFile f{slurp(grib), slurp(std::filesystem::path(grib.string() + ".idx"))};
  const auto day = std::chrono::floor<std::chrono::days>(run);
  const std::chrono::year_month_day ymd{day};
  const std::chrono::hh_mm_ss hms{run - day};
  for (std::size_t m = 0; m + 16 <= f.grib.size();) {
    const std::size_t total = be32(f.grib, m + 12);  // the low half of the 64-bit length
    // Sections start after the 16-byte indicator, each with a four-byte length and a one-byte
    // number. The closing "7777" is only four bytes, so the s + 5 test ends the walk before it.
    for (std::size_t s = m + 16; s + 5 <= m + total;) {
      const std::size_t len = be32(f.grib, s);
      // A zero length would never advance s.
      if (len == 0) break;
      const auto number = static_cast<std::uint8_t>(f.grib[s + 4]);
      if (number == 1) {
        const int y = static_cast<int>(ymd.year());
        // The year takes two bytes, high first: 2024 is 0x07, 0xE8.
        f.grib[s + 12] = static_cast<char>(y >> 8);
        f.grib[s + 13] = static_cast<char>(y & 0xff);
        f.grib[s + 14] = static_cast<char>(static_cast<unsigned>(ymd.month()));
        f.grib[s + 15] = static_cast<char>(static_cast<unsigned>(ymd.day()));
        f.grib[s + 16] = static_cast<char>(hms.hours().count());
        f.grib[s + 17] = static_cast<char>(hms.minutes().count());
        f.grib[s + 18] = static_cast<char>(hms.seconds().count());
      } else if (number == 4) {
        f.grib[s + 17] = 1;  // octet 18: the forecast time is in hours
        put32(f.grib, s + 18, hour);
      }
      s += len;
    }
    if (total == 0) break;
    m += total;
  }
  std::string idx;
  std::istringstream lines(f.idx);
  const std::string date = fmt::format("d={:%Y%m%d%H}", run);
  const std::string fcst = hour == 0 ? "anl" : fmt::format("{} hour fcst", hour);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Splits at each colon. A trailing colon yields an empty last part, so joining the parts again
    // restores it.
    for (std::size_t at; (at = line.find(':', start)) != std::string::npos; start = at + 1)
      parts.push_back(line.substr(start, at - start));
    parts.push_back(line.substr(start));
    // Lines with fewer than six fields have no forecast field to replace and pass through as they
    // are.
    if (parts.size() >= 6) {
      parts[2] = date;
      parts[5] = fcst;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) idx += (i ? ":" : "") + parts[i];
    idx += "\n";
  }
  f.idx = std::move(idx);
  return f;
}

ReferencePoints reference_points(const std::filesystem::path& values_txt) {
  ReferencePoints p;
  std::ifstream in(values_txt);
  std::string header;
  // The first line holds column titles; the numeric reads below would stop at it.
  std::getline(in, header);
  for (double lat, lon, v; in >> lat >> lon >> v;) {
    p.lats.push_back(lat);
    p.lons.push_back(lon);
    p.values.push_back(v);
  }
  return p;
}

std::vector<double> mosaic_test_values(const MosaicSpec& s) {
  // Widening before the multiplication keeps the point count out of 32-bit arithmetic.
  std::vector<double> v(std::size_t{s.ni} * s.nj, -99.0);
  const bool south_first = (s.scan & 0x40) != 0;
  for (std::uint32_t j = 0; j < s.nj; ++j) {
    // la1 belongs to the first row scanned, so a spec with 0x40 set has to give its southern edge
    // there.
    const double lat = south_first ? s.la1 + j * s.step : s.la1 - j * s.step;
    for (std::uint32_t i = 0; i < s.ni; ++i) {
      const double lon = s.lo1 + i * s.step - 360.0;
      double& x = v[std::size_t{j} * s.ni + i];
      // A cell around 35.5 N 97.5 W, strongest at its centre: 65 dBZ.
      const double d = std::hypot(lon + 97.5, lat - 35.5);
      // Falls by 20 dBZ a degree: 65 at the centre, 45 at one degree, 25 just inside the rim.
      // Rounding to tenths lets the values survive packing at one decimal. The marks below are
      // applied later and overwrite the cell where they overlap.
      if (d < 2.0) x = std::round((65.0 - 20.0 * d) * 10.0) / 10.0;
      if (lon > -80.0 && lon < -79.0) x = -999.0;
      // The north-east corner holds the north edge's own mark.
      const bool north_row = south_first ? j == s.nj - 1 : j == 0;
      if (north_row && i >= s.ni - 3) x = 42.0;
    }
  }
  return v;
}

std::vector<std::uint8_t> mrms_mosaic(const MosaicSpec& s, const std::vector<double>& values) {
  using namespace grib2;
  const auto day = std::chrono::floor<std::chrono::days>(s.time);
  const std::chrono::year_month_day ymd{day};
  const std::chrono::hh_mm_ss hms{s.time - day};
  const LatLonGrid g{
      .ni = s.ni, .nj = s.nj, .la1 = s.la1, .lo1 = s.lo1, .di = s.step, .dj = s.step, .scan = s.scan};
  // Values from -999 to 65 span 10640 steps at one decimal, which 16 bits hold, but 1064000 at
  // three, which need 24. s5 describes how s7 is packed, so the two have to stay a pair.
  auto [s5, s7] = simple_packing(values, s.decimals >= 3 ? 24 : 16, s.decimals);
  return message(
      209, {identification(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                           static_cast<int>(static_cast<unsigned>(ymd.day())),
                           static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                           static_cast<int>(hms.seconds().count())),
            grid_latlon(g), product_analysis(10, 0, 0, 102, 500), s5, bitmap_none(), s7});
}

}  // namespace test_support
