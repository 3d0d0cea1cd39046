/*
 * Draws the cross-section, constant-altitude and 3D reflectivity pages of the side drawer. Each
 * show function hands its body to show_drawer_page, and the body reads a const view and returns an
 * outcome for the caller to act on. The first two outcomes carry a value only when the user
 * changed something, while the 3D one returns the whole camera, edited or not. Tooltips and
 * note_last_item refer to the latest ImGui item, so they have to follow their widget before
 * another is drawn.
 */
#include "app/ui/radar_tools/radar_tool_pages.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include <fmt/core.h>

#include "app/ui/widgets/drawer_page.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/radar_tools/xsection_axes.hpp"

namespace gustline {
namespace {

void radar_tool_picture(const ToolPicture& picture, float width, float height) {
  // Without a texture no ImGui item is added and the layout does not advance, so a caller that
  // needs the space has to reserve it.
  if (picture.texture) ImGui::Image(picture.texture, {width, height});
}

// Tests the item drawn last, so call it straight after the widget it explains.
void radar_tool_tooltip(const char* text) {
  if (ImGui::IsItemHovered()) {
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(text);
    ImGui::EndTooltip();
  }
}

// Text painted at `size` points with its top-left corner at `at`, recorded
// for the harness by its label.
void radar_tool_label(ImDrawList* list, float size, ImVec2 at, ImU32 colour, const std::string& text) {
  // FLT_MAX as the width limit and 0 as the wrap width keep the text on one line, so the recorded
  // rectangle matches what is painted.
  const ImVec2 extent = ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0, text.c_str());
  list->AddText(ImGui::GetFont(), size, at, colour, text.c_str());
  note_text_at(text, at, {at.x + extent.x, at.y + extent.y});
}
ImVec2 radar_tool_text_size(float size, const std::string& text) {
  return ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0, text.c_str());
}

