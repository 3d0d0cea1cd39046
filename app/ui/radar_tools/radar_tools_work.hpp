#pragma once
// The radar tools' pictures, built off the frame from one volume: the
// cross-section of the CrossSection tool and the CAPPI slice. Each reads
// only what it is given, so the job holds the volume and nothing of the
// record. Their sweep images are the process's kept images of the volume
// (the ones the panes built), so a picture over a volume on screen builds
// only the tilts nobody has built yet.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "app/image/image.hpp"
#include "app/render/colormap.hpp"
#include "app/settings/records.hpp"
#include "dezova/analysis/cross_section.hpp"
#include "radar-archive/scan.hpp"

namespace dezova {
class DealiasReferences;  // dezova/analysis/dealias.hpp
}

namespace gustline {

// The volume a picture is cut from, and the dealiasing references when its
// velocities are drawn dealiased (as the map draws them).
struct VolumeSweepSource {
  radar_archive::SharedScan volume;
  std::shared_ptr<dezova::DealiasReferences> references;
};

struct SectionBuild {
  dezova::CrossSection grid;
  RgbaImage image;
};
// Every tilt's sweep image of `moment`, the section from `a` to `b` over
// them and its picture in `stops`; none for a moment no tilt carries or a
// path outside every beam.
std::optional<SectionBuild> build_section_picture(const VolumeSweepSource& source, std::uint8_t moment, LonLat a,
                                                  LonLat b, std::span<const ColorStop> stops);

// The reflectivity slice at `height_km` over every tilt, square, in `stops`;
// none where no beam reaches that height.
std::optional<RgbaImage> build_cappi_picture(const VolumeSweepSource& source, float height_km,
                                             std::span<const ColorStop> stops);

}  // namespace gustline
