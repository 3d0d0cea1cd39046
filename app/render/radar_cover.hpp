#pragma once
// Where a radar sweep can show a colour on the map. The sweep's fragments are
// most of a map redraw on a software rasteriser, and most of a sweep is
// usually empty: the layer is drawn as quads over the cells of its rows and
// gates that hold a code the look can colour, not as one quad over its whole
// range. Each quad covers its cell with a margin, and the shader draws a
// point only in the quad of the cell that holds it, so quads that overlap
// never blend a pixel twice and the pixels are those of the whole quad.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "app/render/uploads.hpp"

namespace gustline {

struct RadarCoverVertex {
  float world[2];  // Web-Mercator
  // The rows [cell[0], cell[1]) and gates [cell[2], cell[3]) whose points
  // this quad draws.
  float cell[4];
};

// Cells of at most this many degrees of azimuth and kilometres of range.
inline constexpr float kCoverCellDegrees = 4.0f;
inline constexpr float kCoverCellKm = 16.0f;
// Fewer rows than a cell's worth of degrees each: the sweep is one quad over
// its whole range (the margins that hold a cell's arcs are worked for narrow cells).
inline constexpr std::uint32_t kCoverLeastRows = static_cast<std::uint32_t>(360 / kCoverCellDegrees);

// Two triangles for every cell that can show a colour: a code the lookup
// table gives a colour (with the smoothed read, a cell next to a code with
// data; with storm-relative motion, any code with data).
std::vector<RadarCoverVertex> radar_cover(const RadarUpload& up);

// The area in world units of the quads' triangles within `seen` (the
// smaller and the larger x, then y), each weighed by the share of its
// bounding box in it: what drawing them costs, to weigh a cover against
// the whole quad.
double radar_cover_area(std::span<const RadarCoverVertex> quads, const std::array<float, 4>& seen);

// Past this share of the whole quad's area in view the whole quad is drawn:
// quads over nearly everything cost more than one quad for their margins
// and edges.
inline constexpr double kCoverMostShare = 0.75;

// The whole range as one quad that draws every cell: the layer as it was
// drawn before it had a cover.
std::vector<RadarCoverVertex> radar_whole_quad(const RadarUpload& up);

}  // namespace gustline
