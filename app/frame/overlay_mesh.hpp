#pragma once
// The overlay mesh of the map: the warning polygons in view and the shapes of
// the visible placefile items tessellated into one mesh shared by every pane. Tessellating is too costly for every frame, so the mesh is
// rebuilt only when its content changes or the active pane's zoom moves by
// half a level: outline widths and curve tolerances are fixed in pixels of
// the zoom it was built for, and in between the outlines scale with the map.

#include <cstdint>

#include "base/rfc3339.hpp"

namespace gustline {

struct App;

// round(2 x zoom) as the mesh remembers it: saturating, and 0 for a zoom that
// is not a number.
std::int32_t overlay_zoom_step(double zoom);

// The frame's overlay step over the warnings in view and the placefile items
// visible at `now`. With nothing to draw the mesh is not shown (the old one,
// its generation and zoom are kept); otherwise it is rebuilt when the
// generation, the zoom step or the set of visible items differ from the mesh's.
void update_overlay_mesh(App& app, base::UtcTime now);
// The same at the clock's now.
void update_overlay_mesh(App& app);

}  // namespace gustline
