/*
 * Draws the page from a finished view and returns what the user did as edit records, leaving the
 * settings alone. draw_placefile_manager_window gets the drawer's window and calls
 * draw_placefile_manager inside it, which draws the placefile rows, the plug-in rows and an add
 * row after each list. The row functions push toggles and interval changes at once but only note a
 * removal, which is pushed after its list's loop. No row edit therefore follows a removal from the
 * same list, and the indices drawn this frame still fit when the edits are applied in order.
 */
#include "app/ui/placefile_manager/placefile_manager_body.hpp"

#include <imgui.h>

#include <algorithm>

#include <fmt/core.h>

#include "app/ui/widgets/drawer.hpp"
#include "app/ui/widgets/load_line.hpp"
#include "app/ui/placefile_manager/placefile_manager_state.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

const ImVec4 kFailedColour{230 / 255.0f, 130 / 255.0f, 130 / 255.0f, 1.0f};
const ImVec4 kWarningColour{230 / 255.0f, 190 / 255.0f, 120 / 255.0f, 1.0f};

void text(std::string_view s) {
  // The end is passed because a string_view need not be null-terminated. The text is not used as a
  // format string, so a % in a title or URL is shown as it is.
  ImGui::TextUnformatted(s.data(), s.data() + s.size());
}
void dimmed(std::string_view s) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  text(s);
  ImGui::PopStyleColor();
}
void coloured(const ImVec4& colour, std::string_view s) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  text(s);
  ImGui::PopStyleColor();
}

void placefile_status_label(std::string_view status, bool failed) {
  // A source without a status has an empty text (layer_status_text) and gets no status line.
  if (status.empty()) return;
  if (failed)
    coloured(kFailedColour, status);
  else
    text(status);
  note_last_item("status: " + std::string(status));
}

// A row's checkbox and its remove button ("✖", hover text "Remove"), then
// the group that holds the row's labels; the caller ends the group.
std::string begin_row(std::string_view kind, std::size_t index, bool enabled, bool& enabled_changed,
                      bool& remove) {
  // ImGui hides what follows "##" but uses it for the widget's identity. Kind and index, as in
  // "plugin 2", keep the equal-looking boxes and buttons of different rows apart.
  const std::string id = fmt::format("{} {}", kind, index);
  const std::string box = "##enabled " + id;
  enabled_changed = ui_checkbox(box.c_str(), &enabled);
  ImGui::SameLine();
  remove = ui_button(("\xE2\x9C\x96##" + id).c_str());
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Remove");
  ImGui::SameLine();
  ImGui::BeginGroup();
  return id;
}

void draw_placefile_row(const PlacefileRowView& row, std::size_t index, PlacefileManagerOutcome& out,
                        std::optional<std::size_t>& remove) {
  bool toggled = false, removed = false;
  begin_row("placefile", index, row.enabled, toggled, removed);
  // The checkbox changed begin_row's own copy, so row.enabled still holds the old value and its
  // negation is the new one.
  if (toggled) out.edits.emplace_back(placefile_edit::SetPlacefileEnabled{index, !row.enabled});
  if (removed) remove = index;
  text(row.title);
  dimmed(row.url);
  placefile_status_label(row.status, row.failed);
  if (row.failed && !row.reason.empty()) {
    // A wrap position of 0 breaks the text at the right edge of the window, so a long reason runs
    // over several lines.
    ImGui::PushTextWrapPos(0);
    coloured(kFailedColour, row.reason);
    ImGui::PopTextWrapPos();
    note_last_item("error: " + row.reason);
  }
  ImGui::EndGroup();
}

void draw_add_placefile_row(const PlacefileManagerView& view, std::string& new_url,
                            PlacefileManagerOutcome& out) {
  text("URL:");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(340);
  ui_input_text_with_hint("##new placefile url", "http://\xE2\x80\xA6/placefile.txt", &new_url);
  ImGui::SameLine();
  // The view was built before this frame's typing, so the button follows the text one frame late.
  // That does no harm, because add_placefile checks the text again when the edit is applied.
  ImGui::BeginDisabled(!view.can_add_placefile);
  if (ui_button("Add##placefile")) out.edits.emplace_back(placefile_edit::AddPlacefile{new_url});
  ImGui::EndDisabled();
}

void draw_plugin_row(const PluginRowView& row, std::size_t index, PlacefileManagerOutcome& out,
                     std::optional<std::size_t>& remove) {
  bool toggled = false, removed = false;
  const std::string id = begin_row("plugin", index, row.enabled, toggled, removed);
  if (toggled) out.edits.emplace_back(placefile_edit::SetPluginEnabled{index, !row.enabled});
  if (removed) remove = index;
  text(row.name);
  dimmed(row.command_line);
  // The interval field has the same label, "##refresh", in each plug-in row; the pushed row id
  // tells the fields apart.
  ImGui::PushID(id.c_str());
  std::uint32_t refresh = row.refresh_secs;
  if (show_plugin_refresh_field(refresh, row.load))
    out.edits.emplace_back(placefile_edit::SetPluginRefresh{index, refresh});
  ImGui::PopID();
  ImGui::EndGroup();
}

