/*
 * Draws a pair of CSV buttons and formats cross-sections and tornado tracks as CSV text. The
 * buttons themselves write no file: a click comes back as a request holding the file name, the
 * finished text and a flag that is true for saving and false for copying.
 */
#include "app/ui/windows/csv_export.hpp"

#include <algorithm>

#include <fmt/core.h>
#include <imgui.h>

#include "app/ui/ui_record.hpp"

namespace gustline {

std::optional<CsvExportRequest> show_csv_export_buttons(const CsvExportSpec& spec,
                                                        const std::function<std::string()>& text) {
  std::optional<CsvExportRequest> out;
  const std::string tip(spec.tooltip);
  const std::string save = fmt::format("Save CSV…##{}", spec.file_name);
  // `text` runs only on a click, so the table is not formatted every frame.
  if (ui_button(save.c_str())) out = CsvExportRequest{std::string(spec.file_name), text(), true};
  note_last_item("Save CSV…");
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tip.c_str());
  ImGui::SameLine();
  const std::string copy = fmt::format("Copy CSV##{}", spec.file_name);
  if (ui_button(copy.c_str())) out = CsvExportRequest{std::string(spec.file_name), text(), false};
  note_last_item("Copy CSV");
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tip.c_str());
  return out;
}

std::string write_cross_section_csv(const dezova::CrossSection& g) {
  std::string out = "height_km";
  // Floored at 2 so a single column divides by 1, not 0; 5 columns over 100 km are headed 0, 25,
  // 50, 75, 100.
  const double along = static_cast<double>(std::max<std::uint64_t>(g.columns, 2) - 1);
  for (std::uint64_t c = 0; c < g.columns; ++c)
    out += fmt::format(",{:.2f}", static_cast<double>(c) * g.length_km / along);
  out += '\n';
  const float down = static_cast<float>(std::max<std::uint64_t>(g.rows, 2) - 1);
  for (std::uint64_t r = 0; r < g.rows; ++r) {
    out += fmt::format("{:.2f}", (1.0f - static_cast<float>(r) / down) * g.top_km);
    for (std::uint64_t c = 0; c < g.columns; ++c) {
      const std::uint64_t i = r * g.columns + c;
      // An empty cell, or an index past the end, keeps its comma so later columns stay aligned.
      if (i < g.cells.size() && g.cells[i])
        out += fmt::format(",{:.1f}", *g.cells[i]);
      else
        out += ',';
    }
    out += '\n';
  }
  return out;
}

std::string write_tornado_csv(std::span<const dezova::TornadoTrack> tornadoes) {
  std::string out = "year,mag,start_lat,start_lon,end_lat,end_lon\n";
  for (const auto& t : tornadoes)
    out += fmt::format("{},{},{:.4f},{:.4f},{:.4f},{:.4f}\n", t.year, static_cast<int>(t.mag), t.slat, t.slon, t.elat,
                       t.elon);
  return out;
}

}  // namespace gustline
