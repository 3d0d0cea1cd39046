#pragma once
// The alert rules window as a unit of the list (app/ui/units): the parts of
// the record it reads and writes, and its rows. The rule backtest the
// window asked for starts after its outcome, every frame.

#include "app/ui/alert_rules/alert_rules_apply.hpp"
#include "app/ui/alert_rules/alert_rules_state.hpp"
#include "app/ui/alert_rules/alert_rules_view.hpp"
#include "app/ui/widgets/unit_frame.hpp"
#include "app/ui/widgets/unit_parts.hpp"

namespace gustline {

struct AlertRulesUnit {
  static constexpr UnitRowNames rows{
      {}, "alert rules", "alert rules outcome", DrawPlace::after_guides, ApplyPlace::after_guides};

  using Parts =
      UnitParts<AlertRulesState, DrawerState, AppUi, const AppMapState, AppSettings, const AppServices>;

  static std::optional<AlertRulesOutcome> draw(Parts& p) {
    if (!p.state.open) return std::nullopt;
    return draw_alert_rules_window(alert_rules_view(p.ui, p.settings), p.state.open, p.drawer);
  }
  static void apply(Parts& p, const AlertRulesOutcome& outcome) {
    apply_alert_rules_outcome(p.ui, p.settings, outcome);
  }
  // Every frame, after the outcome (none or one).
  static void settle(Parts& p) { start_rule_backtest(p.ui, p.map, p.settings, p.services); }
};

}  // namespace gustline