void draw_add_plugin_row(const PlacefileManagerView& view, std::string& name, std::string& command,
                         PlacefileManagerOutcome& out) {
  text("Name:");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(100);
  ui_input_text_with_hint("##new plugin name", "my-plugin", &name);
  ImGui::SameLine();
  text("Command:");
  ImGui::SameLine();
  // The field takes what the Add button leaves of the row, so the button
  // ends inside the page.
  const ImGuiStyle& style = ImGui::GetStyle();
  const float add = ImGui::CalcTextSize("Add##plugin", nullptr, true).x + style.FramePadding.x * 2;
  // With 300 px left, a 30 px button and 8 px spacing the field gets 262, held to 240; with 200 px
  // left it gets 162.
  ImGui::SetNextItemWidth(std::clamp(ImGui::GetContentRegionAvail().x - add - style.ItemSpacing.x, 80.0f, 240.0f));
  ui_input_text_with_hint("##new plugin command", "python3 /path/to/plugin.py", &command);
  ImGui::SameLine();
  ImGui::BeginDisabled(!view.can_add_plugin);
  if (ui_button("Add##plugin")) out.edits.emplace_back(placefile_edit::AddPlugin{name, command});
  ImGui::EndDisabled();
}

}  // namespace

bool show_plugin_refresh_field(std::uint32_t& refresh_secs, const std::optional<LoadState>& load) {
  const std::uint32_t lo = 5, hi = 3600;
  // Works on a copy, so a stored value outside the range is shown clamped but not changed by
  // drawing alone. A stored 2 appears as 5 and stays 2 until the user edits the field.
  std::uint32_t refresh = std::clamp(refresh_secs, lo, hi);
  ImGui::SetNextItemWidth(90);
  const bool edited = ui_drag_scalar("##refresh", ImGuiDataType_U32, &refresh, 0.25f, &lo, &hi, "%u s",
                                     ImGuiSliderFlags_AlwaysClamp);
  // IsItemHovered asks about the last item drawn, so this must stay directly after the drag field.
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("How often to run it");
  refresh = std::clamp(refresh, lo, hi);
  if (load_state_text(load)) ImGui::SameLine();
  show_load_state_line(load);
  // Both tests are needed: an edit may end on the stored value, and clamping alone may make the
  // copy differ without an edit.
  if (!edited || refresh == refresh_secs) return false;
  refresh_secs = refresh;
  return true;
}

PlacefileManagerOutcome draw_placefile_manager(const PlacefileManagerView& view,
                                               PlacefileManagerBuffers& buffers) {
  PlacefileManagerOutcome out;
  std::optional<std::size_t> remove_placefile, remove_plugin;

  text(kPlacefileManagerIntro);
  ImGui::Dummy(ImVec2(0, 4));
  const float row_height = ImGui::GetTextLineHeightWithSpacing() * 3 + ImGui::GetStyle().ItemSpacing.y * 2;
  // The lower bound matters for an empty list, since BeginChild takes a height of 0 as all the
  // space that is left. With rows of 59 px, three take 177 px, while four would need 236 and
  // scroll within 200.
  const float rows_height = std::clamp(row_height * static_cast<float>(view.placefiles.size()), 1.0f, 200.0f);
  ImGui::BeginChild("placefile rows", ImVec2(0, rows_height));
  for (std::size_t i = 0; i < view.placefiles.size(); ++i) {
    draw_placefile_row(view.placefiles[i], i, out, remove_placefile);
    ImGui::Separator();
  }
  ImGui::EndChild();
  // Pushed after the loop so that toggles of this frame are applied before later rows move down by
  // one index. One slot per list means at most one removal a frame.
  if (remove_placefile) out.edits.emplace_back(placefile_edit::RemovePlacefile{*remove_placefile});
  ImGui::Dummy(ImVec2(0, 6));
  draw_add_placefile_row(view, buffers.new_url, out);
  ImGui::Dummy(ImVec2(0, 10));
  ImGui::Separator();

  text("Plugins");
  ImGui::PushTextWrapPos(0);
  text(kPluginIntro);
  coloured(kWarningColour, kPluginWarning);
  ImGui::PopTextWrapPos();
  for (std::size_t i = 0; i < view.plugins.size(); ++i) {
    const auto& row = view.plugins[i];
    draw_plugin_row(row, i, out, remove_plugin);
    if (row.error) {
      coloured(kFailedColour, *row.error);
      note_last_item("error: " + *row.error);
    }
    ImGui::Separator();
  }
  if (remove_plugin) out.edits.emplace_back(placefile_edit::RemovePlugin{*remove_plugin});
  draw_add_plugin_row(view, buffers.new_plugin_name, buffers.new_plugin_command, out);
  return out;
}


std::optional<PlacefileManagerOutcome> draw_placefile_manager_window(const PlacefileManagerView& view,
                                                                     PlacefileManagerState& state,
                                                                     DrawerState& drawer) {
  // No value means that the page was not drawn; an outcome with an empty edit list means that it
  // was drawn and the user did nothing.
  if (!state.open) return std::nullopt;
  std::optional<PlacefileManagerOutcome> out;
  auto window =
      show_side_drawer(drawer, kPlacefileManagerTitle, state.open, 0, 520, new_tool_window(kPlacefileManagerTitle));
  if (!window) return out;
  if (begin_tool_window(*window)) {
    note_window(kPlacefileManagerTitle);
    out = draw_placefile_manager(view, state.buffers);
  }
  // ImGui wants End for each Begin, even one that returned false for a collapsed window, so this
  // stands outside the if. The early return above comes before any Begin here.
  ImGui::End();
  return out;
}

}  // namespace gustline
