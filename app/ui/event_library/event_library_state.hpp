#pragma once
// The "Event Library" window's own state.

#include "app/settings/enums.hpp"

namespace gustline {

struct EventLibraryState {
  bool open = false;
};

// The open flag of `WindowKind::Events` (none for another kind): every way
// that opens a window by its kind sets it.
inline bool* window_flag(EventLibraryState& s, WindowKind kind) {
  return kind == WindowKind::Events ? &s.open : nullptr;
}

}  // namespace gustline
