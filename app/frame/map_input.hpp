#pragma once
// The map pane's input: what the UI toolkit reported for one pane this frame
// (a plain record, so tests drive it without a UI), the input section that
// pans, zooms, draws strokes and finishes alert zones, and the handling of a
// click that passed the gate.

#include <optional>
#include <vector>

#include "app/state/app.hpp"

namespace gustline {

struct PaneGesture {
  ScreenPoint centre;
  float zoom = 1;
  ScreenPoint translation;
  bool over_map = true;  // over no layer or the background layer
};

struct PaneInput {
  bool hovered = false;
  bool clicked = false;
  bool keyboard_click = false;  // a primary click synthesised from the keyboard
  bool drag_started = false;
  bool dragging = false;
  std::optional<ScreenPoint> pointer;  // the interaction position
  ScreenPoint pointer_delta;           // movement this frame
  std::optional<ScreenPoint> hover;    // in the pane layer's coordinates
  std::optional<float> layer_scale;    // the pane layer's transform, when it has one
  std::vector<int> primary_releases;   // click counts of this frame's primary releases
  bool enter_pressed = false;
  float scroll_x = 0, scroll_y = 0;  // points
  float zoom_factor = 1;
  std::optional<PaneGesture> gesture;
  Instant now{};
};

inline constexpr std::chrono::milliseconds kPinchQuiet{150};

// Steps 3 to 8 of a pane's frame. Returns whether a click passed the gate.
bool run_pane_input(App& app, std::size_t index, const PaneRect& rect, const PaneInput& in);

// What a click on the map did.
enum class MapClick : std::uint8_t {
  selected_marker,
  selected_zone,
  changed_site,
  tool_acted,
};

// The click search (markers, alert zones, radar sites) and then the map tool.
MapClick handle_map_click(App& app, std::size_t index, const PaneRect& rect, ScreenPoint click);

}  // namespace gustline
