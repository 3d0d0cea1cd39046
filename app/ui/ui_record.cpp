#include "app/ui/ui_record.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/ui/ui_context.hpp"
#include "app/ui/ui_glyphs.hpp"

namespace gustline {
namespace {

// The recorder attached to the current context, if any.
UiRecorder* ui_recorder() {
  const UiContextState* state = ui_context_state();
  return state ? state->recorder : nullptr;
}

// Child windows (a scrolled list) count as the window they sit in.
std::string ui_record_window_name(const ImGuiWindow* window) {
  if (window && window->RootWindow) window = window->RootWindow;
  return window && window->Name ? std::string(window->Name) : std::string();
}

// Where the next framed widget's frame will stand: a slider's or a field's
// item rectangle also holds its label, which a click must miss.
struct UiFramePlace {
  ImVec2 at;
  ImVec2 size;
};
UiFramePlace ui_next_frame_place() {
  return {ImGui::GetCursorScreenPos(), ImVec2(ImGui::CalcItemWidth(), ImGui::GetFrameHeight())};
}
void ui_record_frame(std::string_view label, const UiFramePlace& place, const ImGuiWindow* window) {
  UiRecorder* recorder = ui_recorder();
  if (!recorder) return;
  recorder->add({std::string(label), place.at.x, place.at.y, place.at.x + place.size.x,
                   place.at.y + place.size.y, ui_record_window_name(window)});
}

// A framed widget (`draw` returns what ImGui's call returned), recorded by its frame.
template <class Draw>
bool ui_framed_widget(const char* label, Draw&& draw) {
  const auto place = ui_next_frame_place();
  const bool changed = draw();
  ui_record_frame(label, place, ImGui::GetCurrentWindowRead());
  return changed;
}

void ui_record_item(UiRecorder& recorder, std::string_view label, const ImGuiWindow* window) {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  recorder.add({std::string(label), a.x, a.y, b.x, b.y, ui_record_window_name(window)});
}

}  // namespace

void note_last_item(std::string_view label) {
  if (UiRecorder* recorder = ui_recorder()) ui_record_item(*recorder, label, ImGui::GetCurrentWindowRead());
}

void note_text_at(std::string_view label, ImVec2 min, ImVec2 max) {
  UiRecorder* recorder = ui_recorder();
  if (!recorder) return;
  recorder->add(
      {std::string(label), min.x, min.y, max.x, max.y, ui_record_window_name(ImGui::GetCurrentWindowRead())});
}

void note_window(std::string_view title) {
  UiRecorder* recorder = ui_recorder();
  if (!recorder) return;
  const ImVec2 a = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  recorder->add({std::string(title), a.x, a.y, a.x + size.x, a.y + size.y,
                   ui_record_window_name(ImGui::GetCurrentWindowRead())});
}

bool ui_button(const char* label) {
  std::string shown;
  const bool pressed = ImGui::Button(drawable_label(label, shown));
  note_last_item(label);
  return pressed;
}

bool ui_card_button(const char* id, ImVec2 size) {
  const bool pressed = ImGui::InvisibleButton(id, {std::max(size.x, 1.0f), std::max(size.y, 1.0f)});
  const ImGuiID item = ImGui::GetItemID();
  // The toolkit's invisible button draws nothing, its focus frame included.
  ImGui::RenderNavHighlight({ImGui::GetItemRectMin(), ImGui::GetItemRectMax()}, item);
  return pressed;
}

bool ui_checkbox(const char* label, bool* value) {
  std::string shown;
  const bool changed = ImGui::Checkbox(drawable_label(label, shown), value);
  note_last_item(label);
  return changed;
}

bool ui_input_text_with_hint(const char* label, const char* hint, std::string* text,
                             ImGuiInputTextFlags flags) {
  return ui_framed_widget(label, [&] { return ImGui::InputTextWithHint(label, hint, text, flags); });
}

bool ui_drag_scalar(const char* label, ImGuiDataType type, void* data, float speed, const void* min,
                    const void* max, const char* format, ImGuiSliderFlags flags) {
  // A click that does not drag turns the field into a text field, which
  // keeps the keyboard: the digits typed go into it, not to the map's keys.
  ImGuiIO& io = ImGui::GetIO();
  const bool click_to_type = std::exchange(io.ConfigDragClickToInputText, true);
  const bool changed = ui_framed_widget(
      label, [&] { return ImGui::DragScalar(label, type, data, speed, min, max, format, flags); });
  io.ConfigDragClickToInputText = click_to_type;
  return changed;
}

bool ui_slider_float(const char* label, float* value, float min, float max, const char* format,
                     ImGuiSliderFlags flags) {
  return ui_framed_widget(label, [&] { return ImGui::SliderFloat(label, value, min, max, format, flags); });
}

bool ui_slider_int(const char* label, int* value, int min, int max, const char* format,
                   ImGuiSliderFlags flags) {
  return ui_framed_widget(label, [&] { return ImGui::SliderInt(label, value, min, max, format, flags); });
}

std::optional<std::size_t> ui_combo_list(const char* label, const char* preview,
                                         std::span<const std::string_view> options,
                                         std::span<const bool> selected) {
  const ImGuiWindow* owner = ImGui::GetCurrentWindowRead();
  // Once the list is open ImGui's last item is the list's window, so the
  // combo's frame is taken where BeginCombo will lay it out.
  const auto place = ui_next_frame_place();
  const bool open = ImGui::BeginCombo(label, preview);
  ui_record_frame(label, place, owner);
  if (!open) return std::nullopt;
  std::optional<std::size_t> clicked;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const std::string option(options[i]);
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::Selectable(option.c_str(), i < selected.size() && selected[i])) clicked = i;
    ImGui::PopID();
    if (UiRecorder* recorder = ui_recorder()) ui_record_item(*recorder, std::string(label) + "/" + option, owner);
  }
  ImGui::EndCombo();
  return clicked;
}

bool ui_combo(const char* label, std::size_t* current, std::span<const std::string_view> options) {
  const std::string preview = *current < options.size() ? std::string(options[*current]) : std::string();
  // std::vector<bool> has no span; a plain array of flags does.
  std::unique_ptr<bool[]> selected(new bool[options.size() + 1]());
  if (*current < options.size()) selected[*current] = true;
  const auto clicked =
      ui_combo_list(label, preview.c_str(), options, std::span<const bool>(selected.get(), options.size()));
  if (!clicked || *clicked == *current) return false;
  *current = *clicked;
  return true;
}

bool ui_filter_list_keys(std::size_t& highlight, std::size_t rows) {
  const auto pressed = [](ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), true); };
  if (ImGui::IsItemActive()) {
    if (pressed(ImGuiKey_DownArrow)) ++highlight;
    if (pressed(ImGuiKey_UpArrow) && highlight > 0) --highlight;
  }
  highlight = rows == 0 ? 0 : std::min(highlight, rows - 1);
  // A single-line field lets go of the keyboard on the frame Enter goes down.
  const bool entered = ImGui::IsItemDeactivated() &&
                       (pressed(ImGuiKey_Enter) || pressed(ImGuiKey_KeyPadEnter));
  return entered && rows > 0;
}

}  // namespace gustline
