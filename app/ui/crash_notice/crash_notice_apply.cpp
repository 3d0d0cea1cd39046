#include "app/ui/crash_notice/crash_notice_apply.hpp"

#include "app/crash/crash_report.hpp"
#include "app/state/app.hpp"

namespace gustline {

void apply_crash_notice_outcome(App& app, const CrashNoticeOutcome& outcome) {
  if (!outcome.dismissed) return;
  clear_last_panic_report();
  app.crash_report.reset();
}

}  // namespace gustline
