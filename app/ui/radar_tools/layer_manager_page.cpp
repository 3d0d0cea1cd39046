/*
 * Builds a working copy of the layer settings, draws it as editable rows, and writes it back on
 * request. The copy travels by value through show_layer_window into layer_window_body, which
 * returns it in the outcome with a flag that says whether anything was edited. Settings change
 * only in apply_layer_window_model, so edits are lost unless the caller applies a changed outcome.
 * Tooltips and note_last_item refer to the ImGui item drawn just before them, so the order of
 * calls within a row matters.
 */
#include "app/ui/radar_tools/layer_manager_page.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>
#include <imgui.h>

#include "app/pane/pane.hpp"
#include "app/render/grid_draw_order.hpp"
#include "app/ui/catalogue/command_registry.hpp"
#include "app/ui/widgets/drawer_page.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

void layer_window_tooltip(const std::string& text) {
  if (ImGui::IsItemHovered()) {
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(text.c_str());
    ImGui::EndTooltip();
  }
}

constexpr float kLayerWindowSliderWidth = 140.0f;

bool layer_window_opacity_slider(const char* id, float& opacity) {
  ImGui::SetNextItemWidth(kLayerWindowSliderWidth);
  // The empty format hides the number on the slider, so the tooltip below supplies it, already
  // with this frame's edit. The 0.05 floor stops a drag from fading a layer out completely.
  const bool edited = ui_slider_float(id, &opacity, 0.05f, 1.0f, "", ImGuiSliderFlags_AlwaysClamp);
  layer_window_tooltip(layer_opacity_tooltip(opacity));
  return edited;
}

}  // namespace

LayerWindowModel layer_window_model(const Settings& settings, const std::vector<Pane>& panes) {
  LayerWindowModel model;
  // The index is cast straight to a kind, which relies on the enum's values matching the positions
  // in its name table.
  for (std::size_t k = 0; k < EnumNames<GridOverlayKind>::names.size(); ++k) {
    const auto kind = static_cast<GridOverlayKind>(k);
    const bool on = std::any_of(panes.begin(), panes.end(), [&](const Pane& p) { return p.fields_on.contains(kind); });
    if (!on) continue;
    const auto it = settings.field_opacity.find(kind);
    const std::string_view title = catalogue_field_title(kind);
    model.fields.push_back({kind, std::string(title.empty() ? display_grid_overlay_kind(kind) : title),
                            it == settings.field_opacity.end() ? 1.0f : it->second});
  }
  model.placefiles = settings.placefiles;
  return model;
}

std::string_view placefile_row_name(std::string_view url) {
  const auto slash = url.rfind('/');
  // "a/b.txt" shows as "b.txt"; an address without a slash is shown whole.
  return slash == std::string_view::npos ? url : url.substr(slash + 1);
}

std::string layer_opacity_tooltip(float opacity) {
  return fmt::format("Opacity {:.0f}%", double(opacity) * 100.0);
}

bool draw_field_opacity_row(const std::string& label, float& opacity) {
  ImGui::TextUnformatted(label.c_str());
  // Right-aligns the slider but leaves the label at least 120 points: a content edge at 400 puts
  // it at 260, one at 200 puts it at 120 rather than 60.
  ImGui::SameLine(std::max(ImGui::GetWindowContentRegionMax().x - kLayerWindowSliderWidth, 120.0f));
  const std::string id = "##opacity " + label;
  const bool edited = layer_window_opacity_slider(id.c_str(), opacity);
  note_last_item("opacity " + label);
  return edited;
}

LayerWindowOutcome layer_window_body(LayerWindowModel model) {
  LayerWindowOutcome out;
  if (!model.fields.empty()) {
    ImGui::TextUnformatted("Field layers");
    // The |= calls the row function for every field; a short-circuiting || would stop drawing rows
    // after the first edit.
    for (auto& f : model.fields) out.changed |= draw_field_opacity_row(f.label, f.opacity);
    ImGui::Separator();
  }
  if (model.placefiles.empty()) {
    ImGui::TextDisabled("%s", "No placefiles configured \u2014 add one from Layers \u25b8 Placefile manager.");
  } else {
    ImGui::TextDisabled("%s", "Top of the list paints first (underneath).");
    ImGui::Separator();
    // A click is only remembered here and carried out after the loop, so the list keeps its order
    // while its rows are being drawn.
    std::optional<std::pair<std::size_t, std::size_t>> move;
    const std::size_t count = model.placefiles.size();
    for (std::size_t i = 0; i < count; ++i) {
      PlacefileConfig& entry = model.placefiles[i];
      // Every row reuses the same widget labels, so the index keeps their ImGui ids apart.
      ImGui::PushID(static_cast<int>(i));
      out.changed |= ui_checkbox("##on", &entry.enabled);
      note_last_item(fmt::format("on {}", i));
      ImGui::SameLine();
      const std::string name(placefile_row_name(entry.url));
      ImGui::TextUnformatted(name.c_str());
      layer_window_tooltip(entry.url);
      // Right-aligned: the slider, then the two order buttons.
      const ImGuiStyle& style = ImGui::GetStyle();
      const float button = ImGui::CalcTextSize("\u25b2").x + 2 * style.FramePadding.x;
      const float right = ImGui::GetWindowContentRegionMax().x;
      ImGui::SameLine(std::max(right - kLayerWindowSliderWidth - 2 * (button + style.ItemSpacing.x), 140.0f));
      out.changed |= layer_window_opacity_slider("##opacity", entry.opacity);
      note_last_item(fmt::format("opacity {}", i));
      ImGui::SameLine();
      ImGui::BeginDisabled(i == 0);
      if (ui_button("\u25b2")) move = std::pair{i, i - 1};
      note_last_item(fmt::format("\u25b2 {}", i));
      ImGui::EndDisabled();
      layer_window_tooltip("Paint earlier (underneath)");
      ImGui::SameLine();
      ImGui::BeginDisabled(i + 1 >= count);
      if (ui_button("\u25bc")) move = std::pair{i, i + 1};
      note_last_item(fmt::format("\u25bc {}", i));
      ImGui::EndDisabled();
      layer_window_tooltip("Paint later (on top)");
      ImGui::PopID();
    }
    // On the first row i - 1 wraps to a huge value; its button is disabled, and this range check
    // rejects such an index as well.
    if (move && move->first < count && move->second < count) {
      std::swap(model.placefiles[move->first], model.placefiles[move->second]);
      out.changed = true;
    }
  }
  out.model = std::move(model);
  return out;
}

std::optional<LayerWindowOutcome> show_layer_window(DrawerState& drawer, bool& open, LayerWindowModel model) {
  return show_drawer_page(drawer, kLayerManagerTitle, open, 0, kLayerManagerWidth,
                          [&] { return layer_window_body(std::move(model)); });
}

// Stores an opacity for each listed field, including an unedited 1.0 default, and leaves fields
// outside the model alone. The placefile list is replaced whole, so a model built from older
// settings would undo later changes to it.
void apply_layer_window_model(Settings& settings, const LayerWindowModel& model) {
  for (const auto& f : model.fields) settings.field_opacity[f.kind] = f.opacity;
  settings.placefiles = model.placefiles;
}

}  // namespace gustline
