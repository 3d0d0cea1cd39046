#pragma once
// The radar tools' pictures, built off the frame from one volume: the
// cross-section of the CrossSection tool and the CAPPI slice. Each reads
// only what it is given, so the job holds the volume and nothing of the
// record.

#include <cstdint>
#include <optional>
#include <span>

#include "app/image/image.hpp"
#include "app/render/colormap.hpp"
#include "app/settings/records.hpp"
#include "dezova/analysis/cross_section.hpp"
#include "radar-archive/scan.hpp"

namespace gustline {

struct SectionBuild {
  dezova::CrossSection grid;
  RgbaImage image;
};
// Every tilt's sweep image of `moment`, the section from `a` to `b` over
// them and its picture in `stops`; none for a moment no tilt carries or a
// path outside every beam.
std::optional<SectionBuild> build_section_picture(const radar_archive::RadarScan& scan, std::uint8_t moment,
                                                  LonLat a, LonLat b, std::span<const ColorStop> stops);

// The reflectivity slice at `height_km` over every tilt, square, in `stops`;
// none where no beam reaches that height.
std::optional<RgbaImage> build_cappi_picture(const radar_archive::RadarScan& scan, float height_km,
                                             std::span<const ColorStop> stops);

}  // namespace gustline
