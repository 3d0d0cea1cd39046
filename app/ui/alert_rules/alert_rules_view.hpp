#pragma once
// What the "Alert rules" window shows: the rules held in range, their place
// choices and texts, the backtest row's day, rules and progress, and the
// armed count; with the trigger tables the editor and its apply share.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/alerts/rule_places.hpp"
#include "app/settings/settings.hpp"
#include "app/tasks/rule_backtest.hpp"

namespace gustline {

struct AppSettings;
struct AppUi;

inline constexpr double kRuleThresholdMax = 200.0;
inline constexpr std::uint16_t kRuleCooldownMin = 1;
inline constexpr std::uint16_t kRuleCooldownMax = 240;
inline constexpr std::size_t kRuleTriggerKinds = 8;

// The kinds in list order, a warning with no event text.
RuleTrigger rule_trigger_of_kind(std::size_t kind);
// 40 kt, 50 %, 20 flashes, 4 flashes/min for the four kinds that keep one.
std::optional<double> trigger_threshold_default(const RuleTrigger& trigger);
std::string_view trigger_threshold_unit(const RuleTrigger& trigger);
// A trigger chosen in a picker: its default threshold (or none) with it.
void choose_rule_trigger(AlertRule& rule, std::size_t kind);
void choose_condition_trigger(RuleCondition& condition, std::size_t kind);

// Thresholds of rules held to 0..200 and re-fire intervals to 1..240 min:
// a typed or stored value out of range (a cooldown of 0 fires on every
// volume) is taken as the nearest bound.
AlertRule clamp_alert_rule(AlertRule rule);

struct RulePlaceChoice {
  RulePlace place;
  std::string label;  // "Anywhere", "{name} ({radius:.0} mi)", "zone: {name}"
  bool operator==(const RulePlaceChoice&) const = default;
};
std::vector<RulePlaceChoice> rule_place_choices(const Settings& settings);
// The first choice naming the place, else "(missing)".
std::string rule_place_text(const RulePlace& place, const std::vector<RulePlaceChoice>& choices);

// The rules a backtest can replay (the scan triggers), by index.
std::vector<std::size_t> backtest_scan_rules(const std::vector<AlertRule>& rules);
// "checking volume {} of {}…" while it runs; then the result and the fire times.
std::vector<std::string> backtest_progress_lines(const std::optional<BacktestView>& progress);

struct AlertRulesPanelView {
  bool show_mute = false;
  bool mute = false;
  std::vector<AlertRule> rules;  // held in range
  std::vector<RulePlaceChoice> places;
  std::vector<bool> place_exists;
  std::vector<std::string> place_text;
  std::string backtest_day;  // empty: filled with today
  std::optional<std::chrono::year_month_day> day;
  bool busy = false;
  std::vector<std::size_t> scan_rules;
  std::vector<std::string> scan_names;
  std::vector<std::string> progress_lines;
  std::string armed;  // "{} armed of {}"
};
AlertRulesPanelView alert_rules_panel_view(const Settings& settings, std::string_view day_text,
                                           const std::optional<BacktestView>& progress,
                                           std::chrono::sys_days today, bool show_mute);

// The page's view from its state (the day typed, the replay's progress), the
// settings, the frame's day and the drawer's quick settings (the mute row).
AlertRulesPanelView alert_rules_view(const AppUi& ui, const AppSettings& settings);

}  // namespace gustline
