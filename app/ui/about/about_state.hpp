#pragma once
// The "About Gustline" page's own state: whether it is open in the drawer.

namespace gustline {

inline constexpr const char* kAboutTitle = "About Gustline";
inline constexpr float kAboutWidth = 380;

struct AboutState {
  bool open = false;
};

}  // namespace gustline
