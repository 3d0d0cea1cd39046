#pragma once
// One storm cell on screen: the body of its attributes popover (follow, 3D
// and the sections of its attributes), the chase card over the map in chase
// mode, and the follow badge. The row and card texts are plain functions; the
// bodies draw them and return what the user asked for.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>

#include "app/alerts/cell_tracking.hpp"
#include "app/ui/windows/value_widgets.hpp"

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

// "Current Position" and "Movement": label and value tiles.
std::vector<ValueCard> cell_position_rows(const StormCell& cell);
std::vector<ValueCard> cell_movement_rows(const StormCell& cell);
// "Intensity & Structure", "Hail Potential", "Features", "Error Metrics".
std::vector<ValueCard> cell_intensity_cards(const StormCell& cell);
std::vector<ValueCard> cell_hail_cards(const StormCell& cell);
std::vector<ValueCard> cell_features_cards(const StormCell& cell);
std::vector<ValueCard> cell_error_cards(const StormCell& cell);
// The section titles in order; the last only for a history of 2 or more volumes.
std::vector<std::string_view> storm_attributes_sections(std::size_t history_length);

struct StormAttributesOutcome {
  bool follow_toggle_requested = false;
  bool storm_3d_requested = false;
};
// The popover's content: the two buttons and the sections, in a scroll area.
StormAttributesOutcome storm_attributes_body(bool following, const StormCell& cell,
                                             std::span<const CellSample> history);

// The chase card's inputs, computed by the frame.
struct ChaseHudInput {
  std::string cell_id;
  bool danger = false;
  ImU32 danger_colour = IM_COL32(230, 70, 70, 255);
  ImU32 normal_colour = IM_COL32(90, 160, 255, 255);
  double distance_km = 0, bearing_deg = 0, speed_kt = 0;
  double closest_km = 0, closest_minutes = 0, escape_deg = 0, motion_deg = 0;
  double lon = 0, lat = 0;  // the user
};
struct ChaseHudCardView {
  std::string title;
  std::vector<std::pair<std::string, std::string>> rows;  // label, value
};
ChaseHudCardView chase_hud_card_view(const ChaseHudInput& in);
// The card's content (the frame opens the area).
void chase_hud_card(const ChaseHudInput& in);
// One row: the label small and grey, the value strong.
void chase_hud_row(std::string_view label, std::string_view value);

// The badge's content: a button while following (true when clicked: stop
// following), else the hint as plain text.
bool follow_badge(bool following, std::string_view text);
// "⌖ Following K3  ✕".
std::string follow_badge_text(std::string_view cell_id);

}  // namespace gustline
