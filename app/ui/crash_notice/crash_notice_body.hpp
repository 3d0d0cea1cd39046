#pragma once
// The notice of the last run's crash report, shown until it is dismissed.

#include <string>

namespace gustline {

inline constexpr const char* kCrashNoticeTitle = "Gustline closed unexpectedly last time";

struct CrashNoticeOutcome {
  bool dismissed = false;  // the user dismissed it or closed the window this frame
  bool operator==(const CrashNoticeOutcome&) const = default;
};

// Draws the notice window with the report.
CrashNoticeOutcome draw_crash_notice(const std::string& report);

}  // namespace gustline
