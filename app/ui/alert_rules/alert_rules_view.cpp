/*
 * Builds what the alert rules page shows from the settings, the page's state and the progress of a
 * replay, without changing any of them. It also holds the table of trigger kinds with their
 * default thresholds and units, and the functions the page uses to switch a trigger. The panel
 * view is assembled in steps that feed each other: clamped rules first, then places, then the
 * texts, flags and backtest lists that index into those rules.
 */
#include "app/ui/alert_rules/alert_rules_view.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "app/alerts/rule_places.hpp"
#include "app/alerts/rules.hpp"
#include "app/alerts/scan_detections.hpp"
#include "app/alerts/sounds.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/alert_rules/alert_rules_state.hpp"
#include "app/ui/ui_state.hpp"
#include "base/calendar_day.hpp"

namespace gustline {
namespace {

namespace rt = rule_trigger;

bool alert_rules_same_place(const RulePlace& a, const RulePlace& b) { return a == b; }

}  // namespace

// These numbers must follow the order of the variant's alternatives, because other code compares
// them with `index()`. Any number past 6 gives a warning trigger.
RuleTrigger rule_trigger_of_kind(std::size_t kind) {
  switch (kind) {
    case 0: return rt::Tds{};
    case 1: return rt::Tbss{};
    case 2: return rt::ZdrColumn{};
    case 3: return rt::Rotation{};
    case 4: return rt::ProbSevere{};
    case 5: return rt::GlmFed{};
    case 6: return rt::GlmJump{};
    default: return rt::Warning{};
  }
}

// None means the trigger takes no threshold, and the page then offers no drag. The cases are
// variant indexes and must stay in step with the units below.
std::optional<double> trigger_threshold_default(const RuleTrigger& trigger) {
  switch (trigger.index()) {
    case 3: return 40.0;
    case 4: return 50.0;
    case 5: return 20.0;
    case 6: return 4.0;
    default: return std::nullopt;
  }
}

std::string_view trigger_threshold_unit(const RuleTrigger& trigger) {
  switch (trigger.index()) {
    case 3: return "kt Vrot";
    case 4: return "% severe";
    case 5: return "flashes";
    case 6: return "flashes/min rise";
    default: return "";
  }
}

void choose_rule_trigger(AlertRule& rule, std::size_t kind) {
  // Choosing the same kind keeps the threshold and the trigger's own data, such as a warning's
  // event text. Another kind resets both: rotation at 55 switched to ProbSevere starts at 50.
  if (rule.trigger.index() == kind) return;
  rule.trigger = rule_trigger_of_kind(kind);
  rule.threshold = trigger_threshold_default(rule.trigger);
}

// Has no early return, so choosing the kind a condition already has puts its threshold back to the
// default.
void choose_condition_trigger(RuleCondition& condition, std::size_t kind) {
  condition.trigger = rule_trigger_of_kind(kind);
  condition.threshold = trigger_threshold_default(condition.trigger);
}

AlertRule clamp_alert_rule(AlertRule rule) {
  // NaN is tested first because std::clamp would pass it through, every comparison with it being
  // false. An empty threshold stays empty.
  if (rule.threshold)
    rule.threshold = std::isnan(*rule.threshold) ? 0.0 : std::clamp(*rule.threshold, 0.0, kRuleThresholdMax);
  rule.cooldown_min = std::clamp(rule.cooldown_min, kRuleCooldownMin, kRuleCooldownMax);
  return rule;
}

std::vector<RulePlaceChoice> rule_place_choices(const Settings& settings) {
  // "Anywhere" heads the list, so there is a choice even without markers and zones. Markers are
  // matched by id and survive a new name; zones are matched by name.
  std::vector<RulePlaceChoice> out{{rule_place::Anywhere{}, "Anywhere"}};
  for (const auto& m : settings.markers)
    out.push_back({rule_place::Marker{m.id}, fmt::format("{} ({:.0f} mi)", m.name, m.alert_radius_mi)});
  for (const auto& z : settings.alert_polygons) out.push_back({rule_place::Zone{z.name}, "zone: " + z.name});
  return out;
}

// The first equal choice gives the text. A place that is not among the choices, such as a deleted
// marker, reads "(missing)".
std::string rule_place_text(const RulePlace& place, const std::vector<RulePlaceChoice>& choices) {
  for (const auto& c : choices)
    if (alert_rules_same_place(c.place, place)) return c.label;
  return "(missing)";
}

// Answers ascending indexes into the full list, not copies of the rules.
std::vector<std::size_t> backtest_scan_rules(const std::vector<AlertRule>& rules) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < rules.size(); ++i)
    if (is_scan_trigger(rules[i].trigger)) out.push_back(i);
  return out;
}

