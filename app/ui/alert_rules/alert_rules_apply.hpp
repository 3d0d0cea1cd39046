#pragma once
// The one writer of the record for the "Alert rules" window: what its body
// answered, and the rule backtest it asked for.

#include "app/state/app_parts.hpp"
#include "app/ui/alert_rules/alert_rules_body.hpp"

namespace gustline {

// The day typed kept; the edited list replaces the rules (each held in
// range), then a removal, then a new rule (off, debris signature, anywhere,
// re-fire 10 min, a new id); a rule picked for a backtest leaves its index
// and day as the request. Nothing is written to the file here: the
// once-a-second autosave sees the change, so a drag does not write it
// every frame.
void apply_alert_rules_outcome(AppUi& ui, AppSettings& settings, const AlertRulesOutcome& outcome);

// Takes `backtest_request`; starts nothing when the rule index is past the
// list or the active pane has no site (the previous progress then stays),
// else a replay of that rule over the active pane's site with copies of the
// rule and the settings and a fresh progress record.
void start_rule_backtest(AppUi& ui, const AppMapState& map, const AppSettings& settings, const AppServices& services);

}  // namespace gustline
