#pragma once
// The frame's share of the rule backtest: a day asked for by the rule window
// becomes a replay of that rule over the active pane's site, with copies of
// the rule and the settings and a fresh progress record.

#include "app/state/app.hpp"

namespace gustline {

// Takes `backtest_request`; starts nothing when the rule index is past the
// list or the active pane has no site (the previous progress then stays).
void start_rule_backtest(App& app);

}  // namespace gustline
