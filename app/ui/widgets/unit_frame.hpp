#pragma once
// What the frame hands every unit's rows besides the record's parts: the
// frame's moment, the toolkit's clock, the theme's accent and the host that
// carries out what reaches past the record (the clipboard, the browser).
// A unit's rows read these, never a clock or the theme of their own.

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

// The names of a unit's rows in the phase table (the intake's only read
// when the unit takes answers before it draws).
struct UnitRowNames {
  std::string_view intake, draw, apply;
};

}  // namespace gustline
