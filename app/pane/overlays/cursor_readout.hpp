#pragma once
// The text under the pointer of a pane with the inspect tool: where the point
// lies from the radar and every moment's value there, the pane's own marked.

#include <optional>
#include <string>

#include "app/pane/camera.hpp"
#include "app/settings/enums.hpp"

namespace dezova {
class DealiasReferences;
}

namespace gustline {

struct SweepBuilds;  // app/pane/pane_scan.hpp

struct CursorReadoutInput {
  const Pane* pane = nullptr;
  PaneRect rect{};
  bool inspect_tool = false;  // the map tool is Interrogate
  bool hovered = false;
  std::optional<ScreenPoint> pointer;
  bool dealias_velocity = false;
  dezova::DealiasReferences* references = nullptr;
  bool pointer_in_window = true;  // false: the pointer left the window
  // Where missing images are built: the readout lists the moments ready and
  // asks for the rest. None: built here (a record without a frame).
  const SweepBuilds* builds = nullptr;
  // The Units setting: speeds, distances and heights follow it.
  VelocityUnit units = VelocityUnit::MetersPerSecond;
};

// None unless every condition holds and some moment samples at the point.
std::optional<std::string> build_cursor_readout(const CursorReadoutInput& in);

}  // namespace gustline
