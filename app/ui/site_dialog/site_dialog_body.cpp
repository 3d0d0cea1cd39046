/*
 * Draws a filter bar and a table of radar sites, and gathers what the user did in this frame into
 * one outcome for other code to apply. The rows come in already filtered and sorted, so a filter
 * or order changed here shows once the caller builds the rows again. Picks and stars are reported
 * by site identifier and not by row number, so they still hold after the list is rebuilt.
 */
#include "app/ui/site_dialog/site_dialog_body.hpp"

#include <algorithm>

#include <fmt/core.h>
#include <imgui.h>

#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

constexpr float kSiteFilterReserve = 130, kSiteFilterMin = 80;

// The text is made before the click is handled, so the arrow moves on the next draw. The part from
// ## on is not displayed but counts towards the button's ID.
void site_dialog_sort_cell(SiteDialogState& dialog, std::string_view label, SiteSortKey key) {
  const std::string text = site_sort_label(label, key, dialog) + "##sort" + std::string(label);
  const bool clicked = ImGui::Button(text.c_str());
  note_last_item(label);  // found by its column's name, arrow or not
  if (clicked) click_site_sort(dialog, key);
}

}  // namespace

// From the starting order, distance ascending, a click on City gives City ascending and a second
// click City descending.
void click_site_sort(SiteDialogState& dialog, SiteSortKey key) {
  const auto k = static_cast<std::uint8_t>(key);
  if (dialog.sort_key == k) {
    dialog.reverse = !dialog.reverse;
  } else {
    dialog.sort_key = k;
    dialog.reverse = false;
  }
}

