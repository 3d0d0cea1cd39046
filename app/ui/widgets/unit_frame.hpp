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

struct UnitFrame {
  Instant now{};       // the frame's moment (steady)
  double ui_time = 0;  // seconds since the window opened
  ImU32 accent = 0;
  bool dark = true;
  ActionHost* host = nullptr;  // set for every row the frame runs
};

// The places of the phase table where the list's units have their rows. A
// place runs the rows of every unit that names it, in the list's order, so
// a unit names the place its rows stand at and the list orders the units of
// one place; the order of the whole frame stays the table's.
enum class DrawPlace : std::uint8_t {
  after_guides,  // after Help: the event library, the replay, the site and warning windows
};
enum class ApplyPlace : std::uint8_t {
  after_guides,  // after the guides' outcomes
};

// The names of a unit's rows in the phase table (the intake's only read
// when the unit takes answers before it draws) and their places.
struct UnitRowNames {
  std::string_view intake, draw, apply;
  DrawPlace draw_at;
  ApplyPlace apply_at;
};

}  // namespace gustline
