#pragma once
// The "About Gustline" page's own state: whether it is open in the drawer.

#include "app/settings/enums.hpp"

namespace gustline {

inline constexpr const char* kAboutTitle = "About Gustline";
inline constexpr float kAboutWidth = 380;

struct AboutState {
  bool open = false;
};

// The open flag of `WindowKind::About` (none for another kind): every way
// that opens a window by its kind sets it.
inline bool* window_flag(AboutState& s, WindowKind kind) {
  return kind == WindowKind::About ? &s.open : nullptr;
}

}  // namespace gustline
