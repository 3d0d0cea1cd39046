#pragma once
// How the map area is shared by its panes: one pane fills it, two sit side
// by side (or stacked when the area is not wider than high), three or four
// fill a 2 x 2 grid; panes 2 points apart. And the outline colours.

#include <array>
#include <cstdint>
#include <optional>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/settings/enums.hpp"

namespace gustline {

inline constexpr float kPaneGap = 2.0f;

// One rectangle per laid-out pane, in pane order; at most four.
std::vector<PaneRect> pane_rectangles(const PaneRect& area, std::size_t panes);

// The active pane's outline: the accent when set, else the theme's colour.
std::array<std::uint8_t, 4> active_pane_outline(UiTheme theme,
                                                const std::optional<std::array<std::uint8_t, 3>>& accent);
inline constexpr std::array<std::uint8_t, 4> kInactivePaneOutline = {60, 60, 60, 255};

// With linked cameras every pane takes the view of the active one.
void link_pane_cameras(std::vector<Pane>& panes, std::size_t active);

// Where the pane's hover readout of w x h points stands: beside the pointer
// (below right, else below left, above right, above left), the first place
// inside the pane left of its colour bar that covers none of the floating
// controls; held inside that area when none is free.
ScreenPoint place_pane_readout(ScreenPoint pointer, float w, float h, const PaneRect& pane,
                               std::span<const PaneRect> controls);

// Where a status line of `width` x `line_height` points stands: at the
// pane's left with its bottom at `floor` (the pane's bottom, or the top of
// the line under it), raised above the floating controls that stand low in
// its span (the time bar, the detectors' notes), and to the right of those
// that reach up past the pane's middle (the side panel, a drawer page), at
// `floor` again; a tall control further right (the button column) ends its
// room. The line is cut to the room from `left` to `right`.
struct PaneLinePlace {
  float left = 0;
  float bottom = 0;
  float right = 0;  // the room's right end: the line is cut to end there
};
PaneLinePlace pane_status_line_place(const PaneRect& pane, float floor, float width, float line_height,
                                     std::span<const PaneRect> controls);

// The right end of the pane's status lines: short of the button column and
// the colour bar at the pane's right edge.
float pane_status_line_right(const PaneRect& pane);

// `text` when it is no wider than `width` by `measure`, else its longest
// start (whole characters) that fits with "…" after it.
std::string text_cut_to_width(std::string_view text, float width,
                              const std::function<float(std::string_view)>& measure);

}  // namespace gustline
