#pragma once
// What the crash notice's buttons do: "Copy report" puts the report on the
// clipboard, "Open an issue" opens the tracker's new-issue page, and a
// dismissal removes the report, from the disk and from the record, so the
// notice does not come back.

#include <string>

#include "app/ui/crash_notice/crash_notice_body.hpp"

namespace gustline {

struct AppUi;
class ActionHost;

// The project's page for a new issue.
std::string crash_issue_address();

void apply_crash_notice_outcome(AppUi& app, const CrashNoticeOutcome& outcome, ActionHost& host);

}  // namespace gustline
