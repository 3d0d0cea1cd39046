#pragma once
// The "Help" page's own state: whether it is open in the drawer and the
// search being typed (kept while it is shut).

#include <string>
#include "app/settings/enums.hpp"

namespace gustline {

inline constexpr const char* kHelpTitle = "Help";
inline constexpr float kHelpWidth = 380;

struct HelpState {
  bool open = false;
  std::string query;
};

// The open flag of `WindowKind::Help` (none for another kind): every way that
// opens a window by its kind sets it.
inline bool* window_flag(HelpState& s, WindowKind kind) {
  return kind == WindowKind::Help ? &s.open : nullptr;
}

}  // namespace gustline
