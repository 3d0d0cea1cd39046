#pragma once
// One storm cell on screen: the body of its attributes popover (follow, 3D
// and the sections of its attributes). The section texts are plain
// functions; the body draws them and returns what the user asked for.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "app/alerts/cell_tracking.hpp"
#include "app/settings/enums.hpp"
#include "app/ui/widgets/value_widgets.hpp"

namespace gustline {

// The present values of one field of a cell's history, oldest first.
std::vector<float> cell_sample_series(std::span<const CellSample> history, std::optional<float> CellSample::*field);
// Captioned plots of a history, one under the other: the caption in the weak
// colour, then the series' sparkline.
struct CellHistoryPlot {
  std::string_view caption;
  std::optional<float> CellSample::*field;
  ImU32 colour;
};
void draw_cell_history_plots(std::span<const CellSample> history, std::span<const CellHistoryPlot> plots,
                             float width, float height);

// "Current Position" and "Movement": label and value tiles. Distances,
// speeds and heights are in the Units setting's system.
std::vector<ValueCard> cell_position_rows(const StormCell& cell, VelocityUnit units);
std::vector<ValueCard> cell_movement_rows(const StormCell& cell, VelocityUnit units);
// "Intensity & Structure", "Hail Potential", "Features", "Error Metrics".
std::vector<ValueCard> cell_intensity_cards(const StormCell& cell, VelocityUnit units);
std::vector<ValueCard> cell_hail_cards(const StormCell& cell, VelocityUnit units);
std::vector<ValueCard> cell_features_cards(const StormCell& cell);
std::vector<ValueCard> cell_error_cards(const StormCell& cell, VelocityUnit units);
// The section titles in order; the last only for a history of 2 or more volumes.
std::vector<std::string_view> storm_attributes_sections(std::size_t history_length);

struct StormAttributesOutcome {
  bool follow_toggle_requested = false;
  bool storm_3d_requested = false;
};
// The popover's content: the two buttons and the sections, in a scroll area.
StormAttributesOutcome storm_attributes_body(bool following, const StormCell& cell,
                                             std::span<const CellSample> history, VelocityUnit units);

}  // namespace gustline
