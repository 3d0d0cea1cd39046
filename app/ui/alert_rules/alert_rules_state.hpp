#pragma once
// The "Alert rules" page's own state: open, and the backtest day being typed
// ("YYYY-MM-DD").

#include <string>

namespace gustline {

struct AlertRulesState {
  bool open = false;
  std::string backtest_day;
};

}  // namespace gustline
