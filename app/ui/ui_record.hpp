#pragma once
// The items a frame drew, by label and screen rectangle, for tests that
// drive the UI like a user (the headless UI harness clicks by label). A
// widget that a test may want to reach is drawn through the helpers below;
// while no recorder is installed they cost one pointer test.

#include <string>
#include <string_view>
#include <vector>

namespace gustline {

struct UiItem {
  std::string label;
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

class UiRecorder {
 public:
  // Installs itself as the process's recorder until it is destroyed.
  UiRecorder();
  ~UiRecorder();
  UiRecorder(const UiRecorder&) = delete;
  UiRecorder& operator=(const UiRecorder&) = delete;

  // The items of the frames since the last clear, in drawing order.
  const std::vector<UiItem>& items() const { return items_; }
  void clear() { items_.clear(); }
  void add(UiItem item) { items_.push_back(std::move(item)); }

 private:
  std::vector<UiItem> items_;
};

// Records ImGui's last item under `label` when a recorder is installed.
void note_last_item(std::string_view label);
// Records the current window (between Begin and End) under its title.
void note_window(std::string_view title);

// ImGui::Button, recorded.
bool ui_button(const char* label);

}  // namespace gustline
