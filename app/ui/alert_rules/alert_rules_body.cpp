/*
 * Draws the alert rules page in immediate mode and collects what the user did into one outcome.
 * The panel copies the view's rules, lets the widgets edit the copy in place, and hands the whole
 * list back only if some widget reported a change. Deleting, adding and backtesting are answered
 * as separate requests, because they are carried out after the drawing. The helpers return whether
 * they changed their rule, and the panel gathers those answers in one flag. Widget ids carry the
 * rule's index, and a condition's also its own, so equal widgets of different rules stay apart.
 */
#include "app/ui/alert_rules/alert_rules_body.hpp"

#include <imgui.h>

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "app/alerts/rules.hpp"
#include "app/alerts/sounds.hpp"
#include "app/ui/widgets/drawer_page.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

namespace rt = rule_trigger;

// Speaks for the item drawn last, so it must directly follow its widget. The text goes through
// "%s" so that a percent sign in it is not read as a format.
void alert_rules_tooltip(const char* text) {
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

// A drag format for a value with its unit: "%" in the unit doubled.
std::string alert_rules_drag_format(std::string_view unit) {
  // The result is a printf format, so a bare "%" in the unit would start a conversion. "% severe"
  // gives "%.0f %% severe", and a value of 50 is shown as "50 % severe".
  std::string out = "%.0f ";
  for (char c : unit) out += c == '%' ? std::string("%%") : std::string(1, c);
  return out;
}

// Answers the position picked in `labels`, or none. `selected` may be shorter than `labels`, the
// rest then being unmarked, but must not be longer.
std::optional<std::size_t> alert_rules_combo(const std::string& id, const std::string& preview,
                                              const std::vector<std::string>& labels,
                                              const std::vector<bool>& selected, float width) {
  std::vector<std::string_view> names(labels.begin(), labels.end());
  // A vector<bool> packs its bits and cannot be viewed as a span of bool, so the marks are copied
  // into a plain array, which starts all false.
  std::unique_ptr<bool[]> marks(new bool[names.size() + 1]());
  for (std::size_t i = 0; i < selected.size(); ++i) marks[i] = selected[i];
  ImGui::SetNextItemWidth(width);
  return ui_combo_list(id.c_str(), preview.c_str(), names, std::span<const bool>(marks.get(), names.size()));
}

// The position of a label is the trigger's kind number, so a pick from this list can go straight
// to the functions that choose a trigger by kind.
std::vector<std::string> alert_rules_trigger_labels() {
  std::vector<std::string> out;
  for (std::size_t k = 0; k < kRuleTriggerKinds; ++k) out.emplace_back(trigger_label(rule_trigger_of_kind(k)));
  return out;
}

// The threshold drag of a rule (held to 0..200) or a condition (no bounds).
bool alert_rules_threshold(const std::string& id, const RuleTrigger& trigger, std::optional<double>& threshold,
                            bool bounded) {
  // A trigger without a default has no threshold at all: it gets a dash and never reports a
  // change.
  const auto fallback = trigger_threshold_default(trigger);
  if (!fallback) {
    ImGui::TextDisabled("\xE2\x80\x94");
    return false;
  }
  // An empty threshold is shown as the trigger's default but stays empty until the user drags. A
  // rotation rule without one shows 40 and still stores none.
  double v = threshold.value_or(*fallback);
  if (bounded) v = std::clamp(v, 0.0, kRuleThresholdMax);
  const double lo = 0.0, hi = kRuleThresholdMax;
  const auto format = alert_rules_drag_format(trigger_threshold_unit(trigger));
  ImGui::SetNextItemWidth(110);
  // Null bounds leave a condition's drag unlimited. For a rule the always-clamp flag holds typed
  // values to the range too, not only dragged ones.
  const bool changed =
      ui_drag_scalar(id.c_str(), ImGuiDataType_Double, &v, 1.0f, bounded ? &lo : nullptr,
                     bounded ? &hi : nullptr, format.c_str(), bounded ? ImGuiSliderFlags_AlwaysClamp : 0);
  if (changed) threshold = bounded ? std::clamp(v, 0.0, kRuleThresholdMax) : v;
  return changed;
}

// The conditions cell of rule i; true when the rule changed.
bool alert_rules_conditions(AlertRule& rule, std::size_t i, const std::vector<std::string>& trigger_labels) {
  bool changed = false;
  const std::vector<std::string> combine_labels = {"and also", "and either"};
  const std::size_t current = rule.combine == RuleCombine::Or ? 1 : 0;
  // Picking the entry already in force is not a change, so it does not cause the list to be sent
  // back.
  if (const auto pick = alert_rules_combo(fmt::format("##rule_combine{}", i), combine_labels[current],
                                           combine_labels, {current == 0, current == 1}, 90);
      pick && *pick != current) {
    rule.combine = *pick == 1 ? RuleCombine::Or : RuleCombine::And;
    changed = true;
  }
  // Only noted inside the loop and carried out after it: erasing at once would shift the later
  // conditions and leave `c` referring to the wrong one.
  std::optional<std::size_t> removal;
  for (std::size_t j = 0; j < rule.conditions.size(); ++j) {
    auto& c = rule.conditions[j];
    ImGui::SameLine();
    std::vector<bool> selected(kRuleTriggerKinds);
    for (std::size_t k = 0; k < kRuleTriggerKinds; ++k) selected[k] = c.trigger == rule_trigger_of_kind(k);
    if (const auto pick = alert_rules_combo(fmt::format("##rule_condition{}_{}", i, j),
                                             std::string(trigger_label(c.trigger)), trigger_labels, selected, 130)) {
      choose_condition_trigger(c, *pick);
      changed = true;
    }
    // The threshold is looked up after the pick above, so a trigger chosen this frame already
    // shows its own field. Conditions without one skip the drag, so no dash is drawn.
    if (trigger_threshold_default(c.trigger)) {
      ImGui::SameLine();
      changed |= alert_rules_threshold(fmt::format("##condition_threshold{}_{}", i, j), c.trigger, c.threshold,
                                        false);
    }
    ImGui::SameLine();
    if (ui_button(fmt::format("\xE2\x9C\x95##condition_remove{}_{}", i, j).c_str())) removal = j;
  }
  if (removal) {
    rule.conditions.erase(rule.conditions.begin() + static_cast<std::ptrdiff_t>(*removal));
    changed = true;
  }
  ImGui::SameLine();
  if (ui_button(fmt::format("\xE2\x9E\x95 condition##{}", i).c_str())) {
    // Added after the loop, so the new condition is first drawn on the next frame. Its trigger has
    // no default threshold, hence the empty one.
    rule.conditions.push_back(RuleCondition{rt::Tds{}, std::nullopt});
    changed = true;
  }
  alert_rules_tooltip("Also require another signature within 20 km and 15 minutes");
  return changed;
}

bool alert_rules_sound(AlertRule& rule, std::size_t i) {
  bool changed = false;
  // The checkbox needs a bool, while the rule stores an optional sound. Ticking starts with the
  // chime; unticking drops the chosen sound, so ticking again begins from the chime.
  bool has = rule.sound.has_value();
  if (ui_checkbox(fmt::format("Sound##{}", i).c_str(), &has)) {
    rule.sound = has ? std::optional<AlertSound>(alert_sound::Chime{}) : std::nullopt;
    changed = true;
  }
  alert_rules_tooltip("Play a sound when this rule fires");
  if (rule.sound) {
    ImGui::SameLine();
    std::vector<std::string> labels;
    for (const auto& sound : kBuiltinAlertSounds) labels.emplace_back(alert_sound_name(sound));
    std::vector<bool> selected(labels.size());
    // A sound outside the built-in list marks no entry, but its name still shows as the preview.
    for (std::size_t k = 0; k < labels.size(); ++k) selected[k] = *rule.sound == kBuiltinAlertSounds[k];
    if (const auto pick = alert_rules_combo(fmt::format("##rule_sound{}", i),
                                             std::string(alert_sound_name(*rule.sound)), labels, selected, 110);
        pick && !selected[*pick]) {
      rule.sound = kBuiltinAlertSounds[*pick];
      changed = true;
    }
  }
  ImGui::SameLine();
  changed |= ui_checkbox(fmt::format("Snapshot##{}", i).c_str(), &rule.snapshot);
  alert_rules_tooltip("Attach a picture of the map to this rule's push (desktop only)");
  return changed;
}

}  // namespace

