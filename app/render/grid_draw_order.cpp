/*
 * Finds a kind's place in the fixed stacking by a linear search of GRID_DRAW_ORDER; the stage
 * follows from that 1-based place, so a kind absent from the table gets 0 and counts as under.
 */
#include "app/render/grid_draw_order.hpp"

#include "app/settings/enums.hpp"

namespace gustline {

std::size_t grid_draw_position(GridOverlayKind kind) {
  for (std::size_t i = 0; i < GRID_DRAW_ORDER.size(); ++i)
    if (GRID_DRAW_ORDER[i] == kind) return i + 1;
  return 0;
}

GridStage grid_stage(GridOverlayKind kind) {
  return grid_draw_position(kind) <= kGridUnderCount ? GridStage::under : GridStage::over;
}

std::string_view display_grid_overlay_kind(GridOverlayKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  const auto& names = EnumNames<GridOverlayKind>::names;
  return i < names.size() ? names[i] : std::string_view("Unknown");
}

}  // namespace gustline
