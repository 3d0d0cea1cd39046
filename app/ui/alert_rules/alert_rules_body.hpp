#pragma once
// The "Alert rules" window's body: the rule editor (on, name, trigger,
// threshold, place, urgency, re-fire interval, conditions, sound,
// snapshot), the backtest row, the add-rule row. It edits a copy of the
// rules and returns it; the apply writes the settings.

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/alert_rules/alert_rules_view.hpp"
#include "app/ui/widgets/window_stacks.hpp"

namespace gustline {

inline constexpr const char* kAlertRulesTitle = "Alert rules";
inline constexpr float kAlertRulesWidth = 380;  // in the side drawer

struct AlertRulesOutcome {
  std::optional<std::vector<AlertRule>> rules;  // the list as edited this frame
  std::optional<bool> mute;
  std::optional<std::string> backtest_day;
  std::optional<std::pair<std::size_t, std::chrono::year_month_day>> backtest;
  bool add_rule = false;
  std::optional<std::size_t> remove;
};
AlertRulesOutcome show_alert_rules_panel(const AlertRulesPanelView& view);

// The page in the side drawer while `open` (none: shut, or under another
// page); the header's gear flips the drawer's quick settings, which the
// panel shows.
std::optional<AlertRulesOutcome> draw_alert_rules_window(const AlertRulesPanelView& view, bool& open,
                                                         DrawerState& drawer);

}  // namespace gustline
