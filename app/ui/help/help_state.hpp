#pragma once
// The "Help" page's own state: whether it is open in the drawer and the
// search being typed (kept while it is shut).

#include <string>

namespace gustline {

inline constexpr const char* kHelpTitle = "Help";
inline constexpr float kHelpWidth = 380;

struct HelpState {
  bool open = false;
  std::string query;
};

}  // namespace gustline
