#pragma once
// The 3D view's picture: painted by the draw list's callback, with the GL
// state of the toolkit left as it was for the rest of the frame.

#include <imgui.h>

namespace gustline {

// The draw-list callback of the 3D page; its data is the page's Volume3dPaint.
void paint_volume3d(const ImDrawList* list, const ImDrawCmd* cmd);

}  // namespace gustline
