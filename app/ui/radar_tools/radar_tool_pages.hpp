#pragma once
// The radar tool pages of the side drawer: the cross-section between the
// CrossSection tool's two points, the constant-altitude (CAPPI) slice and the
// 3D reflectivity view with its controls. Each body draws from its view and
// returns what the user changed; each page runs its body only while the
// drawer shows it on top and clears the caller's open flag when the user
// closed it. The record keeps the pictures and the 3D paint; the unit's
// apply carries out the outcome.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <imgui.h>

#include "app/pane/camera.hpp"
#include "app/render/volume3d.hpp"
#include "app/ui/widgets/window_stacks.hpp"
#include "app/ui/radar_tools/xsection_axes.hpp"

namespace gustline {

inline constexpr const char* kCrossSectionTitle = "Cross-section";
inline constexpr const char* kCappiTitle = "CAPPI slice";
inline constexpr const char* kVolume3dTitle = "3D Reflectivity";
// The widths the pages ask of the drawer, in points.
inline constexpr float kCrossSectionWidth = 560;
inline constexpr float kCappiNoticeWidth = 380;
inline constexpr float kCappiWidth = 420;
inline constexpr float kVolume3dWidth = 480;

// A picture as the window draws it: the toolkit's texture and its size.
struct ToolPicture {
  void* texture = nullptr;
  float width = 0;
  float height = 0;
};

struct CrossSectionWindowView {
  std::string header;  // "Length 42 km · top 18 km"
  ToolPicture picture;
  std::uint8_t moment = 0;  // in the pane's moment order
  XsectionAxes axes;
};
struct CrossSectionOutcome {
  std::optional<std::uint8_t> moment;  // another moment picked
};
CrossSectionOutcome draw_cross_section_body(const CrossSectionWindowView& view);
// No outcome while another page is on top (or the page was closed).
std::optional<CrossSectionOutcome> show_cross_section_window(DrawerState& drawer, bool& open,
                                                             const CrossSectionWindowView& view);

// The slice's side on screen: the width available held to 200..420 points.
float cappi_image_side(float available_width);
inline constexpr float kCappiSpanKm = 300.0f;
struct CappiWindowView {
  float height_km = 3.0f;
  ToolPicture picture;
};
struct CappiOutcome {
  std::optional<float> height_km;
};
// The weak note alone, while the active pane has no volume.
void cappi_no_volume_notice();
// The altitude slider, the span line and the square picture.
CappiOutcome cappi_slice_panel(const CappiWindowView& view);
// The two forms of the one "CAPPI slice" page (the title is the drawer
// entry): the notice, 380 wide, while there is no picture; the panel, 420
// wide, once there is one.
void open_cappi_slice_window(DrawerState& drawer, bool& open);
std::optional<CappiOutcome> show_cappi_slice_window(DrawerState& drawer, bool& open, const CappiWindowView& view);

// The 3D view's controls as the window edits them.
inline constexpr float kHailCoreDbz = 45.0f;
inline constexpr std::array<std::uint32_t, 3> kVolume3dQualities = {96, 160, 256};
// "Only above" checked: 45 dBZ; cleared: no threshold.
void set_volume3d_only_above(Volume3dCamera& camera, bool on);
// After a slice row: a lower fraction above its upper one trades places.
void order_volume3d_slab(Volume3dCamera& camera);

struct Volume3dWindowView {
  Volume3dCamera camera;
  std::array<float, 2> value_range{-30.0f, 80.0f};
  bool has_volume = false;
};
struct Volume3dOutcome {
  Volume3dCamera camera;           // as the controls and the pointer left it
  std::optional<PaneRect> view;    // where the volume is painted this frame
};
// `paint` is added to the view's draw list with `paint_data` when the view
// has room and a volume.
Volume3dOutcome reflectivity_3d_panel(const Volume3dWindowView& view, ImDrawCallback paint, void* paint_data);
std::optional<Volume3dOutcome> show_cross_section_3d_window(DrawerState& drawer, bool& open,
                                                            const Volume3dWindowView& view, ImDrawCallback paint,
                                                            void* paint_data);

}  // namespace gustline
