#pragma once
// The "Alert rules" page's own state: open, and the backtest row's day as
// typed ("YYYY-MM-DD"; empty shows today).

#include <string>

namespace gustline {

struct AlertRulesState {
  bool open = false;
  std::string backtest_day;
};

}  // namespace gustline
