/*
 * Turns the form and an optional score report into ready-made strings and rows, then draws them
 * with ImGui. `verification_view_model` does the formatting and filtering, and
 * `draw_verification_body` lays out its result. Neither changes the form: what the user typed,
 * ticked or clicked goes back in a `VerificationOutcome`, and the caller has to store it for the
 * next frame to show it. The view and the `report` pointer passed to the drawing should come from
 * the same result, as the tiles use one and the CSV the other.
 */
#include "app/ui/windows/verification_window.hpp"

#include <imgui.h>

#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/alerts/feature_time.hpp"
#include "app/ui/drawer/tool_window.hpp"
#include "app/ui/ui_record.hpp"
#include "base/number_text.hpp"

namespace gustline {
namespace {

ImVec4 verification_colour(const std::array<std::uint8_t, 3>& c) {
  return ImVec4(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
}

// Floors to whole seconds, so a time with a fraction moves to the second it lies in, before 1970
// too.
std::chrono::sys_seconds verification_seconds(base::UtcTime t) {
  return std::chrono::floor<std::chrono::seconds>(t);
}

// A clickable row in its colour; true when clicked.
bool verification_row(const VerificationRow& row, int id, const char* tooltip) {
  // Rows with the same text would share one ImGui id, so the caller's number keeps them apart.
  ImGui::PushID(id);
  ImGui::PushStyleColor(ImGuiCol_Text, verification_colour(row.good ? kVerifiedRowColour : kMissedRowColour));
  const bool clicked = ImGui::Selectable(row.text.c_str());
  ImGui::PopStyleColor();
  note_last_item(row.text);
  // The tooltip goes through "%s" so that a percent sign in it is not read as a format.
  if (tooltip && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tooltip);
  ImGui::PopID();
  return clicked;
}

}  // namespace

void show_stat_tile(const VerificationTile& tile) {
  // The group makes value and label one item, so the hover test below covers both.
  ImGui::BeginGroup();
  ui_sized_text(tile.value, 20, ImGui::GetColorU32(ImGuiCol_Text));
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextUnformatted(tile.label.c_str());
  ImGui::PopStyleColor();
  ImGui::EndGroup();
  note_last_item(tile.label);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tile.tooltip.c_str());
  // Leaves the cursor on the tile's row. Whoever draws the last tile must end that row.
  ImGui::SameLine(0, 12);
}

VerificationViewModel verification_view_model(const VerificationFormState& form,
                                              const std::optional<dezova::VerificationStats>& report,
                                              const date::time_zone* zone) {
  VerificationViewModel v;
  v.loading = form.loading;
  v.error = form.status;
  v.unwarned_only = form.unwarned_only;
  v.show_warnings = !form.unwarned_only;
  // Without a report only the form's fields are filled in, and `has_result` stays false.
  if (!report) return v;
  const auto& r = *report;
  v.has_result = true;
  // The ratios become whole percents except CSI: a `pod` of 0.834 reads "83%", a `csi` of 0.417
  // reads "0.42".
  v.tiles = {
      {"POD", fmt::format("{:.0f}%", r.pod * 100),
       "Probability of detection \xE2\x80\x94 the share of storm reports that had a warning out"},
      {"FAR", fmt::format("{:.0f}%", r.far * 100),
       "False alarm ratio \xE2\x80\x94 the share of warnings nothing verified"},
      {"CSI", fmt::format("{:.2f}", r.csi),
       "Critical success index \xE2\x80\x94 one number that punishes both misses and false alarms"},
      {"avg lead", fmt::format("{:.0f} min", r.avg_lead_min),
       "Mean minutes between a warning going out and the first report that verified it"},
  };
  v.summary = fmt::format(
      "{}/{} warnings verified \xC2\xB7 {} reports ({} warned, {} missed) \xC2\xB7 mean polygon {:.0f} km\xC2\xB2",
      r.events_verified, r.events_total, r.reports_total, r.warned_reports, r.unwarned_reports, r.avg_size_km2);
  if (v.show_warnings)
    for (const auto& e : r.events) {
      const auto at = verification_seconds(e.issue);
      const std::string lead = e.lead_min ? fmt::format("{} min lead", *e.lead_min) : "no verifying report";
      // The sign repeats in text what the row colour says. An `eventid` of 7 is padded to "0007".
      v.warnings.push_back({fmt::format("{} {}-{:04}  {}  \xE2\x80\x94 {}  ({})", e.verified ? "+" : "x",
                                        e.phenomena, e.eventid, format_feature_time_and_gpx(at, zone, true), lead,
                                        fmt::join(e.counties, ", ")),
                            e.verified, e.lon, e.lat, at});
    }
  for (const auto& rep : r.reports) {
    // The filter drops rows only; the tiles and the summary still count the whole report.
    if (form.unwarned_only && rep.warned) continue;
    const auto at = verification_seconds(rep.valid);
    const std::string magnitude = rep.magnitude ? " " + base::plain_number(*rep.magnitude) : "";
    // Three cases: no warning, a warning with a known lead, and a warning without one. The test is
    // for presence, so a lead of 0 still reads "warned 0 min ahead".
    const std::string warned = !rep.warned     ? "NOT WARNED"
                               : rep.lead_min ? fmt::format("warned {} min ahead", *rep.lead_min)
                                              : "warned";
    v.reports.push_back({fmt::format("{}  {}{}  {} \xE2\x80\x94 {}", format_feature_time_and_gpx(at, zone, true),
                                     rep.kind, magnitude, rep.city, warned),
                         rep.warned, rep.lon, rep.lat, at});
  }
  return v;
}

VerificationOutcome draw_verification_body(const VerificationViewModel& view, const VerificationFormState& form,
                                           const dezova::VerificationStats* report) {
  VerificationOutcome out;
  // The query row: office, day, "Verify", and the spinner line while a fetch runs.
  ImGui::TextUnformatted("Office:");
  ImGui::SameLine();
  // The input edits a copy because the form is const. `out.office` is set only in a frame where
  // the input reports a change, so an empty optional means "leave it as it is".
  std::string office = form.office;
  ImGui::SetNextItemWidth(56);
  if (ui_input_text_with_hint("##verify_office", "", &office)) out.office = office;
  ImGui::SameLine();
  ImGui::TextUnformatted("Day (UTC):");
  ImGui::SameLine();
  std::string day = form.day;
  ImGui::SetNextItemWidth(96);
  if (ui_input_text_with_hint("##verify_day", "", &day)) out.day = day;
  ImGui::SameLine();
  out.refresh = ui_button("Verify");
  if (view.loading) {
    ImGui::SameLine();
    show_spinner_line("Scoring warnings\xE2\x80\xA6");
  }
  // The error does not end the drawing: an earlier result can stand below it.
  if (view.error) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(240 / 255.0f, 120 / 255.0f, 120 / 255.0f, 1.0f));
    ImGui::TextUnformatted(view.error->c_str());
    ImGui::PopStyleColor();
  }
  // With no result yet, the explanation takes the place of everything below the query row.
  if (!view.has_result) {
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(
        "Scored against storm reports by the Iowa Environmental Mesonet's Cow service \xE2\x80\x94 the same "
        "arbitration the published numbers use.");
    ImGui::PopTextWrapPos();
    return out;
  }
  ImGui::Separator();
  for (const auto& t : view.tiles) show_stat_tile(t);
  // The export buttons finish the row the last tile left open; without a report `NewLine` has to
  // do it.
  if (report)
    out.csv = show_csv_export_buttons_at_row_end(kVerificationCsv,
                                                 [&] { return dezova::write_verification_csv(*report); });
  else
    ImGui::NewLine();
  ImGui::TextUnformatted(view.summary.c_str());
  ImGui::Separator();
  bool unwarned = view.unwarned_only;
  if (ui_checkbox("Unwarned reports only", &unwarned)) out.unwarned_only = unwarned;
  // Size 0, 0 takes the rest of the window, so the lists scroll while the form and the scores stay
  // in place.
  ImGui::BeginChild("verification lists", ImVec2(0, 0), false);
  // One counter runs through both lists: after 3 warnings the first report gets id 3, so no two
  // rows share an id.
  int id = 0;
  if (view.show_warnings) {
    ImGui::TextUnformatted("Warnings");
    for (const auto& row : view.warnings)
      if (verification_row(row, id++, "Click to fly there at the moment it was issued")) out.fly_to = row;
    ImGui::Dummy(ImVec2(0, 6));
  }
  ImGui::TextUnformatted("Storm reports");
  for (const auto& row : view.reports)
    if (verification_row(row, id++, nullptr)) out.fly_to = row;
  ImGui::EndChild();
  return out;
}

}  // namespace gustline
