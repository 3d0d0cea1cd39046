#pragma once
// A headless ImGui for tests: a context with no renderer (the font atlas
// built, frames begun and rendered), a simulated mouse and keyboard through
// ImGuiIO, and the recorder of drawn items so a test clicks by label.

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "app/ui/ui_record.hpp"

struct ImGuiContext;

namespace test_support {

class UiHarness {
 public:
  // `width` x `height` points, the program's fonts installed.
  explicit UiHarness(float width = 1280, float height = 800);
  ~UiHarness();
  UiHarness(const UiHarness&) = delete;
  UiHarness& operator=(const UiHarness&) = delete;

  // One whole frame: NewFrame, `draw`, Render. The recorder holds this
  // frame's items afterwards.
  void frame(const std::function<void()>& draw);

  // The rectangle an item of that label had in the last frame.
  std::optional<gustline::UiItem> find(std::string_view label) const;

  // Moves the mouse onto the item, presses and releases it over two frames
  // (each running `draw`). False when no item has that label.
  bool click(std::string_view label, const std::function<void()>& draw);
  void mouse_to(float x, float y);
  void key(int imgui_key_index, bool down);

  ImGuiContext* context() const { return context_; }

 private:
  ImGuiContext* context_ = nullptr;
  gustline::UiRecorder recorder_;
};

}  // namespace test_support
