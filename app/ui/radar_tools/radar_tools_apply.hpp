#pragma once
// The one writer of the record for the radar tool pages: what arrives and is
// due before they draw (the section's answer and its rebuild for a new
// volume, the CAPPI picture, the 3D paint), and what the user did after.

#include <cstddef>
#include <optional>

#include "app/pane/camera.hpp"
#include "app/state/app_parts.hpp"
#include "app/ui/radar_tools/radar_tools_body.hpp"
#include "app/ui/radar_tools/radar_tools_state.hpp"

namespace gustline {

// The section between the tool's two points over pane `index`'s volume in
// the section moment, built off the frame into the picture "xsection"; a
// pane without a volume, a moment no tilt carries or a path outside every
// beam leave the last one.
void show_cross_section_tool(AppUi& ui, const AppMapState& map, const AppSettings& settings, AppServices& services,
                             std::size_t index);

// The CAPPI picture "cappi" of the active pane's reflectivity at the window's
// height, built once per volume, site and height: a build that gives nothing
// keeps the last picture and waits for another key. A pane without a volume
// drops the picture.
void update_cappi_slice(AppUi& ui, const AppMapState& map, AppServices& services);

// While the 3D view has a rectangle of at least one point: the pending
// build becomes the paint's upload and the view's value range.
void take_volume3d_upload(Volume3dWindowState& state, const PaneRect& view);

// Before the pages draw: the section's answer taken, the section built again
// when the active pane's volume is another object than the one it was cut
// from (a new volume, or more radials of the live one); the CAPPI picture
// kept for the active pane's volume while its page is open; the 3D view's
// paint made while it is open.
void radar_tools_intake(AppUi& ui, const AppMapState& map, const AppSettings& settings, AppServices& services);

// A closed wind profile turns the Hodo overlay off, a closed cross-section
// forgets its section, points and build, a new moment builds it again; the
// 3D camera and paint follow the controls; a new height (held to 0.5..15 km)
// rebuilds the slice next frame; a Layer Manager edit goes into the settings
// and redraws the overlays.
void apply_radar_tools_outcome(AppUi& ui, AppMapState& map, AppSettings& settings, AppServices& services,
                               const RadarToolsOutcome& outcome);

}  // namespace gustline
