#pragma once
// The "Alert rules" window's own state: the backtest row's day as typed
// ("YYYY-MM-DD"; empty shows today). Its open flag is the window flag of
// its kind.

#include <string>

namespace gustline {

struct AlertRulesState {
  std::string backtest_day;
};

}  // namespace gustline