std::vector<std::string> backtest_progress_lines(const std::optional<BacktestView>& progress) {
  if (!progress) return {};
  // At least 1 is shown as the total, so a run that has not counted its volumes yet reads "0 of
  // 1", not "0 of 0".
  const auto& p = *progress;
  // The run sets its message only when it stops or ends: until then it is busy.
  if (!p.message)
    return {fmt::format("checking volume {} of {}\xE2\x80\xA6", p.done, std::max<std::uint64_t>(p.total, 1))};
  std::vector<std::string> out{*p.message};
  if (!p.fire_times.empty()) {
    std::vector<std::string> times;
    // Cut down to the minute, not rounded: 18:07:59 reads "18:07Z".
    for (const auto& t : p.fire_times) times.push_back(fmt::format("{:%H:%MZ}", std::chrono::floor<std::chrono::minutes>(t)));
    std::string line;
    for (const auto& t : times) line += (line.empty() ? "" : "  ") + t;
    out.push_back(line);
  }
  return out;
}

AlertRulesPanelView alert_rules_panel_view(const Settings& settings, std::string_view day_text,
                                           const std::optional<BacktestView>& progress,
                                           std::chrono::sys_days today, bool show_mute) {
  AlertRulesPanelView v;
  v.show_mute = show_mute;
  v.mute = settings.mute_alerts;
  for (const auto& r : settings.alert_rules) v.rules.push_back(clamp_alert_rule(r));
  v.places = rule_place_choices(settings);
  // One entry per rule in both lists, in rule order, as the page looks them up by the rule's
  // index.
  for (const auto& r : v.rules) {
    v.place_exists.push_back(rule_place_exists(r.place, settings));
    v.place_text.push_back(rule_place_text(r.place, v.places));
  }
  // The day is parsed from the text shown, so an empty field stands for today and can run at once,
  // while text that is no day leaves `day` empty.
  v.backtest_day = day_text.empty() ? fmt::format("{:%Y-%m-%d}", today) : std::string(day_text);
  v.day = base::parse_calendar_day(v.backtest_day);
  v.busy = progress && !progress->message;
  v.progress_lines = backtest_progress_lines(progress);
  v.scan_rules = backtest_scan_rules(v.rules);
  for (auto i : v.scan_rules) v.scan_names.push_back(alert_rule_display_name(v.rules[i]));
  const auto armed = std::ranges::count_if(v.rules, [](const AlertRule& r) { return r.enabled; });
  v.armed = fmt::format("{} armed of {}", armed, v.rules.size());
  return v;
}

AlertRulesPanelView alert_rules_view(const AppUi& ui, const AppSettings& settings) {
  const AlertRulesState& state = ui.ui->alert_rules;
  // The progress is read once, so the busy flag and the lines come from the same reading.
  std::optional<BacktestView> progress;
  if (state.backtest_status) progress = state.backtest_status->view();
  const auto today = std::chrono::floor<std::chrono::days>(ui.frame_times.wall);
  return alert_rules_panel_view(settings.settings, state.backtest_day, progress, today, ui.ui->drawer.quick_settings);
}

}  // namespace gustline
