#pragma once
// The frame of a docked page and of a popover around a body: the drawer
// (or the popover stack) places the standard tool window, the body runs only
// while the window is shown, and the open flag comes back cleared when the
// user closed it. The body's outcome, if it ran, is returned.

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "app/ui/widgets/drawer.hpp"
#include "app/ui/widgets/popover.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {

template <class Body>
using DrawerPageResult = std::optional<std::invoke_result_t<Body&>>;

// A drawer page titled `title`, `width` points wide (`gear` 1: the header's
// quick-settings button). Nothing is drawn while another page is on top.
template <class Body>
DrawerPageResult<Body> show_drawer_page(DrawerState& drawer, std::string_view title, bool& open, std::uint8_t gear,
                                        float width, Body&& body) {
  DrawerPageResult<Body> out;
  auto window = show_side_drawer(drawer, title, open, gear, width, new_tool_window(std::string(title)));
  if (!window) return out;
  if (begin_tool_window(*window)) {
    note_window(window->title);
    out = body();
  }
  ImGui::End();
  return out;
}

// A popover under `key` titled `title`, `width` points wide (its height
// follows the content when `height` is 0), with a close button.
template <class Body>
DrawerPageResult<Body> show_popover_page(PopoverState& popovers, std::string_view key, std::string_view title,
                                         float width, float height, bool& open, Body&& body) {
  DrawerPageResult<Body> out;
  ToolWindow window = show_popover(popovers, key, new_tool_window(std::string(title)));
  if (popover_escaped(popovers, key)) {
    open = false;
    return out;
  }
  window.default_size = ImVec2(width, height);
  if (height <= 0) {
    window.fixed_size = ImVec2(width, 0);
    window.resizable = false;
  }
  if (begin_tool_window(window, &open)) {
    note_window(window.title);
    out = body();
  }
  ImGui::End();
  return out;
}

}  // namespace gustline
