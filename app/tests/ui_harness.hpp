#pragma once
// A headless ImGui for tests: a context with no renderer (the font atlas
// built, frames begun and rendered), a simulated mouse and keyboard through
// ImGuiIO, and the recorder of drawn items so a test finds items by window
// and label and clicks, types, presses keys and drags like a user.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/actions/key_actions.hpp"
#include "app/ui/ui_context.hpp"
#include "app/ui/ui_record.hpp"

struct ImGuiContext;

namespace test_support {

// A top-level window as the last frame drew it (child windows excluded).
struct DrawnWindow {
  std::string name;
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  bool popup = false;    // a popup, menu or combo list
  bool tooltip = false;
  bool background = false;  // drawn behind every other window (the map)
};

class UiHarness {
 public:
  using Draw = std::function<void()>;

  // `width` x `height` points, the program's fonts installed, ImGui's keys
  // mapped one to one onto the key-state slots (key(ImGuiKey_Enter, ...)).
  explicit UiHarness(float width = 1280, float height = 800);
  ~UiHarness();
  UiHarness(const UiHarness&) = delete;
  UiHarness& operator=(const UiHarness&) = delete;

  // The window's keyboard navigation (off unless asked, so other tests'
  // arrows stay the map's).
  void enable_keyboard_navigation();

  // One whole frame: NewFrame, `draw`, Render. The recorder holds this
  // frame's items afterwards.
  void frame(const Draw& draw);

  // The rectangle an item of that label had in the last frame; the second
  // form only among the items drawn in the window of that name.
  std::optional<gustline::UiItem> find(std::string_view label) const;
  std::optional<gustline::UiItem> find(std::string_view window, std::string_view label) const;

  // Every item the last frame drew in the window of that name, in order.
  std::vector<gustline::UiItem> items_in(std::string_view window) const;

  // Moves the mouse onto the item, presses and releases it over three frames
  // (each running `draw`) and draws one more, so the recorder holds the
  // layout after what the click changed. False when no item has that label.
  bool click(std::string_view label, const Draw& draw);
  bool click(const gustline::UiItem& item, const Draw& draw);
  // The same at a fraction of the item's width from its left edge (a slider's
  // value), at half its height.
  bool click_at(std::string_view label, float fraction, const Draw& draw);
  // Two clicks in quick succession on the item, which ImGui reads as a
  // double click (single clicks never are), then one more frame.
  bool double_click(std::string_view label, const Draw& draw);
  // Clicks the input field and types `text` into it (one frame more).
  bool type_text(std::string_view label, std::string_view text, const Draw& draw);
  // Opens the combo and picks its option (recorded as "<combo>/<option>").
  bool pick(std::string_view combo, std::string_view option, const Draw& draw);
  // Presses the item, moves the mouse by (dx, dy) in a few frames and
  // releases it there.
  bool drag(std::string_view label, float dx, float dy, const Draw& draw);

  // One key (an ImGuiKey_ value) down for a frame, then up for a frame.
  void press_key(int imgui_key, const Draw& draw);
  // A key slot down or up; going down queues a press for the next frame, as
  // the window's callbacks do.
  void key(int imgui_key_index, bool down);
  // Characters typed, for the next frame (the toolkit's and the key queue's).
  void type_characters(std::string_view text);
  void mouse_to(float x, float y);
  // The left button down or up, taking effect at the next frame.
  void mouse_button(bool down);

  // The windows the last frame drew, back to front.
  std::vector<DrawnWindow> drawn_windows() const;
  // What is wrong with the last frame's layout, one line each: a window that
  // reaches past the viewport, and two windows that overlap where neither is
  // a tooltip, a popup, the background or one that `layered` says is placed
  // over others on purpose (a toast, a popover).
  std::vector<std::string> layout_faults(const std::function<bool(const DrawnWindow&)>& layered = {}) const;
  // The items the last frame drew in the top-level window of that name, or
  // in a child of it, that reach past the rectangle the window clips its
  // content to, on the left or the right: what the window's edge cuts off.
  // One line each; none when every item fits its width.
  std::vector<std::string> items_past_side_edges(std::string_view window) const;
  // The windows drawn in front of the window of that name (later in the
  // display order, tooltips left out) that cover part of `item`, by name.
  std::vector<std::string> windows_over(const gustline::UiItem& item) const;
  // The rectangles the last frame filled on the foreground layer in exactly
  // that colour (a dim, a highlight), as (min, max) corners.
  std::vector<DrawnWindow> foreground_fills(unsigned colour) const;

  ImGuiContext* context() const { return context_; }
  // Every item of the last frame, for labels drawn more than once.
  const gustline::UiRecorder& recorder() const { return recorder_; }
  // The key presses and typed characters this frame was handed, as the shell
  // hands them to the frame (`FrameInput::keys`).
  std::span<const gustline::KeyEvent> frame_keys() const { return keys_.frame; }

 private:
  ImGuiContext* context_ = nullptr;
  gustline::UiRecorder recorder_;
  gustline::KeyQueue keys_;  // what key() and type_characters() queued, and this frame's share
  gustline::UiContextState ui_state_;  // attached to the context, holds the recorder
};

// Drawer pages and popovers stand still while it lives (the frame's motion
// switches off), so a click lands where the item was recorded; the
// switches are back on afterwards. It holds for the harness alive when it
// is made and for every harness made while it lives.
struct UiMotionOff {
  UiMotionOff();
  ~UiMotionOff();
  UiMotionOff(const UiMotionOff&) = delete;
  UiMotionOff& operator=(const UiMotionOff&) = delete;
};

// A harness whose drawer pages and popovers stand still for its whole life.
class StillUiHarness : private UiMotionOff, public UiHarness {
 public:
  using UiHarness::UiHarness;
};

}  // namespace test_support
