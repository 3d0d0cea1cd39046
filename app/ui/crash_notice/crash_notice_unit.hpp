#pragma once
// The last run's crash notice as a unit of the list (app/ui/units): the
// parts of the record it reads and writes, and its rows. It shows while the
// record holds a report, above the rest over the map.

#include <optional>
#include <string>

#include "app/ui/crash_notice/crash_notice_apply.hpp"
#include "app/ui/crash_notice/crash_notice_body.hpp"
#include "app/ui/widgets/unit_frame.hpp"
#include "app/ui/widgets/unit_parts.hpp"

namespace gustline {

struct CrashNoticeUnit {
  static constexpr UnitRowNames rows{
      {}, "crash notice", "crash notice outcome", DrawPlace::over_map_end, ApplyPlace::over_map_end};

  struct Parts : UnitParts<AppUi> {
    const std::optional<std::string>& report;
    template <class Record>
    explicit Parts(Record& r) : UnitParts(r), report(r.crash_report) {}
  };

  static std::optional<CrashNoticeOutcome> draw(Parts& p) {
    if (!p.report) return std::nullopt;
    return draw_crash_notice(*p.report);
  }
  static void apply(Parts& p, const CrashNoticeOutcome& outcome, const UnitFrame& frame) {
    apply_crash_notice_outcome(p.ui, outcome, *frame.host);
  }
};

}  // namespace gustline
