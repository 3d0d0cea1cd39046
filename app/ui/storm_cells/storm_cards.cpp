/*
 * Turns one storm cell into label and value cards and draws them, with two buttons, as the
 * popover's body. storm_attributes_body takes the titles from storm_attributes_sections, and each
 * open section's title decides which builder supplies its cards. The builders format values
 * through the small helpers at the top, which convert units and put a dash for what is missing.
 * The cell and its history are only read; clicks leave as flags in the outcome for the caller to
 * act on.
 */
#include "app/ui/storm_cells/storm_cards.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "app/pane/overlays/display_units.hpp"
#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_text.hpp"
#include "base/number_text.hpp"

namespace gustline {
namespace {

// Folds NaN and infinity into "absent", so the helpers that follow have a single missing case to
// handle.
std::optional<float> storm_cards_finite(std::optional<float> v) {
  if (v && std::isfinite(*v)) return v;
  return std::nullopt;
}

// A whole number and its unit, or "—" with no unit.
std::string storm_cards_whole(std::optional<float> v, std::string_view unit) {
  const auto k = storm_cards_finite(v);
  return k ? base::fixed_number(*k, 0) + std::string(unit) : std::string("—");
}

// The product's nautical miles in the screen's distance unit.
std::optional<float> storm_cards_distance(std::optional<float> nm, const ScreenUnit& unit) {
  const auto k = storm_cards_finite(nm);
  if (!k) return std::nullopt;
  // Goes through kilometres, the base that per_base scales from: 10 nautical miles are 18.52 km
  // before the screen's unit is applied.
  return static_cast<float>(*k * kKmPerNauticalMile * unit.per_base);
}

std::string storm_cards_aloft(std::optional<float> kft, VelocityUnit units) {
  const auto k = storm_cards_finite(kft);
  return k ? screen_aloft_text(*k, units) : std::string("—");
}

// Coordinates are plain doubles, so a non-finite value is the only sign of a missing one.
std::string storm_cards_coordinate(double v) {
  return std::isfinite(v) ? base::fixed_number(v, 3) + "°" : std::string("—");
}

// An integer cannot be NaN, so presence is the whole test; a present 0 reads "0%", not a dash.
std::string storm_cards_percent(std::optional<std::int32_t> v) {
  return v ? fmt::format("{}%", *v) : std::string("—");
}

// The empty items have no width and only add space above and below the cards.
void storm_cards_section(std::span<const ValueCard> cards) {
  ImGui::Dummy({0, 2});
  show_value_cards(cards);
  ImGui::Dummy({0, 4});
}

// Expects a history that storm_attributes_sections found long enough. The plots take the width
// available, up to 300.
void storm_cards_trends(std::span<const CellSample> history) {
  const std::array<CellHistoryPlot, 3> plots{{{"Max dBZ", &CellSample::max_dbz, IM_COL32(255, 140, 90, 255)},
                                              {"Cell top", &CellSample::top_kft, IM_COL32(120, 200, 140, 255)},
                                              {"Cell-based VIL", &CellSample::vil, IM_COL32(90, 170, 255, 255)}}};
  ImGui::Dummy({0, 2});
  draw_cell_history_plots(history, plots, std::min(ImGui::GetContentRegionAvail().x, 300.0f), 34);
  ImGui::Dummy({0, 4});
}

}  // namespace

// The member pointer selects the field. Samples without it are left out and the rest close up: 50,
// none, 55 gives two neighbouring values, so indexes no longer match the history's.
std::vector<float> cell_sample_series(std::span<const CellSample> history, std::optional<float> CellSample::*field) {
  std::vector<float> out;
  for (const CellSample& s : history)
    if (const auto v = s.*field) out.push_back(*v);
  return out;
}

void draw_cell_history_plots(std::span<const CellSample> history, std::span<const CellHistoryPlot> plots,
                             float width, float height) {
  for (const CellHistoryPlot& p : plots) {
    // The push has to be popped before the sparkline and the next caption, or the style stack
    // would grow with each plot.
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    // Both ends are passed because a string_view need not end in a null character.
    ImGui::TextUnformatted(p.caption.data(), p.caption.data() + p.caption.size());
    ImGui::PopStyleColor();
    draw_sparkline(cell_sample_series(history, p.field), p.colour, width, height);
  }
}

std::vector<ValueCard> cell_position_rows(const StormCell& cell, VelocityUnit units) {
  // Number and suffix both come from this one unit, so they cannot disagree.
  const ScreenUnit distance = screen_distance_unit(units);
  return {{"Latitude", storm_cards_coordinate(cell.lat)},
          {"Longitude", storm_cards_coordinate(cell.lon)},
          {"Range", storm_cards_whole(storm_cards_distance(cell.range_nm, distance), " " + std::string(distance.text))},
          {"Bearing", storm_cards_whole(cell.azimuth_deg, "°")}};
}

std::vector<ValueCard> cell_movement_rows(const StormCell& cell, VelocityUnit units) {
  const ScreenUnit speed = screen_speed_unit(units);
  std::optional<float> shown;
  // Dividing by the knots constant gives metres per second, the base that per_base scales from: 20
  // kt is about 10.3 m/s before scaling.
  if (const auto kt = storm_cards_finite(cell.movement_kt))
    shown = static_cast<float>(*kt * (speed.per_base / kKnotsPerMetrePerSecond));
  return {{"Speed", storm_cards_whole(shown, " " + std::string(speed.text))}, {"Direction", storm_cards_whole(cell.movement_deg, "°")}};
}

std::vector<ValueCard> cell_intensity_cards(const StormCell& cell, VelocityUnit units) {
  std::string base = storm_cards_aloft(cell.base_kft, units);
  // The mark needs a finite base as well as the flag, so a missing base stays a bare dash and
  // never becomes "<—".
  if (storm_cards_finite(cell.base_kft) && cell.base_below) base = "<" + base;
  return {{"Max dBZ", format_optional_value(storm_cards_finite(cell.max_dbz), 0, " dBZ")},
          {"Max ref hgt", storm_cards_aloft(cell.max_dbz_height_kft, units)},
          {"Cell top", storm_cards_aloft(cell.top_kft, units)},
          {"Cell base", std::move(base)},
          {"Cell-based VIL", format_optional_value(storm_cards_finite(cell.vil), 0, "")}};
}

std::vector<ValueCard> cell_hail_cards(const StormCell& cell, VelocityUnit units) {
  const auto size = storm_cards_finite(cell.hail_in);
  return {{"POH", storm_cards_percent(cell.poh)},
          {"POSH", storm_cards_percent(cell.posh)},
          {"Max size", size ? screen_hail_text(*size, units) : std::string("—")}};
}

// Absent entries read "None" here, not the dash that missing numbers get.
std::vector<ValueCard> cell_features_cards(const StormCell& cell) {
  return {{"TVS", cell.tvs.value_or("None")}, {"Mesocyclone", cell.meso.value_or("None")}};
}

// Errors keep one decimal, where the cell's range is shown as a whole number.
std::vector<ValueCard> cell_error_cards(const StormCell& cell, VelocityUnit units) {
  const ScreenUnit distance = screen_distance_unit(units);
  const std::string unit = " " + std::string(distance.text);
  return {{"Forecast error", format_optional_value(storm_cards_distance(cell.forecast_error_nm, distance), 1, unit)},
          {"Mean error", format_optional_value(storm_cards_distance(cell.mean_error_nm, distance), 1, unit)}};
}

// The titles double as keys: storm_attributes_body compares their text to choose a section's
// content, and a title it does not know is drawn as trends. Change a title in both places. The
// views point at literals, so they outlive the call.
std::vector<std::string_view> storm_attributes_sections(std::size_t history_length) {
  std::vector<std::string_view> out{"Current Position",  "Movement",      "Intensity & Structure",
                                    "Hail Potential", "Features", "Error Metrics"};
  if (history_length >= 2) out.push_back("Trends (per volume)");
  return out;
}

StormAttributesOutcome storm_attributes_body(bool following, const StormCell& cell,
                                             std::span<const CellSample> history, VelocityUnit units) {
  StormAttributesOutcome out;
  // Dear ImGui wants EndChild whatever BeginChild returns, so nothing may return early in between.
  // A size of zero takes the space that is left.
  ImGui::BeginChild("storm_attributes", ImVec2(0, 0), false, ImGuiWindowFlags_NavFlattened);
  // The label depends on the following state but the flag does not: a click asks for a toggle, and
  // the caller decides which way it goes.
  if (ui_button(following ? "Following ✓ (tap to stop)" : "⌖ Follow")) out.follow_toggle_requested = true;
  hover_text("Keep the camera centered on this cell as it moves through each new volume");
  if (ui_button("▦ See in 3D")) out.storm_3d_requested = true;
  hover_text(
      "Open the raymarched volume cropped to this storm — the whole box at once is a wall of echo you then have to "
      "hunt through");
  if (!cell.partial.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(230, 170, 40, 255));
    // The product's text goes in as an argument, so a percent sign in it is not read as a format.
    ImGui::TextWrapped("Partial product: %s", cell.partial.c_str());
    ImGui::PopStyleColor();
  }
  for (const std::string_view title : storm_attributes_sections(history.size())) {
    // CollapsingHeader needs a null-terminated string, which a string_view does not promise.
    const std::string label(title);
    const bool open = ImGui::CollapsingHeader(label.c_str(), ImGuiTreeNodeFlags_DefaultOpen);
    // Comes straight after the header, before the section's content adds items of its own.
    note_last_item(label);
    if (!open) continue;
    if (title == "Current Position") storm_cards_section(cell_position_rows(cell, units));
    else if (title == "Movement") storm_cards_section(cell_movement_rows(cell, units));
    else if (title == "Intensity & Structure") storm_cards_section(cell_intensity_cards(cell, units));
    else if (title == "Hail Potential") storm_cards_section(cell_hail_cards(cell, units));
    else if (title == "Features") storm_cards_section(cell_features_cards(cell));
    else if (title == "Error Metrics") storm_cards_section(cell_error_cards(cell, units));
    else storm_cards_trends(history);
  }
  ImGui::EndChild();
  return out;
}

}  // namespace gustline
