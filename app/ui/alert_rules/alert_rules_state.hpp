#pragma once
// The "Alert rules" page's own state: open, the backtest row's day as typed
// ("YYYY-MM-DD"; empty shows today), and the rule backtest: the day and rule
// the page asked for (taken by its apply row) and the progress of the
// replay under way.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include "app/settings/enums.hpp"

namespace gustline {

class BacktestProgress;  // app/tasks/rule_backtest.hpp

struct AlertRulesState {
  bool open = false;
  std::string backtest_day;
  std::optional<std::chrono::sys_days> backtest_request;
  std::size_t backtest_rule_index = 0;
  std::shared_ptr<BacktestProgress> backtest_status;
};

// The open flag of `WindowKind::AlertRules` (none for another kind): every
// way that opens a window by its kind sets it.
inline bool* window_flag(AlertRulesState& s, WindowKind kind) {
  return kind == WindowKind::AlertRules ? &s.open : nullptr;
}

}  // namespace gustline