// The section picture between its axes: heights up the left, distances
// from A along the bottom, each tick labelled; the top height and the last
// distance carry their unit, so the picture reads without the header.
void cross_section_panel(const CrossSectionWindowView& view) {
  const XsectionAxes& axes = view.axes;
  // Labels take 80% of the current font size but never less than 10 points: a 20 point font gives
  // 16, a 12 point font gives 10 rather than 9.6.
  const float label = std::max(10.0f, ImGui::GetFontSize() * 0.8f);
  constexpr float kTick = 4, kGap = 3;
  const auto height_text = [&](std::size_t i) {
    std::string t = axes.heights[i].label;
    if (i + 1 == axes.heights.size()) t += fmt::format(" {}", axes.height_unit);
    return t;
  };
  const auto distance_text = [&](std::size_t i) {
    std::string t = axes.distances[i].label;
    if (i + 1 == axes.distances.size()) t += fmt::format(" {}", axes.distance_unit);
    return t;
  };
  // The widest height label, unit included, decides how far the picture moves right, so it has to
  // be measured before anything is placed. With a widest label of 30 points the gutter is 30 + 4 +
  // 3 + 2 = 39, which leaves 2 points free at the left edge.
  float gutter = 0;
  for (std::size_t i = 0; i < axes.heights.size(); ++i)
    gutter = std::max(gutter, radar_tool_text_size(label, height_text(i)).x);
  gutter += kTick + kGap + 2;
  const auto size = xsection_panel_size(ImGui::GetContentRegionAvail().x);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Half a label above the picture, so the top height's label is not cut.
  const ImVec2 p0{at.x + gutter, at.y + label * 0.5f};
  // The gutter is taken out of the panel's width while the height stays as it was; the floor of 1
  // keeps the picture's width positive in a very narrow panel.
  const float width = std::max(size.width - gutter, 1.0f), height = size.height;
  const ImVec2 p1{p0.x + width, p0.y + height};
  ImGui::SetCursorScreenPos(p0);
  radar_tool_picture(view.picture, width, height);
  // Reserves the picture's rectangle when there is no texture, so the note below still describes
  // an item of that size and place.
  if (!view.picture.texture) ImGui::Dummy({width, height});
  note_last_item("section image");

  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImU32 ink = IM_COL32(200, 200, 200, 255), rule = IM_COL32(150, 150, 150, 255);
  list->AddLine({p0.x, p0.y}, {p0.x, p1.y}, rule);
  list->AddLine({p0.x, p1.y}, {p1.x, p1.y}, rule);
  for (std::size_t i = 0; i < axes.heights.size(); ++i) {
    // Positions are fractions measured from the bottom, while screen y grows downward: 0.25 of a
    // 200 point picture lies 50 points above p1.y.
    const float y = p1.y - axes.heights[i].at * height;
    list->AddLine({p0.x - kTick, y}, {p0.x, y}, rule);
    const std::string t = height_text(i);
    const ImVec2 e = radar_tool_text_size(label, t);
    radar_tool_label(list, label, {p0.x - kTick - kGap - e.x, y - e.y * 0.5f}, ink, t);
  }
  for (std::size_t i = 0; i < axes.distances.size(); ++i) {
    const float x = p0.x + axes.distances[i].at * width;
    list->AddLine({x, p1.y}, {x, p1.y + kTick}, rule);
    const std::string t = distance_text(i);
    const ImVec2 e = radar_tool_text_size(label, t);
    // Centred under its tick, but never past either end of the picture.
    const float left = std::clamp(x - e.x * 0.5f, p0.x - e.x * 0.5f, p1.x - e.x);
    radar_tool_label(list, label, {left, p1.y + kTick + 1}, ink, t);
  }
  // The ends of the line the user drew.
  radar_tool_label(list, label, {p0.x + 2, p1.y - 14 - label}, ink, "A");
  const std::string b = "B";
  radar_tool_label(list, label, {p1.x - 2 - radar_tool_text_size(label, b).x, p1.y - 14 - label}, ink, b);
  // Lines and labels painted through the draw list take no layout space. Going back to the start
  // and adding one Dummy over picture, ticks and labels makes the caption begin below them.
  ImGui::SetCursorScreenPos(at);
  ImGui::Dummy({size.width, p1.y + kTick + 1 + label - at.y});
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::PushTextWrapPos(0);
  const char* caption = "A\u2192B left to right; height increases upward. Gaps = no beam coverage.";
  ImGui::TextUnformatted(caption);
  note_last_item(caption);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

}  // namespace

CrossSectionOutcome draw_cross_section_body(const CrossSectionWindowView& view) {
  CrossSectionOutcome out;
  ImGui::TextUnformatted(view.header.c_str());
  for (std::size_t i = 0; i < kXsectionMoments.size(); ++i) {
    const auto& choice = kXsectionMoments[i];
    if (i > 0) ImGui::SameLine();
    // Held in a constant so that the colour push and pop stay paired whatever the click does.
    const bool selected = std::uint8_t(choice.moment) == view.moment;
    if (selected) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    const std::string label(choice.name);
    const bool clicked = ui_button(label.c_str());
    if (selected) ImGui::PopStyleColor();
    radar_tool_tooltip(std::string(choice.hover).c_str());
    if (clicked) {
      // The pick works on a local copy because the view is read-only; the outcome gets a moment
      // only if the pick reports a change.
      auto moment = static_cast<dezova::Moment>(view.moment);
      bool changed = false;
      pick_xsection_moment(moment, changed, choice.moment);
      if (changed) out.moment = static_cast<std::uint8_t>(moment);
    }
  }
  cross_section_panel(view);
  return out;
}

std::optional<CrossSectionOutcome> show_cross_section_window(DrawerState& drawer, bool& open,
                                                             const CrossSectionWindowView& view) {
  return show_drawer_page(drawer, kCrossSectionTitle, open, 0, kCrossSectionWidth,
                          [&] { return draw_cross_section_body(view); });
}

float cappi_image_side(float available_width) {
  // std::clamp would pass NaN straight through, so a width that is not finite takes the smallest
  // side. Otherwise 300 stays 300 and 900 becomes 420.
  if (!std::isfinite(available_width)) return 200.0f;
  return std::clamp(available_width, 200.0f, 420.0f);
}

