#pragma once
// Section 3 says on which grid the values lie. Each template object holds a
// copy of its section; the projector maps grid indices to coordinates.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "grib/error.hpp"
#include "grib/utils/convert.hpp"

namespace grib {

struct RegularAxis {
  double start = 0.0;
  double step = 0.0;
  double end = 0.0;  // start + (count - 1) * step
  std::uint64_t position = 0;
  std::uint64_t count = 0;
  static RegularAxis make(double start, double step, std::uint64_t count) {
    return {start, step, start + (static_cast<double>(count) - 1.0) * step, 0, count};
  }
  bool operator==(const RegularAxis&) const = default;
};

// Parameters in the order the projection text gives them.
using ProjParams = std::vector<std::pair<std::string, double>>;

struct Ellipsoid {
  double a = 0.0;  // semi-major axis, metres
  double b = 0.0;  // semi-minor axis, metres
  double e = 0.0;  // eccentricity
  double f = 0.0;  // flattening
  static Ellipsoid sphere(double r) { return {r, r, 0.0, 0.0}; }
};

struct LatLngProjector {
  std::string proj_name;
  ProjParams proj_params;
  RegularAxis latitudes;   // degrees
  RegularAxis longitudes;  // degrees
};

struct LambertConformalProjector {
  std::string proj_name;
  ProjParams proj_params;
  RegularAxis x;  // metres
  RegularAxis y;  // metres
  Ellipsoid ellipsoid;
  double lambda0 = 0.0;                 // orientation longitude, radians
  double n = 0.0, F = 0.0, rho0 = 0.0;  // cone constants
};

using GridProjector = std::variant<LatLngProjector, LambertConformalProjector>;

class GridDefinitionTemplate {
 public:
  virtual ~GridDefinitionTemplate() = default;
  virtual std::string proj_string() const = 0;
  virtual std::string proj_name() const = 0;
  virtual ProjParams proj_params() const = 0;
  virtual std::string crs() const = 0;
  virtual std::uint32_t grid_point_count() const = 0;
  virtual bool is_regular_grid() const = 0;
  virtual std::uint64_t y_count() const = 0;
  virtual std::uint64_t x_count() const = 0;
  virtual GribResult<GridProjector> projector() const = 0;
};

// Sections of template 3.0 must reach octet 72, of template 3.30 octet 73.
inline constexpr std::size_t kLatLngSectionLength = 72;
inline constexpr std::size_t kLambertSectionLength = 73;

class LatLngTemplate final : public GridDefinitionTemplate {
 public:
  explicit LatLngTemplate(Bytes section) : section_(section.begin(), section.end()) {}
  std::string proj_string() const override { return "+proj=latlon +a=6367470 +b=6367470"; }
  std::string proj_name() const override { return "latlon"; }
  ProjParams proj_params() const override { return {{"a", 6367470.0}, {"b", 6367470.0}}; }
  std::string crs() const override { return "EPSG:4326"; }
  std::uint32_t grid_point_count() const override { return ni() * nj(); }
  bool is_regular_grid() const override { return true; }
  std::uint64_t y_count() const override { return nj(); }
  std::uint64_t x_count() const override { return ni(); }
  GribResult<GridProjector> projector() const override;

 private:
  Bytes s() const { return section_; }
  std::uint32_t ni() const { return read_be_u32(s(), 31); }
  std::uint32_t nj() const { return read_be_u32(s(), 35); }
  std::vector<std::uint8_t> section_;
};

class LambertConformalTemplate final : public GridDefinitionTemplate {
 public:
  explicit LambertConformalTemplate(Bytes section) : section_(section.begin(), section.end()) {}
  std::string proj_string() const override;
  std::string proj_name() const override { return "lcc"; }
  ProjParams proj_params() const override;
  std::string crs() const override { return "EPSG:2154"; }
  std::uint32_t grid_point_count() const override { return nx() * ny(); }
  bool is_regular_grid() const override { return false; }
  std::uint64_t y_count() const override { return ny(); }
  std::uint64_t x_count() const override { return nx(); }
  GribResult<GridProjector> projector() const override;

 private:
  Bytes s() const { return section_; }
  std::uint32_t nx() const { return read_be_u32(s(), 31); }
  std::uint32_t ny() const { return read_be_u32(s(), 35); }
  std::vector<std::uint8_t> section_;
};

// Template object for numbers 0 and 30 (octets 13-14); nothing for any other.
std::unique_ptr<GridDefinitionTemplate> select_grid_definition_template(Bytes section3);

// Shortest decimal text that reads back to the same double (265 for 265.0).
std::string shortest_number(double v);

}  // namespace grib
