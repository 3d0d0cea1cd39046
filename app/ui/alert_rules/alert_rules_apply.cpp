/*
 * Carries the page's answer into the settings and the page's state, then turns a stored backtest
 * request into a background task. The two steps meet in `AlertRulesState`: the apply leaves a rule
 * index and a day there and the start takes them, so the start runs second to see this frame's
 * request and edited rules.
 */
#include "app/ui/alert_rules/alert_rules_apply.hpp"

#include <utility>

#include "app/alerts/rules.hpp"
#include "app/platform/folders.hpp"
#include "app/settings/alert_mute.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/state/settings_copy.hpp"
#include "app/tasks/rule_backtest.hpp"
#include "app/tasks/task_errors.hpp"
#include "app/ui/alert_rules/alert_rules_state.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

void alert_rules_edit(Settings& settings, const AlertRulesOutcome& outcome) {
  if (outcome.mute) set_alerts_muted(settings, *outcome.mute);
  if (outcome.rules) {
    settings.alert_rules.clear();
    for (const auto& r : *outcome.rules) settings.alert_rules.push_back(clamp_alert_rule(r));
  }
  // The index counts in the list as drawn, whose order and length the edited list keeps. Removal
  // goes before the add, or an index just past the end would hit the new rule.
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

void apply_alert_rules_outcome(AppUi& ui, AppSettings& settings, const AlertRulesOutcome& outcome) {
  AlertRulesState& state = ui.ui->alert_rules;
  if (outcome.backtest_day) state.backtest_day = *outcome.backtest_day;
  if (outcome.backtest) {
    state.backtest_rule_index = outcome.backtest->first;
    state.backtest_request = std::chrono::sys_days(outcome.backtest->second);
  }
  alert_rules_edit(settings.settings, outcome);
}

void start_rule_backtest(AppUi& ui, const AppMapState& map, const AppSettings& settings, const AppServices& app) {
  AlertRulesState& state = ui.ui->alert_rules;
  // Emptied before the checks, so a request that cannot start is dropped, not tried again next
  // frame.
  const auto day = std::exchange(state.backtest_request, std::nullopt);
  if (!day || state.backtest_rule_index >= settings.settings.alert_rules.size()) return;
  const auto& site = map.panes.at(map.active_pane).site;
  if (!site || !app.runtime) return;
  // Shared: the page's state keeps one pointer to read from, the job takes the other.
  auto progress = std::make_shared<BacktestProgress>();
  state.backtest_status = progress;
  BacktestJob job{settings.settings.alert_rules[state.backtest_rule_index], *site, *day,
                  clone_settings(settings.settings), std::move(progress)};
  // The task holds the runtime by reference, so the runtime must outlive it; the job is moved in
  // and owned.
  spawn_task(*app.runtime, "Rule backtest",
             [&runtime = *app.runtime, job = std::move(job)]() mutable { run_rule_backtest(runtime, std::move(job)); });
}

}  // namespace gustline
