#include "app/ui/alert_rules/alert_rules_apply.hpp"

#include <utility>

#include "app/platform/folders.hpp"
#include "app/settings/alert_mute.hpp"
#include "app/state/app.hpp"
#include "app/state/settings_copy.hpp"
#include "app/tasks/rule_backtest.hpp"
#include "app/tasks/task_errors.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

void alert_rules_edit(Settings& settings, const AlertRulesOutcome& outcome) {
  if (outcome.mute) set_alerts_muted(settings, *outcome.mute);
  if (outcome.rules) {
    settings.alert_rules.clear();
    for (const auto& r : *outcome.rules) settings.alert_rules.push_back(clamp_alert_rule(r));
  }
  if (outcome.remove && *outcome.remove < settings.alert_rules.size())
    settings.alert_rules.erase(settings.alert_rules.begin() + static_cast<std::ptrdiff_t>(*outcome.remove));
  if (outcome.add_rule) {
    AlertRule r;
    r.id = new_short_id();
    r.trigger = rule_trigger::Tds{};
    r.place = rule_place::Anywhere{};
    r.cooldown_min = 10;
    settings.alert_rules.push_back(std::move(r));
  }
}

}  // namespace

void apply_alert_rules_outcome(App& app, const AlertRulesOutcome& outcome) {
  if (outcome.backtest_day) app.ui->alert_rules.backtest_day = *outcome.backtest_day;
  if (outcome.backtest) {
    app.backtest_rule_index = outcome.backtest->first;
    app.backtest_request = std::chrono::sys_days(outcome.backtest->second);
  }
  alert_rules_edit(app.settings, outcome);
}

void start_rule_backtest(App& app) {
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