SiteDialogOutcome site_dialog_body(SiteDialogState& dialog, const std::vector<SiteRow>& rows) {
  SiteDialogOutcome out;
  ImGui::TextUnformatted("Filter:");
  ImGui::SameLine();
  // Keeps 130 points free for the two buttons: with 300 left the field takes 170, with 150 it
  // takes its minimum of 80 and not 20.
  ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - kSiteFilterReserve, kSiteFilterMin));
  // From the window's second frame: on its first it has no size to lay out in.
  if (dialog.focus_filter && !ImGui::IsWindowAppearing()) {
    // Cleared at once so that focus is asked for a single time; otherwise the field would take the
    // keyboard back on each frame.
    dialog.focus_filter = false;
    // Applies to the next item, so it has to stay directly before the filter input.
    ImGui::SetKeyboardFocusHere();
  }
  // An edited filter will give another list, in which the old index would mean a different site,
  // so the highlight returns to the top.
  if (ui_input_text_with_hint("##site filter", "", &dialog.filter)) dialog.highlight = 0;
  const std::size_t highlight_before = dialog.highlight;
  // The row is read without a bounds check, which relies on the helper answering true only while
  // the highlight lies inside the rows; with an empty list there is nothing to pick.
  if (ui_filter_list_keys(dialog.highlight, rows.size())) out.pick = rows[dialog.highlight].id;
  // The earlier value was taken after the filter's reset to 0, so typing does not count as a move
  // and does not scroll the table.
  const bool moved_by_key = dialog.highlight != highlight_before;
  ImGui::SameLine();
  if (ui_button("None")) out.clear_site = true;
  ImGui::SameLine();
  if (ui_button("Home")) out.home_site = true;
  ImGui::Separator();

  constexpr ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY | ImGuiTableFlags_SizingFixedFit;
  // EndTable must not be called when BeginTable returns false. What the filter bar gathered is
  // still returned.
  if (!ImGui::BeginTable("sites", 6, flags)) return out;
  ImGui::TableSetupScrollFreeze(0, 1);
  ImGui::TableSetupColumn("★", ImGuiTableColumnFlags_WidthFixed, 28);
  ImGui::TableSetupColumn("ID", ImGuiTableColumnFlags_WidthFixed, 56);
  ImGui::TableSetupColumn("City", ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn("St", ImGuiTableColumnFlags_WidthFixed, 40);
  ImGui::TableSetupColumn("Type", ImGuiTableColumnFlags_WidthFixed, 70);
  ImGui::TableSetupColumn("Dist", ImGuiTableColumnFlags_WidthFixed, 80);
  ImGui::TableNextRow(ImGuiTableRowFlags_Headers, 22);
  ImGui::TableSetColumnIndex(0);
  ImGui::TextUnformatted("★");
  ImGui::TableSetColumnIndex(1);
  site_dialog_sort_cell(dialog, "ID", SiteSortKey::Id);
  ImGui::TableSetColumnIndex(2);
  site_dialog_sort_cell(dialog, "City", SiteSortKey::City);
  ImGui::TableSetColumnIndex(3);
  site_dialog_sort_cell(dialog, "St", SiteSortKey::State);
  ImGui::TableSetColumnIndex(4);
  // SiteSortKey has no value for the network, so this heading is plain text and not a button.
  ImGui::TextUnformatted("Type");
  ImGui::TableSetColumnIndex(5);
  site_dialog_sort_cell(dialog, "Dist", SiteSortKey::Distance);

  for (std::size_t i = 0; i < rows.size(); ++i) {
    const SiteRow& row = rows[i];
    ImGui::TableNextRow(ImGuiTableRowFlags_None, 20);
    // The "##row" and star labels repeat from row to row; the index makes their IDs distinct.
    ImGui::PushID(static_cast<int>(i));
    ImGui::TableSetColumnIndex(0);
    const std::string star = std::string(row.preset ? "★" : "☆") + "##star";
    if (ImGui::SmallButton(star.c_str())) out.toggle_preset = row.id;
    note_last_item("star " + row.id);
    ImGui::TableSetColumnIndex(1);
    // The whole row answers a click, behind the star.
    const bool highlighted = i == dialog.highlight;
    if (ImGui::Selectable("##row", highlighted,
                          ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap))
      out.pick = row.id;
    // Scrolls to the item just drawn, so it belongs right after the selectable; 0.5 puts the row
    // in the middle of the view.
    if (highlighted && moved_by_key) ImGui::SetScrollHereY(0.5f);
    note_last_item("row " + row.id);
    // The selectable has no visible label, so the identifier is written on its line without a gap.
    ImGui::SameLine(0, 0);
    ImGui::TextUnformatted(row.id.c_str(), row.id.c_str() + row.id.size());
    ImGui::TableSetColumnIndex(2);
    ImGui::TextUnformatted(row.city.c_str(), row.city.c_str() + row.city.size());
    ImGui::TableSetColumnIndex(3);
    ImGui::TextUnformatted(row.state.c_str(), row.state.c_str() + row.state.size());
    ImGui::TableSetColumnIndex(4);
    // A string_view need not end in a null character, so the end is passed along.
    ImGui::TextUnformatted(row.network.data(), row.network.data() + row.network.size());
    ImGui::TableSetColumnIndex(5);
    const std::string dist = fmt::format("{:.0f} km", row.distance_km);
    ImGui::TextUnformatted(dist.c_str(), dist.c_str() + dist.size());
    ImGui::PopID();
  }
  ImGui::EndTable();
  // A star clicked on a row is a star, not a pick.
  if (out.toggle_preset && out.pick == out.toggle_preset) out.pick.reset();
  // A star and a pick can still leave together when they name different sites, as when one row's
  // star is clicked in the frame Enter picks another.
  return out;
}


std::optional<SiteDialogOutcome> draw_site_dialog(std::optional<SiteDialogState>& dialog,
                                                  const std::vector<SiteRow>& rows) {
  if (!dialog) return std::nullopt;
  std::optional<SiteDialogOutcome> out;
  bool open = true;
  // Until the side drawer hosts it, the dialog is a window of its own.
  // In the middle, below the pill and right of the panel's column, above the time bar.
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(display.x / 2, 80), ImGuiCond_FirstUseEver, ImVec2(0.5f, 0));
  // The height follows the display within limits: 1080 gives 600, 700 gives 500, and 300 gives
  // 200. It is a first-use default, so a size the user chose stays.
  ImGui::SetNextWindowSize(ImVec2(460, std::min(600.0f, std::max(200.0f, display.y - 200))),
                           ImGuiCond_FirstUseEver);
  if (ImGui::Begin(kSiteDialogTitle, &open)) {
    note_window(kSiteDialogTitle);
    out = site_dialog_body(*dialog, rows);
  }
  // ImGui wants End after every Begin, also when Begin returned false for a collapsed window.
  ImGui::End();
  // Done last because the body works on this state; an outcome from the closing frame is still
  // returned.
  if (!open) dialog.reset();
  return out;
}

}  // namespace gustline
