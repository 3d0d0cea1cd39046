#pragma once
// The radar tool windows' side of the frame: the cross-section of the
// CrossSection tool, the CAPPI picture kept for the active pane's volume, the
// 3D view's paint, and the window phase that draws their drawer pages and
// applies what they returned.

#include <cstddef>
#include <filesystem>
#include <optional>

#include "app/pane/camera.hpp"
#include "app/render/raymarch.hpp"
#include "app/render/volume3d.hpp"

namespace gustline {

struct App;
struct PaletteEditorOutcome;

// The section between the tool's two points over pane `index`'s volume in
// the section moment, as the picture "xsection"; a pane without a volume,
// a moment no tilt carries or a path outside every beam leave the last one.
void show_cross_section_tool(App& app, std::size_t index);

// The CAPPI picture "cappi" of the active pane's reflectivity at the window's
// height, built once per volume, site and height: a build that gives nothing
// keeps the last picture and waits for another key. A pane without a volume
// drops the picture.
void update_cappi_slice(App& app);

// The 3D view's paint of one frame: where, with which uniforms, and the
// volume to upload first (taken once).
struct Volume3dPaint {
  PaneRect rect;
  RaymarchUniforms uniforms{};
  std::optional<VolumeUpload> upload;
  std::optional<RaymarchResources> gpu;  // made at the first paint, in the window's context
};

// While the 3D view has a rectangle of at least one point: the pending
// build becomes the paint's upload and the view's value range.
void take_volume3d_upload(App& app, const PaneRect& view);

// While the colour-table editor is open: the working copy loaded for a new
// moment, a picked palette file parsed into it (a text that does not parse
// leaves it, with a warning).
void palette_editor_step(App& app);
// The editor's drawer page when open, then its outcome: a save into `folder` (or
// the settings' own files without one) installs the table at the next
// settings check, a refused save is an error toast.
void palette_editor_phase(App& app);
void apply_palette_editor_outcome(App& app, const PaletteEditorOutcome& outcome,
                                  const std::optional<std::filesystem::path>& folder);

// The drawer pages of the wind profile, the cross-section, the 3D view and
// the CAPPI slice while open, each followed by its outcome (a page under
// another one has none): a closed wind profile turns the Hodo overlay off, a
// closed cross-section forgets its section and points, a new moment builds
// it again; a new height rebuilds the slice next frame. Then the Layer Manager.
void radar_tool_windows_phase(App& app);

}  // namespace gustline
