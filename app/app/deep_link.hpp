#pragma once

#include <string_view>

namespace gustline {

// Leaves a deep link for the window of this process in GUSTLINE_GOTO.
void set_goto_env(std::string_view link);

}  // namespace gustline
