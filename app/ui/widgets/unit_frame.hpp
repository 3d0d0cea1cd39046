#pragma once
// What the frame hands every unit's rows besides the record's parts: the
// frame's moment, the toolkit's clock, the theme's accent and the host that
// carries out what reaches past the record (the clipboard, the browser).
// A unit's rows read these, never a clock or the theme of their own.

#include <cstdint>
#include <optional>
#include <string_view>

#include <imgui.h>

#include "app/actions/action_host.hpp"
#include "app/platform/instant.hpp"

namespace gustline {

// What a unit's rows ask of the frame beyond the record.
struct UnitAsks {
  bool next_frame_soon = false;  // something plays: the next frame at once, not at the idle pace
};

struct UnitFrame {
  Instant now{};       // the frame's moment (steady)
  double ui_time = 0;  // seconds since the window opened
  ImU32 accent = 0;
  bool dark = true;
  ActionHost* host = nullptr;  // set for every row the frame runs
  UnitAsks* asks = nullptr;    // the same
};

// The places of the phase table where the list's units have their rows. A
// place runs the rows of every unit that names it, in the list's order, so
// a unit names the place its rows stand at and the list orders the units of
// one place; the order of the whole frame stays the table's.
enum class DrawPlace : std::uint8_t {
  after_guides,         // after Help: the event library, the replay, the site and warning windows
  after_storm_cells,    // the zone name card, the place windows, the climatology
  after_point_windows,  // the Sensors page and the radar tools
  after_offline_pack,   // the palette editor, the digest, the feature details
  after_card_pictures,  // the station cards and the video window, whose pictures came in
  tool_windows_end,     // the follow badge, the group's last window
  over_map_end,         // the crash notice, above the rest over the map
};
enum class ApplyPlace : std::uint8_t {
  after_guides,         // after the guides' outcomes
  after_storm_cells,    // the digest, after the storm table's outcome
  after_point_windows,  // the rest of the tool windows, after the point windows'
  over_map_end,         // the last outcome over the map
};

// The names of a unit's rows in the phase table (the intake's only read
// when the unit takes answers before it draws) and their places.
struct UnitRowNames {
  std::string_view intake, draw, apply;
  DrawPlace draw_at;
  ApplyPlace apply_at;
};

}  // namespace gustline
