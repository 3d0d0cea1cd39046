#pragma once
// The notice of the last run's crash report, shown until it is dismissed.

#include <string>

namespace gustline {

inline constexpr const char* kCrashNoticeTitle = "Gustline closed unexpectedly last time";

// Draws the notice window with the report; true when the user dismissed it
// or closed the window this frame.
bool show_crash_notice(const std::string& report);

}  // namespace gustline
