/*
 * Cuts the cross-section and the CAPPI slice from a volume's tilts and colours them. Both go the
 * same way, from sweeps to grid to image, and return nothing as soon as a step has nothing to
 * give.
 */
#include "app/ui/radar_tools/radar_tools_work.hpp"

#include <utility>
#include <vector>

#include "app/pane/pane_scan.hpp"
#include "app/render/xsection_image.hpp"
#include "dezova/analysis/volume_products.hpp"

namespace gustline {

std::optional<SectionBuild> build_section_picture(const VolumeSweepSource& source, std::uint8_t moment, LonLat a,
                                                  LonLat b, std::span<const ColorStop> stops) {
  // Other moments ignore the references, and velocity without references is cut as it is.
  const bool dealias = moment == static_cast<std::uint8_t>(dezova::Moment::Velocity) && source.references;
  const auto sweeps = volume_tilt_sweeps(source.volume, moment, dealias, source.references.get());
  if (sweeps.empty()) return std::nullopt;
  auto grid = dezova::build_cross_section(sweep_refs(sweeps), a[0], a[1], b[0], b[1]);
  if (!grid) return std::nullopt;
  // Rendered before the grid is moved into the result.
  RgbaImage image = render_xsection_image(*grid, stops);
  return SectionBuild{std::move(*grid), std::move(image)};
}

std::optional<RgbaImage> build_cappi_picture(const VolumeSweepSource& source, float height_km,
                                             std::span<const ColorStop> stops) {
  // Moment 0 is the reflectivity, which needs no dealiasing, so the source's references go unused.
  const auto sweeps = volume_tilt_sweeps(source.volume, 0, false, nullptr);
  if (sweeps.empty()) return std::nullopt;
  const auto grid = dezova::build_cappi_grid(sweep_refs(sweeps), height_km);
  if (!grid) return std::nullopt;
  return render_xsection_image(grid->cells, grid->size, grid->size, stops);
}

}  // namespace gustline
