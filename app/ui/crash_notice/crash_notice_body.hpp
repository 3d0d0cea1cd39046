#pragma once
// The notice of the last run's crash report, shown until it is dismissed:
// the report as selectable text, a button that copies it, and a link to
// report it.

#include <string>

namespace gustline {

inline constexpr const char* kCrashNoticeTitle = "Gustline closed unexpectedly last time";
inline constexpr const char* kCrashNoticeLine = "Here is what it left behind. Nothing in it identifies you.";

struct CrashNoticeOutcome {
  bool dismissed = false;   // the user dismissed it or closed the window this frame
  bool copy_report = false;  // "Copy report": the report to the clipboard; the notice stays
  bool open_issue = false;   // "Open an issue": the tracker's new-issue page in the browser
  bool operator==(const CrashNoticeOutcome&) const = default;
};

// Draws the notice window with the report.
CrashNoticeOutcome draw_crash_notice(const std::string& report);

}  // namespace gustline
