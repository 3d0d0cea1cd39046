#pragma once
// The row of moment buttons over a pane: one per moment its volumes carried,
// the one on screen drawn as selected, then the tilt on screen by its
// elevation angle (PageUp and PageDown change it). The draw returns the moment clicked;
// the frame applies it to the pane.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/pane/pane.hpp"

namespace gustline {

struct AppMapState;

struct MomentRowView {
  struct Button {
    std::string_view label;  // "REF" .. "CC"
    std::uint8_t moment = 0;
    bool selected = false;
    bool operator==(const Button&) const = default;
  };
  std::vector<Button> buttons;
  // The elevation angle of the sweep on screen ("0.5°"), empty without a scan.
  std::string tilt;
};

MomentRowView moment_row_view(const Pane& pane);

// The window of pane `index`'s row ("pane moments <index>"), at the pane's
// top-left corner.
std::optional<std::uint8_t> draw_moment_row(const MomentRowView& view, std::size_t index,
                                            const PaneRect& rect);

// The clicked moment goes on screen; the pane's layer is rebuilt.
struct MomentRowOutcome {
  std::size_t pane = 0;
  std::uint8_t moment = 0;
};
void apply_moment_row_outcome(AppMapState& map, const MomentRowOutcome& outcome);

}  // namespace gustline
