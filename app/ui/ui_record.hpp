#pragma once
// The items a frame drew, by window, label and screen rectangle, for tests
// that drive the UI like a user (the headless UI harness clicks, types and
// drags by label). Every widget a user can operate is drawn through the
// helpers below; they record into the recorder attached to the current ImGui
// context's state (app/ui/ui_context), and cost one pointer test without.

#include <imgui.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gustline {

struct UiItem {
  std::string label;
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  // The title of the window it was drawn in (ImGui's name, "##" part and
  // all); a combo's options carry the window of the combo.
  std::string window;
};

class UiRecorder {
 public:
  UiRecorder() = default;
  UiRecorder(const UiRecorder&) = delete;
  UiRecorder& operator=(const UiRecorder&) = delete;

  // The items of the frames since the last clear, in drawing order.
  const std::vector<UiItem>& items() const { return items_; }
  void clear() { items_.clear(); }
  void add(UiItem item) { items_.push_back(std::move(item)); }

 private:
  std::vector<UiItem> items_;
};

// Records ImGui's last item under `label` when a recorder is attached.
void note_last_item(std::string_view label);
// Records a text painted on a draw list (no item of its own) by the
// rectangle it covers on screen, in the current window.
void note_text_at(std::string_view label, ImVec2 min, ImVec2 max);
// Records the current window (between Begin and End) under its title.
void note_window(std::string_view title);

// ImGui's widgets, each recorded under its label.
bool ui_button(const char* label);
bool ui_checkbox(const char* label, bool* value);
// A card drawn by hand over an invisible button of `size`: it takes clicks,
// and Tab, the arrows and Enter or Space, and shows the keyboard's focus
// with the theme's highlight frame. Not recorded (the caller names it).
bool ui_card_button(const char* id, ImVec2 size);
bool ui_input_text_with_hint(const char* label, const char* hint, std::string* text,
                             ImGuiInputTextFlags flags = 0);
bool ui_drag_scalar(const char* label, ImGuiDataType type, void* data, float speed, const void* min = nullptr,
                    const void* max = nullptr, const char* format = nullptr, ImGuiSliderFlags flags = 0);
bool ui_slider_float(const char* label, float* value, float min, float max, const char* format = "%.3f",
                     ImGuiSliderFlags flags = 0);
bool ui_slider_int(const char* label, int* value, int min, int max, const char* format = "%d",
                   ImGuiSliderFlags flags = 0);
// A combo over `options`: the combo is recorded under `label`, and while its
// list is open each option under "<label>/<option>". True when the user
// picked an option other than the current one.
bool ui_combo(const char* label, std::size_t* current, std::span<const std::string_view> options);
// The same with its own closed text and any number of options drawn
// selected (equal names select together); the option clicked, if any.
std::optional<std::size_t> ui_combo_list(const char* label, const char* preview,
                                         std::span<const std::string_view> options,
                                         std::span<const bool> selected);

// A filter field over a list, worked from the keyboard: called right after
// the field, it moves `highlight` with Up and Down while the field is
// active (kept inside the `rows` shown) and is true when Enter left the
// field with a row to take.
bool ui_filter_list_keys(std::size_t& highlight, std::size_t rows);

}  // namespace gustline