void cappi_no_volume_notice() {
  ImGui::TextDisabled("%s", "No volume loaded in the active pane.");
  note_last_item("No volume loaded in the active pane.");
}

CappiOutcome cappi_slice_panel(const CappiWindowView& view) {
  CappiOutcome out;
  ImGui::TextUnformatted("Altitude");
  ImGui::SameLine();
  float height = view.height_km;
  // The slider edits a copy, and the outcome is filled only when the height really differs from
  // the view's.
  if (ui_slider_float("##altitude", &height, 0.5f, 15.0f, "%.1f km") && height != view.height_km)
    out.height_km = height;
  note_last_item("Altitude");
  const std::string across = fmt::format("{:.0f} km across \u00b7 reflectivity \u00b7 north up", kCappiSpanKm);
  ImGui::TextUnformatted(across.c_str());
  ImGui::Separator();
  const float side = cappi_image_side(ImGui::GetContentRegionAvail().x);
  radar_tool_picture(view.picture, side, side);
  note_last_item("cappi image");
  ImGui::TextDisabled("%s", "Constant-altitude PPI; gaps = no beam coverage at this height.");
  return out;
}

void open_cappi_slice_window(DrawerState& drawer, bool& open) {
  // Uses the same title as show_cappi_slice_window, so notice and slice appear as one page, with
  // different widths. The returned true is not used.
  show_drawer_page(drawer, kCappiTitle, open, 0, kCappiNoticeWidth, [] {
    cappi_no_volume_notice();
    return true;
  });
}

std::optional<CappiOutcome> show_cappi_slice_window(DrawerState& drawer, bool& open, const CappiWindowView& view) {
  return show_drawer_page(drawer, kCappiTitle, open, 0, kCappiWidth, [&] { return cappi_slice_panel(view); });
}

void set_volume3d_only_above(Volume3dCamera& camera, bool on) {
  // Minus infinity stands for "no threshold", and the panel tests for it with isfinite. Switching
  // on starts at kHailCoreDbz, not at the value used before.
  camera.threshold = on ? kHailCoreDbz : -std::numeric_limits<float>::infinity();
}

// Each axis holds its low end at an even index and its high end at the next one. A pair of 0.7,
// 0.3 becomes 0.3, 0.7; ordered pairs stay as they are.
void order_volume3d_slab(Volume3dCamera& camera) {
  for (std::size_t axis = 0; axis < 3; ++axis)
    if (camera.crop[2 * axis] > camera.crop[2 * axis + 1])
      std::swap(camera.crop[2 * axis], camera.crop[2 * axis + 1]);
}

