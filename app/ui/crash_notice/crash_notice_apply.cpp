/*
 * Carries out one frame's clicks on the crash notice, through the host and on the record.
 */
#include "app/ui/crash_notice/crash_notice_apply.hpp"

#include "app/actions/action_host.hpp"
#include "app/crash/crash_report.hpp"
#include "app/state/app_ui.hpp"

// The project page; a build may set its own.
#ifndef GUSTLINE_PROJECT_URL
#define GUSTLINE_PROJECT_URL "https://github.com/gustline/gustline"
#endif

namespace gustline {

std::string crash_issue_address() {
  return GUSTLINE_PROJECT_URL "/issues/new";
}

void apply_crash_notice_outcome(AppUi& app, const CrashNoticeOutcome& outcome, ActionHost& host) {
  // Copying comes before the reset below, so a frame that carries both a copy and a dismissal
  // still has its report.
  if (app.crash_report && outcome.copy_report) host.copy_text(*app.crash_report);
  if (outcome.open_issue) host.open_address(crash_issue_address());
  if (!outcome.dismissed) return;
  clear_last_panic_report();
  app.crash_report.reset();
}

}  // namespace gustline