// The rule index `i` also indexes `view.place_text` and `view.place_exists`, so the view must hold
// one entry in each for every rule. Styles, wrap positions and disabled blocks pushed here have to
// be popped on the same path.
AlertRulesOutcome show_alert_rules_panel(const AlertRulesPanelView& view) {
  AlertRulesOutcome out;
  if (view.show_mute) {
    // The view is read-only, so the checkbox flips a local copy and only a click is answered.
    bool mute = view.mute;
    if (ui_checkbox("Mute all alerts", &mute)) out.mute = mute;
  }
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(
      "Tell the app what is worth interrupting you for. New rules start switched off \xE2\x80\x94 set the "
      "threshold and the place, then arm it.");
  ImGui::PopTextWrapPos();

  // The working copy. Nothing is added to or removed from it here, so its indexes stay those of
  // the view.
  std::vector<AlertRule> rules = view.rules;
  bool changed = false;
  const auto trigger_labels = alert_rules_trigger_labels();
  std::vector<std::string> place_labels;
  for (const auto& p : view.places) place_labels.push_back(p.label);
  // One block per rule, its fields in short rows: the drawer page is 380
  // points wide, too narrow for the seven fields side by side.
  for (std::size_t i = 0; i < rules.size(); ++i) {
    auto& r = rules[i];
    ImGui::Separator();
    // `|=` calls its right side whatever the flag already holds; a short-circuiting `||` would
    // stop drawing the widgets after the first change.
    changed |= ui_checkbox(fmt::format("##rule_on{}", i).c_str(), &r.enabled);
    alert_rules_tooltip("Arm this rule");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(180);
    changed |= ui_input_text_with_hint(fmt::format("##rule_name{}", i).c_str(),
                                       std::string(trigger_label(r.trigger)).c_str(), &r.name);
    ImGui::SameLine();
    // The rule stays in the copy and is drawn to its end this frame. The answered index is
    // therefore valid for both the view's list and the edited one.
    if (ui_button(fmt::format("\xF0\x9F\x97\x91##rule_delete{}", i).c_str())) out.remove = i;
    alert_rules_tooltip("Delete this rule");

    std::vector<bool> selected(kRuleTriggerKinds);
    // Compared by kind, not by value, so a warning rule stays marked as a warning whatever event
    // text it holds.
    for (std::size_t k = 0; k < kRuleTriggerKinds; ++k) selected[k] = r.trigger.index() == k;
    if (const auto pick = alert_rules_combo(fmt::format("##rule_trigger{}", i),
                                             std::string(trigger_label(r.trigger)), trigger_labels, selected, 170);
        pick && *pick != r.trigger.index()) {
      choose_rule_trigger(r, *pick);
      changed = true;
    }
    // Taken after the trigger combo, because choosing another trigger replaces the variant and
    // would leave an earlier pointer dangling.
    if (auto* w = std::get_if<rt::Warning>(&r.trigger)) {
      ImGui::SameLine();
      ImGui::SetNextItemWidth(110);
      changed |= ui_input_text_with_hint(fmt::format("##rule_event{}", i).c_str(), "any warning",
                                         &w->event_contains);
      alert_rules_tooltip("Matches when the event name contains this \xE2\x80\x94 e.g. \"tornado\"");
    }
    ImGui::SameLine();
    changed |= alert_rules_threshold(fmt::format("##rule_threshold{}", i), r.trigger, r.threshold, true);

    std::vector<bool> at(view.places.size());
    // `at`, `place_labels` and `view.places` run in the same order, so a pick is an index into all
    // three. The preview comes from the view and follows a new choice on the next frame.
    for (std::size_t k = 0; k < at.size(); ++k) at[k] = view.places[k].place == r.place;
    if (const auto pick = alert_rules_combo(fmt::format("##rule_place{}", i), view.place_text[i], place_labels,
                                             at, 170)) {
      r.place = view.places[*pick].place;
      changed = true;
    }
    ImGui::SameLine();
    changed |= ui_checkbox(fmt::format("Urgent##rule_urgent{}", i).c_str(), &r.urgent);
    alert_rules_tooltip("Push through quiet hours");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(80);
    // The drag reads its bounds through untyped pointers, so they must have the 16-bit type named
    // in the call.
    const std::uint16_t lo = kRuleCooldownMin, hi = kRuleCooldownMax;
    changed |= ui_drag_scalar(fmt::format("##rule_cooldown{}", i).c_str(), ImGuiDataType_U16, &r.cooldown_min,
                              0.25f, &lo, &hi, "%u min", ImGuiSliderFlags_AlwaysClamp);
    r.cooldown_min = std::clamp(r.cooldown_min, lo, hi);
    alert_rules_tooltip("How long before this rule may fire for the same place again");

    changed |= alert_rules_conditions(r, i, trigger_labels);
    ImGui::SameLine();
    changed |= alert_rules_sound(r, i);
    if (!view.place_exists[i]) {
      ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(240 / 255.0f, 170 / 255.0f, 60 / 255.0f, 1.0f));
      ImGui::PushTextWrapPos(0.0f);
      ImGui::TextUnformatted("\xE2\x9A\xA0 that place no longer exists \xE2\x80\x94 this rule can never fire");
      ImGui::PopTextWrapPos();
      ImGui::PopStyleColor();
    }
  }
  if (!rules.empty()) ImGui::Separator();
  // `rules` may be emptied by this move, so the code below reads `view.rules` instead.
  if (changed) out.rules = std::move(rules);

  ImGui::Dummy(ImVec2(0, 6));
  ImGui::TextUnformatted("Backtest");
  ImGui::SameLine();
  ImGui::TextUnformatted("day (UTC):");
  ImGui::SameLine();
  std::string day = view.backtest_day;
  ImGui::SetNextItemWidth(96);
  // Answered as typed, even half finished; the view decides on a later frame whether it is a day.
  if (ui_input_text_with_hint("##backtest_day", "YYYY-MM-DD", &day)) out.backtest_day = day;
  // Needs a day that parsed, no replay under way and at least one scan rule.
  const bool can_run = view.day && !view.busy && !view.scan_rules.empty();
  ImGui::BeginDisabled(!can_run);
  // The combo serves as a menu of actions, so no entry is marked. A pick is a position among the
  // scan rules and is mapped back to the full list: with scan rules at 0 and 2, picking the second
  // answers 2. The day is read only once `can_run` has shown that there is one.
  std::vector<bool> none(view.scan_names.size());
  // Its own row, as wide as the page: beside the day field a 380-point page
  // leaves it too little room for its label.
  if (const auto pick = alert_rules_combo("##backtest_rule", "Run a rule\xE2\x80\xA6", view.scan_names, none,
                                          ImGui::GetContentRegionAvail().x);
      pick && can_run)
    out.backtest = std::pair{view.scan_rules[*pick], *view.day};
  ImGui::EndDisabled();
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextDisabled("%s", fmt::format("Replays up to {} volumes from the archive against one scan rule \xE2\x80\x94 "
                                        "the same detectors the live path runs. Feed triggers (warnings, ProbSevere, "
                                        "lightning) and extra conditions are not replayable.",
                                        kBacktestVolumes)
                                .c_str());
  ImGui::PopTextWrapPos();
  for (const auto& line : view.progress_lines) ImGui::TextUnformatted(line.c_str());

  ImGui::Dummy(ImVec2(0, 6));
  out.add_rule = ui_button("\xE2\x9E\x95 Add rule");
  ImGui::SameLine();
  ImGui::TextUnformatted(view.armed.c_str());
  // Also true in the frame that deletes the last rule, since the view still counts it.
  if (view.rules.empty() || (view.rules.size() == 1 && out.remove)) {
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(
        "Nothing here yet. The five built-in alerts (warnings, debris signatures, rotation, lightning and rain "
        "arrival) keep working regardless.");
    ImGui::PopTextWrapPos();
  }
  return out;
}

std::optional<AlertRulesOutcome> draw_alert_rules_window(const AlertRulesPanelView& view, bool& open,
                                                         DrawerState& drawer) {
  if (!open) return std::nullopt;
  return show_drawer_page(drawer, kAlertRulesTitle, open, 1, kAlertRulesWidth, [&] { return show_alert_rules_panel(view); });
}

}  // namespace gustline
