#pragma once
// What the crash notice's dismissal does: the report is gone, from the disk
// and from the record, so the notice does not come back.

#include "app/ui/crash_notice/crash_notice_body.hpp"

namespace gustline {

struct App;

void apply_crash_notice_outcome(App& app, const CrashNoticeOutcome& outcome);

}  // namespace gustline
