/*
 * Draws the editor page and changes its working copy in place. Picking a moment records it and
 * clears `loaded`; its table arrives with the next intake. Editing, adding, sorting and reverting
 * touch the working copy alone, while saving, importing and exporting are returned as flags for
 * the caller to carry out after drawing. The view is computed first, so the preview strip shows
 * the table as it stood before this frame's edits.
 */
#include "app/ui/palette_editor/palette_editor_body.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>
#include <imgui.h>

#include "app/ui/widgets/drawer_page.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

// The picker works on premultiplied colour; the table keeps it unmultiplied.
std::array<float, 4> palette_to_picker(const Rgba& c) {
  const float a = c[3] / 255.0f;
  return {c[0] / 255.0f * a, c[1] / 255.0f * a, c[2] / 255.0f * a, a};
}
Rgba palette_from_picker(const std::array<float, 4>& p) {
  const auto byte = [](float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  const float a = std::clamp(p[3], 0.0f, 1.0f);
  // No colour can be recovered from zero alpha, and the division below would have no meaning, so
  // this gives transparent black.
  if (a <= 0) return {0, 0, 0, 0};
  // Divides the alpha back out: red 200 at alpha 128 went to the picker as about 0.394 with 0.502,
  // and returns as 0.784, which is 200.
  return {byte(p[0] / a), byte(p[1] / a), byte(p[2] / a), byte(a)};
}

bool palette_colour_button(const char* id, Rgba& colour) {
  auto picker = palette_to_picker(colour);
  if (!ImGui::ColorEdit4(id, picker.data(),
                         ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_AlphaPreviewHalf |
                             ImGuiColorEditFlags_AlphaBar))
    return false;
  // Converted only on an edit, so a fully transparent stop that nobody touches keeps its red,
  // green and blue.
  colour = palette_from_picker(picker);
  return true;
}

}  // namespace

PaletteEditorOutcome palette_editor_body(PaletteEditorState& state) {
  PaletteEditorOutcome out;
  // Kept at 1 or more: ImGui asserts on an invisible button of zero width.
  const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  const PaletteEditorView view = palette_editor_view(state, std::size_t(width));
  ImGui::TextUnformatted("Moment");
  ImGui::SameLine();
  std::array<std::string_view, kPaletteMoments.size()> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = kPaletteMoments[i].label;
  std::array<bool, kPaletteMoments.size()> chosen{};
  chosen[view.moment] = true;
  const std::string preview(view.moment_key);
  if (auto picked = ui_combo_list("##moment", preview.c_str(), keys, chosen)) {
    // The current moment again reloads the live table too: unsaved edits go.
    state.moment = static_cast<std::uint8_t>(*picked);
    state.loaded.reset();
  }
  note_last_item("Moment");
  ImGui::Separator();
  if (view.has_table && state.table) {
    ColorTable& table = *state.table;
    // The preview strip.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton("preview", {width, 26});
    note_last_item("preview");
    ImDrawList* list = ImGui::GetWindowDrawList();
    const auto& colours = view.strip;
    for (std::size_t i = 0; i < colours.size(); ++i) {
      if (!colours[i]) continue;
      const auto& c = *colours[i];
      list->AddLine({at.x + float(i), at.y}, {at.x + float(i), at.y + 26}, IM_COL32(c[0], c[1], c[2], c[3]));
    }
    list->AddRect(at, {at.x + width, at.y + 26}, ImGui::GetColorU32(ImGuiCol_Border), 3);
    ImGui::Dummy({0, 6});
    // The stop grid.
    std::optional<std::size_t> remove;
    // Three stops make 30 + 78 = 108 points; from ten stops on the height stays at 280 and the
    // grid scrolls.
    if (ImGui::BeginChild("stops", {0, std::min(280.0f, 30.0f + 26.0f * float(table.stops.size()))}) &&
        ImGui::BeginTable("stop grid", 5)) {
      for (const char* head : {"Value", "Color", "End", "Solid"}) {
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(head);
      }
      ImGui::TableNextRow();
      for (std::size_t i = 0; i < table.stops.size(); ++i) {
        ColorStop& stop = table.stops[i];
        ImGui::PushID(static_cast<int>(i));
        ImGui::TableNextColumn();
        float value = stop.value;
        ImGui::SetNextItemWidth(90);
        if (ui_drag_scalar("##value", ImGuiDataType_Float, &value, 0.5f, nullptr, nullptr, "%.2f"))
          stop.value = finite_stop_value(value, stop.value);
        note_last_item(fmt::format("value {}", i));
        ImGui::TableNextColumn();
        palette_colour_button("##colour", stop.color);
        ImGui::TableNextColumn();
        bool has_end = stop.end_color.has_value();
        // Ticking starts the end colour from the stop's own; unticking discards it.
        if (ui_checkbox("##end", &has_end)) stop.end_color = has_end ? std::optional<Rgba>(stop.color) : std::nullopt;
        note_last_item(fmt::format("end {}", i));
        if (stop.end_color) {
          ImGui::SameLine();
          palette_colour_button("##end colour", *stop.end_color);
        }
        ImGui::TableNextColumn();
        ui_checkbox("##solid", &stop.solid);
        note_last_item(fmt::format("solid {}", i));
        ImGui::TableNextColumn();
        // Only noted here: erasing inside the loop would shift the later stops and leave `stop`
        // referring to another one or to none.
        if (ui_button("\u2716")) remove = i;
        note_last_item(fmt::format("remove {}", i));
        ImGui::PopID();
      }
      ImGui::EndTable();
    }
    // ImGui wants EndChild even when BeginChild returned false, whereas EndTable belongs only to a
    // table that began.
    ImGui::EndChild();
    if (remove && *remove < table.stops.size()) table.stops.erase(table.stops.begin() + std::ptrdiff_t(*remove));
    ImGui::Dummy({0, 4});
    if (ui_button("\u2795 Add stop")) add_palette_stop(table);
    ImGui::SameLine();
    if (ui_button("Sort by value")) sort_palette_stops(table);
    ImGui::Separator();
    out.save = ui_button("\U0001F4BE Save & apply");
    ImGui::SameLine();
    out.import = ui_button("Import .pal\u2026");
    ImGui::SameLine();
    out.export_file = ui_button("Export .pal\u2026");
    ImGui::SameLine();
    if (ui_button("Revert to default")) {
      const auto& builtin = builtin_color_tables();
      // `loaded` is left as it is, so the next intake does not put the live table back over the
      // default; the settings change only with a save.
      if (state.moment < builtin.size()) table = builtin[state.moment].table;
    }
  }
  return out;
}

std::optional<PaletteEditorOutcome> show_palette_editor_window(DrawerState& drawer, PaletteEditorState& state) {
  // Nothing is cleared here while closed, so reopening on the same moment finds `loaded` still
  // matching and shows the unsaved edits again.
  if (!state.open) return std::nullopt;
  return show_drawer_page(drawer, kPaletteEditorTitle, state.open, 0, kPaletteEditorWidth,
                          [&] { return palette_editor_body(state); });
}

}  // namespace gustline
