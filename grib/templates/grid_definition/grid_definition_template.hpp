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
  static Ellipsoid oblate(double a, double b);
};

// The earth of section 3 (octets 15-30 of the templates that carry one):
// the projection text's fragment, "a" and "b" where the shape gives them, and
// the ellipsoid, or why it has none.
struct Earth {
  std::string fragment;
  ProjParams params;
  GribResult<Ellipsoid> ellipsoid;
};
Earth earth_of_section(Bytes section3);

// Where the values of a grid of ni x nj points lie, by the scanning mode:
// rows of ni points one after another (columns of nj with flag 0x20), every
// other one reversed with flag 0x10. Projected grids give one coordinate per
// point in this order, the order of the values.
struct PointOrder {
  std::uint64_t ni = 0, nj = 0;
  std::uint8_t scan = 0;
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
  PointOrder order;
  Ellipsoid ellipsoid;
  double lambda0 = 0.0;                 // orientation longitude, radians
  double n = 0.0, F = 0.0, rho0 = 0.0;  // cone constants
};

// Mercator: x and y in metres from the first point, steps signed by the scanning mode.
struct MercatorProjector {
  std::string proj_name;
  ProjParams proj_params;
  PointOrder order;
  Ellipsoid ellipsoid;
  double lad = 0.0;               // latitude of true scale, degrees
  double lon0 = 0.0;              // central meridian, degrees
  double lat1 = 0.0, lon1 = 0.0;  // first grid point, degrees
  double dx = 0.0, dy = 0.0;      // metres
};

struct PolarStereographicProjector {
  std::string proj_name;
  ProjParams proj_params;
  PointOrder order;
  Ellipsoid ellipsoid;
  bool south = false;             // the south pole is on the projection plane
  double lad = 60.0;              // latitude of true scale, degrees
  double lov = 0.0;               // meridian along the y axis, degrees
  double lat1 = 0.0, lon1 = 0.0;  // first grid point, degrees
  double dx = 0.0, dy = 0.0;      // metres
};

// A latitude/longitude grid on a sphere whose south pole was moved to
// (south_pole_lat, south_pole_lon), then turned by `turn_deg` about that new
// polar axis (clockwise looking from its south pole to its north pole, the
// sense longitudes grow in): the axes are in the turned frame, so its
// meridian 0 lies on meridian `turn_deg` of the frame before the turn.
struct RotatedLatLngProjector {
  std::string proj_name;
  ProjParams proj_params;
  PointOrder order;
  RegularAxis latitudes;   // degrees, rotated
  RegularAxis longitudes;  // degrees, rotated
  double south_pole_lat = -90.0, south_pole_lon = 0.0;
  double turn_deg = 0.0;
};

// Rows on the Gaussian latitudes of a grid of n parallels between a pole and
// the equator, starting at the one nearest `la1`. A rotated grid's rows and
// columns lie in the frame of RotatedLatLngProjector's pole and turn.
struct GaussianProjector {
  std::string proj_name;
  ProjParams proj_params;
  PointOrder order;
  std::uint32_t n = 0;
  double la1 = 0.0;
  RegularAxis longitudes;  // degrees
  bool rotated = false;
  double south_pole_lat = -90.0, south_pole_lon = 0.0;
  double turn_deg = 0.0;
};

// A grid whose points need one coordinate each (LatLngProjector alone gives
// two axes).
using GridProjector = std::variant<LatLngProjector, LambertConformalProjector, MercatorProjector,
                                   PolarStereographicProjector, RotatedLatLngProjector, GaussianProjector>;

// Lambert conformal conic of a grid whose first point is (lat1, lon1),
// degrees; dx and dy in metres, signed by the scanning mode.
struct LambertParameters {
  double lat0 = 0.0, lon0 = 0.0, latin1 = 0.0, latin2 = 0.0;
  double lat1 = 0.0, lon1 = 0.0;
  double dx = 0.0, dy = 0.0;
  std::uint64_t nx = 0, ny = 0;
  std::uint8_t scan = 0;  // the scanning mode: which way the values run over the points
};
GribResult<LambertConformalProjector> make_lambert_projector(std::string proj_name, ProjParams params,
                                                             const Ellipsoid& earth,
                                                             const LambertParameters& p);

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

// Mercator (3.10), polar stereographic (3.20), rotated latitude/longitude
// (3.1 and the centred form 3.32769) and Gaussian grids (3.40): their point
// coordinates come from the projector.
class ProjectedGridTemplate final : public GridDefinitionTemplate {
 public:
  explicit ProjectedGridTemplate(Bytes section) : section_(section.begin(), section.end()) {}
  std::uint16_t number() const { return read_be_u16(s(), 13); }
  std::string proj_string() const override;
  std::string proj_name() const override;
  ProjParams proj_params() const override;
  std::string crs() const override;
  std::uint32_t grid_point_count() const override { return ni() * nj(); }
  bool is_regular_grid() const override { return false; }
  std::uint64_t y_count() const override { return nj(); }
  std::uint64_t x_count() const override { return ni(); }
  GribResult<GridProjector> projector() const override;

 private:
  Bytes s() const { return section_; }
  std::uint32_t ni() const { return read_be_u32(s(), 31); }
  std::uint32_t nj() const { return read_be_u32(s(), 35); }
  std::vector<std::uint8_t> section_;
};

// Octets a section of template `number` must reach; 0 for a template not read.
std::size_t grid_section_length(std::uint16_t number);

// Template object for numbers 0, 1, 10, 20, 30, 40 and 32769 (octets 13-14);
// nothing for any other.
std::unique_ptr<GridDefinitionTemplate> select_grid_definition_template(Bytes section3);

// (lat, lon) in degrees of a point of a frame whose south pole lies at
// (pole_lat, pole_lon), in the geographic frame; and back.
std::pair<double, double> rotate_to_geographic(double lat, double lon, double pole_lat, double pole_lon);
std::pair<double, double> rotate_to_grid(double lat, double lon, double pole_lat, double pole_lon);

// The finest Gaussian grids in use have 2000 parallels a hemisphere (N2000);
// the latitudes cost some 10 N^2 steps, so a stated N is held to about twice that.
inline constexpr std::uint32_t kMaxGaussianParallels = 4096;

// The 2n Gaussian latitudes, north to south, degrees.
std::vector<double> gaussian_latitudes(std::uint32_t n);

// Shortest decimal text that reads back to the same double (265 for 265.0).
std::string shortest_number(double v);

}  // namespace grib
