#pragma once
// The load-state line of a source entry (a placefile's row, a layer's
// notice): how its last load went, as a text and its colour.

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>

namespace gustline {

// A source entry's last load for the load-state line.
struct LoadState {
  bool failed = false;
  std::optional<std::uint64_t> items;
};
// "failed" in (230, 130, 130), else "<n> items", else "loading…"; nothing
// for no state.
struct LoadStateText {
  std::string text;
  std::optional<ImU32> colour;
};
std::optional<LoadStateText> load_state_text(const std::optional<LoadState>& state);

void show_load_state_line(const std::optional<LoadState>& state);

}  // namespace gustline
