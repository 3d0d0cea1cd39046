#pragma once
// GRIB edition 1: the indicator, product definition, grid description, bit
// map and binary data sections of one message, and their reading.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "grib/error.hpp"
#include "grib/tables/parameters.hpp"
#include "grib/time.hpp"
#include "grib/utils/convert.hpp"

namespace grib {

struct Grib1LatLon {
  std::uint32_t ni = 0, nj = 0;
  double la1 = 0, lo1 = 0, la2 = 0, lo2 = 0;  // degrees
  double di = 0, dj = 0;                      // degrees
  std::uint8_t scan_mode = 0;
};

struct Grib1Gaussian {
  std::uint32_t ni = 0, nj = 0;
  double la1 = 0, lo1 = 0, la2 = 0, lo2 = 0;
  double di = 0;
  std::uint16_t n = 0;  // parallels between a pole and the equator
  std::uint8_t scan_mode = 0;
  std::uint32_t reduced_points = 0;  // a reduced grid (Ni all ones): the sum of its row lengths
  // A rotated grid (type 14): its rows lie on the sphere whose south pole was
  // moved to (south_pole_lat, south_pole_lon) and turned by turn_deg about it
  // (octets 33-42); the corners above are in that frame.
  bool rotated = false;
  double south_pole_lat = -90.0, south_pole_lon = 0.0, turn_deg = 0.0;
};

// Any other grid (Mercator, Lambert conformal, polar stereographic, rotated
// latitude/longitude, ...): its type, and for those grids of points whose
// description gives their count (Ni, Nj) and scanning mode, those too, so
// that their values unpack; 0 x 0 otherwise.
struct Grib1OtherGrid {
  std::uint8_t type = 0;
  std::uint32_t ni = 0, nj = 0;
  std::uint8_t scan_mode = 0;
  std::vector<std::uint8_t> octets;  // the whole description, for the projection's parameters
  bool operator==(const Grib1OtherGrid&) const = default;
};

using Grib1GridDescription = std::variant<Grib1LatLon, Grib1Gaussian, Grib1OtherGrid>;

// The caller's buffer is borrowed from the message's first octet; the
// sections are owned copies.
struct Grib1Message {
  Bytes buffer;
  std::uint64_t total_length = 0;
  std::vector<std::uint8_t> pds;
  std::optional<Grib1GridDescription> gds;
  std::optional<std::vector<std::uint8_t>> bms;
  std::vector<std::uint8_t> bds;
};

// The edition-1 message at the first octet of the buffer, or nothing when the
// octets are not one whose sections all lie within its stated length.
std::optional<Grib1Message> read_grib1_message(Bytes buffer);

std::optional<Grib1GridDescription> read_grib1_gds(Bytes gds);

// The reference date of a PDS, or the text of why it is no date.
std::expected<GribTime, std::string> read_grib1_reference_date(Bytes pds);

GribResult<GribTime> grib1_valid_time(const Grib1Message& m);
std::pair<FixedSurfaceType, std::optional<double>> grib1_first_fixed_surface(const Grib1Message& m);
std::optional<std::uint8_t> grib1_perturbation_number(const Grib1Message& m);
std::optional<std::uint8_t> grib1_ensemble_size(const Grib1Message& m);

// The IBM single-precision number of four octets, rounded to float.
float ibm_to_float(Bytes four);

// Grid-point simple packing: neither spherical harmonics nor complex packing
// flagged in BDS octet 4.
bool grib1_is_simple_packing(const Grib1Message& m);

// One value per grid point in storage order; NaN where the bit map marks a
// point absent.
GribResult<std::vector<double>> unpack_grib1_values(const Grib1Message& m);

}  // namespace grib
