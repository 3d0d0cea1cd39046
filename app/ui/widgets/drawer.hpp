#pragma once
// The side drawer along the left edge: every docked window's owner calls
// `show_side_drawer` once a frame while its open flag is set; the drawer keeps
// a stack of those windows by title, draws a header card (title, Close or
// Back, an optional gear) over the top one and hands that window back
// reshaped as the docked panel. Geometry, slide and stack are plain
// functions, tested without a window.

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/ui/widgets/window_stacks.hpp"
#include "app/ui/widgets/tool_window.hpp"

namespace gustline {

inline constexpr const char* kDrawerHeaderId = "##side_drawer_header";

// Places in points, from the content rectangle and the width asked for.
struct DrawerGeometry {
  float x = 0;
  float width = 0;
  float header_top = 0, header_bottom = 0;
  float body_top = 0, body_bottom = 0;
};
// `requested_width` and the margins in points of the interface at `zoom`.
DrawerGeometry drawer_geometry(const UiRect& content, float requested_width, float zoom = 1);

// How far left the panel is drawn at `now` (0 once settled; it overshoots
// a little, so briefly negative) and whether it is still moving.
struct DrawerSlide {
  float offset = 0;
  bool moving = false;
};
DrawerSlide drawer_slide(double now, double opened_at, float width, bool animations_off);

// The stack steps of one call: prune at a new frame, note the request, push
// a newcomer. True when `title` is the top window and is drawn this frame.
bool drawer_request(DrawerState& drawer, std::uint64_t frame_nr, double now, std::string_view title, bool open);

// After the frame's pages drew: a stack no page asked for in frame
// `frame_nr` is empty, so what is in front reads true for the rest of the
// frame; a close of every page is done once none is left.
void settle_drawer_stack(DrawerState& drawer, std::uint64_t frame_nr);

// One docked window's call (see above). `gear` is 1 to show the header's
// quick-settings button. A click on Close or Back clears `open`.
std::optional<ToolWindow> show_side_drawer(DrawerState& drawer, std::string_view title, bool& open,
                                           std::uint8_t gear, float width, ToolWindow window);


// A window of its own `width` points wide at the side drawer's edge, left of
// the strip's button column, for a page the drawer does not host yet; ends
// with ImGui::End() whatever it returns. True while its content shows.
bool begin_drawer_edge_window(const char* title, bool* open, float width);

}  // namespace gustline
