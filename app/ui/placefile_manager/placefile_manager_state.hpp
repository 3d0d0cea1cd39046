#pragma once
// The Placefile Manager's own state: open, and what is being typed in its two
// add rows, kept from frame to frame so a half-typed entry survives.

#include <string>
#include "app/settings/enums.hpp"

namespace gustline {

struct PlacefileManagerBuffers {
  std::string new_url;
  std::string new_plugin_name;
  std::string new_plugin_command;
};
struct PlacefileManagerState {
  bool open = false;
  PlacefileManagerBuffers buffers;
};

// The open flag of `WindowKind::Placefiles` (none for another kind): every
// way that opens a window by its kind sets it.
inline bool* window_flag(PlacefileManagerState& s, WindowKind kind) {
  return kind == WindowKind::Placefiles ? &s.open : nullptr;
}

}  // namespace gustline
