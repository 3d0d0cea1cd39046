#include "app/ui/radar_tools/radar_tools_work.hpp"

#include <utility>
#include <vector>

#include "app/alerts/scan_detections.hpp"
#include "app/render/xsection_image.hpp"
#include "dezova/analysis/volume_products.hpp"

namespace gustline {
namespace {

std::vector<dezova::SweepImage> radar_tools_sweeps(const radar_archive::RadarScan& scan, std::uint8_t moment) {
  return build_tilt_images(scan, static_cast<dezova::Moment>(moment), 0, tilt_count(scan));
}

}  // namespace

std::optional<SectionBuild> build_section_picture(const radar_archive::RadarScan& scan, std::uint8_t moment,
                                                  LonLat a, LonLat b, std::span<const ColorStop> stops) {
  const auto sweeps = radar_tools_sweeps(scan, moment);
  if (sweeps.empty()) return std::nullopt;
  auto grid = dezova::build_cross_section(sweeps, a[0], a[1], b[0], b[1]);
  if (!grid) return std::nullopt;
  RgbaImage image = render_xsection_image(*grid, stops);
  return SectionBuild{std::move(*grid), std::move(image)};
}

std::optional<RgbaImage> build_cappi_picture(const radar_archive::RadarScan& scan, float height_km,
                                             std::span<const ColorStop> stops) {
  const auto sweeps = radar_tools_sweeps(scan, 0);
  if (sweeps.empty()) return std::nullopt;
  const auto grid = dezova::build_cappi_grid(sweeps, height_km);
  if (!grid) return std::nullopt;
  return render_xsection_image(grid->cells, grid->size, grid->size, stops);
}

}  // namespace gustline
