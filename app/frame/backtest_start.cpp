/*
 * Turns a pending backtest request into a background task that owns its inputs, so later edits to
 * the settings do not reach a running replay.
 */
#include "app/frame/backtest_start.hpp"

#include "app/state/settings_copy.hpp"
#include "app/tasks/rule_backtest.hpp"
#include "app/tasks/task_errors.hpp"

namespace gustline {

void start_rule_backtest(App& app) {
  // Taken before the checks, so a request that cannot start is dropped, not tried again.
  const auto day = std::exchange(app.backtest_request, std::nullopt);
  if (!day || app.backtest_rule_index >= app.settings.alert_rules.size()) return;
  const auto& site = active_pane(app).site;
  if (!site || !app.runtime) return;
  auto progress = std::make_shared<BacktestProgress>();
  app.backtest_status = progress;
  BacktestJob job{app.settings.alert_rules[app.backtest_rule_index], *site, *day, clone_settings(app.settings),
                  std::move(progress)};
  spawn_task(*app.runtime, "Rule backtest",
             [&runtime = *app.runtime, job = std::move(job)]() mutable { run_rule_backtest(runtime, std::move(job)); });
}

}  // namespace gustline
