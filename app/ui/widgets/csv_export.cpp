/*
 * Offers a table as CSV and writes two of the tables. Both button layouts go through
 * csv_export_button, which fills a shared optional when pressed, so a frame without a press
 * returns nothing. The writers are plain functions from data to text and do not touch the
 * interface.
 */
#include "app/ui/widgets/csv_export.hpp"

#include <algorithm>

#include <fmt/core.h>
#include <imgui.h>

#include "app/ui/ui_record.hpp"

namespace gustline {

namespace {

// One of the pair, recorded under its own text; the request when pressed.
void csv_export_button(const CsvExportSpec& spec, bool save, const std::function<std::string()>& text,
                       std::optional<CsvExportRequest>& out) {
  const char* shown = save ? "Save CSV\xE2\x80\xA6" : "Copy CSV";
  // ImGui hides what follows "##" but hashes it into the widget's id, so the pairs of two tables
  // in one window stay apart through their file names.
  const std::string label = fmt::format("{}##{}", shown, spec.file_name);
  if (ui_button(label.c_str())) out = CsvExportRequest{std::string(spec.file_name), text(), save};
  note_last_item(shown);
  // A string_view need not end in a null byte, so it is copied to a string for "%s".
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(spec.tooltip).c_str());
}

}  // namespace

std::optional<CsvExportRequest> show_csv_export_buttons(const CsvExportSpec& spec,
                                                        const std::function<std::string()>& text) {
  std::optional<CsvExportRequest> out;
  csv_export_button(spec, true, text, out);
  ImGui::SameLine();
  csv_export_button(spec, false, text, out);
  return out;
}

std::optional<CsvExportRequest> show_csv_export_buttons_at_row_end(const CsvExportSpec& spec,
                                                                   const std::function<std::string()>& text) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const auto width_of = [&](const char* label) { return ImGui::CalcTextSize(label).x + 2 * style.FramePadding.x; };
  const float pair = width_of("Copy CSV") + style.ItemSpacing.x + width_of("Save CSV\xE2\x80\xA6");
  // The left limit for the pair: just past the last item, in window coordinates. When the row is
  // too narrow the buttons start there and do not cover that item.
  const float after_last = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + style.ItemSpacing.x;
  ImGui::SameLine(std::max(ImGui::GetWindowContentRegionMax().x - pair, after_last));
  std::optional<CsvExportRequest> out;
  csv_export_button(spec, false, text, out);
  ImGui::SameLine();
  csv_export_button(spec, true, text, out);
  return out;
}

std::string write_cross_section_csv(const dezova::CrossSection& g) {
  std::string out = "height_km";
  // Counting at least 2 columns keeps the unsigned subtraction from wrapping and the divisor from
  // being 0. Five columns over 100 km give 0.00, 25.00, 50.00, 75.00 and 100.00.
  const double along = static_cast<double>(std::max<std::uint64_t>(g.columns, 2) - 1);
  for (std::uint64_t c = 0; c < g.columns; ++c)
    out += fmt::format(",{:.2f}", static_cast<double>(c) * g.length_km / along);
  out += '\n';
  const float down = static_cast<float>(std::max<std::uint64_t>(g.rows, 2) - 1);
  for (std::uint64_t r = 0; r < g.rows; ++r) {
    // Row 0 is the top: three rows under a top of 10 km are labelled 10.00, 5.00 and 0.00.
    out += fmt::format("{:.2f}", (1.0f - static_cast<float>(r) / down) * g.top_km);
    for (std::uint64_t c = 0; c < g.columns; ++c) {
      // Cells lie row by row. An index past the end is written as an empty field like a missing
      // sample, so each line keeps its column count.
      const std::uint64_t i = r * g.columns + c;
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
