#pragma once
// The grid of an edition-1 message, answered from its parsed grid description.

#include "grib/edition1/grib1.hpp"
#include "grib/templates/grid_definition/grid_definition_template.hpp"

namespace grib {

class Grib1GridTemplate final : public GridDefinitionTemplate {
 public:
  explicit Grib1GridTemplate(Grib1GridDescription gds) : gds_(gds) {}
  std::string proj_string() const override;
  std::string proj_name() const override;
  ProjParams proj_params() const override;
  std::string crs() const override;
  std::uint32_t grid_point_count() const override;
  bool is_regular_grid() const override;
  std::uint64_t y_count() const override;
  std::uint64_t x_count() const override;
  GribResult<GridProjector> projector() const override;

 private:
  bool is_other() const { return std::holds_alternative<Grib1OtherGrid>(gds_); }
  // Not on geographic latitudes and longitudes.
  bool is_turned() const {
    const auto* g = std::get_if<Grib1Gaussian>(&gds_);
    return is_other() || (g && g->rotated);
  }
  Grib1GridDescription gds_;
};

}  // namespace grib