Volume3dOutcome reflectivity_3d_panel(const Volume3dWindowView& view, ImDrawCallback paint, void* paint_data) {
  Volume3dOutcome out;
  // All edits go to this copy, so the caller has to store the returned camera for them to last
  // into the next frame.
  out.camera = view.camera;
  Volume3dCamera& cam = out.camera;
  ImGui::TextDisabled("%s", "Drag to orbit \u00b7 scroll to zoom \u00b7 max-intensity projection");
  // The threshold row.
  bool only_above = std::isfinite(cam.threshold);
  if (ui_checkbox("Only above", &only_above)) set_volume3d_only_above(cam, only_above);
  radar_tool_tooltip("Hide everything weaker, so cores stand alone");
  // Tested again after the checkbox, so the slider appears or disappears in the same frame as the
  // click.
  if (std::isfinite(cam.threshold)) {
    ImGui::SameLine();
    ImGui::SetNextItemWidth(160);
    float dbz = cam.threshold;
    // Keeps hi from falling below lo, which std::clamp requires: a range of 20 to 5 becomes 20 to
    // 20.
    const float lo = view.value_range[0], hi = std::max(view.value_range[0], view.value_range[1]);
    if (ui_slider_float("##threshold", &dbz, lo, hi, "%.0f dBZ", ImGuiSliderFlags_AlwaysClamp))
      cam.threshold = std::clamp(dbz, lo, hi);
    note_last_item("threshold");
    ImGui::SameLine();
    if (ui_button("Hail core")) cam.threshold = kHailCoreDbz;
    radar_tool_tooltip("45 dBZ \u2014 the usual floor for a hail core");
  }
  // The quality row.
  ImGui::TextUnformatted("Quality");
  constexpr std::array<const char*, 3> kQualityNames = {"Low", "Medium", "High"};
  for (std::size_t i = 0; i < kVolume3dQualities.size(); ++i) {
    ImGui::SameLine();
    const bool selected = cam.samples == kVolume3dQualities[i];
    // The explicit size limits each choice to its text; by default a Selectable would fill the
    // rest of the row.
    if (ImGui::Selectable(kQualityNames[i], selected, 0, ImGui::CalcTextSize(kQualityNames[i])) && !selected)
      cam.samples = kVolume3dQualities[i];
    note_last_item(kQualityNames[i]);
    radar_tool_tooltip(fmt::format("{} samples per pixel", kVolume3dQualities[i]).c_str());
  }
  // The slab.
  const bool slice_open = ImGui::CollapsingHeader("Slice");
  note_last_item("Slice");
  if (slice_open) {
    constexpr std::array<const char*, 3> kAxes = {"E\u2013W", "N\u2013S", "Up "};
    for (std::size_t axis = 0; axis < 3; ++axis) {
      ImGui::PushID(static_cast<int>(axis));
      ImGui::TextUnformatted(kAxes[axis]);
      ImGui::SameLine();
      ImGui::SetNextItemWidth(140);
      ui_slider_float("##low", &cam.crop[2 * axis], 0.0f, 1.0f, "", ImGuiSliderFlags_AlwaysClamp);
      ImGui::SameLine();
      ImGui::SetNextItemWidth(140);
      ui_slider_float("##high", &cam.crop[2 * axis + 1], 0.0f, 1.0f, "", ImGuiSliderFlags_AlwaysClamp);
      ImGui::PopID();
    }
    // Runs once all the sliders are drawn, so a low end dragged to 0.8 past a high end of 0.5
    // leaves this panel as 0.5, 0.8.
    order_volume3d_slab(cam);
    if (ui_button("Whole volume")) cam.crop = {0, 1, 0, 1, 0, 1};
  }
  // The view: the rest of the window, orbited by dragging and zoomed by the wheel.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImVec2 room = ImGui::GetContentRegionAvail();
  if (!view.has_volume) {
    ImGui::TextDisabled("%s", "No volume built yet \u2014 show a radar volume in the active pane.");
  } else if (room.x >= 1 && room.y >= 1) {
    // ImGui does not accept an invisible button of zero size, hence the check for at least one
    // point each way. The button gives the view hover and drag handling without painting over it.
    ImGui::InvisibleButton("volume view", room);
    note_last_item("volume view");
    const ImGuiIO& io = ImGui::GetIO();
    // The button stays active while held, so a drag begun in the view goes on when the pointer
    // leaves it. A threshold of 0 turns the camera from the first movement.
    if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0))
      orbit_volume3d_camera(cam, io.MouseDelta.x, io.MouseDelta.y, 0, 1);
    if (ImGui::IsItemHovered() && io.MouseWheel != 0) orbit_volume3d_camera(cam, 0, 0, io.MouseWheel * 50, 1);
    out.view = PaneRect{at.x, at.y, at.x + room.x, at.y + room.y};
    if (paint) {
      ImDrawList* list = ImGui::GetWindowDrawList();
      // The callback runs later, when ImGui's draw lists are rendered, so paint_data must stay
      // valid until then. The reset that follows has the backend restore its own render state for
      // whatever is drawn next.
      list->AddCallback(paint, paint_data);
      list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    }
  }
  return out;
}

std::optional<Volume3dOutcome> show_cross_section_3d_window(DrawerState& drawer, bool& open,
                                                            const Volume3dWindowView& view, ImDrawCallback paint,
                                                            void* paint_data) {
  return show_drawer_page(drawer, kVolume3dTitle, open, 0, kVolume3dWidth,
                          [&] { return reflectivity_3d_panel(view, paint, paint_data); });
}

}  // namespace gustline
