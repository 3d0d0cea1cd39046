// The "Alert rules" window: its labels, trigger switches and ranges as
// tables, the window drawn and applied in the headless harness on the
// record (add, trigger, condition, backtest pick, the missing-place row, the
// backtest picker inside the page), and the watch zone's naming card saved
// with Enter.

#include <gtest/gtest.h>

#include <imgui.h>

#include "app/alerts/rules.hpp"
#include "app/ui/alert_rules/alert_rules_apply.hpp"
#include "app/ui/alert_rules/alert_rules_state.hpp"
#include "app/ui/place_windows/place_windows_apply.hpp"
#include "app/tests/test_record.hpp"
#include "app/ui/alert_rules/alert_rules_apply.hpp"
#include "app/ui/place_windows/place_windows_apply.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

namespace rt = rule_trigger;

// The choices come in a fixed order: "Anywhere", then the markers, then the alert polygons. A rule
// stores an id or a name rather than a position in this list, so a place can be removed while a
// rule still points at it.
TEST(RulesPanelView, PlaceLabelsAndMissingPlaces) {
  Settings s;
  Marker home;
  home.id = "m1";
  home.name = "Home";
  // 2.6 miles reads "3 mi" in the label below: the radius is rounded to a whole mile, not cut off.
  home.alert_radius_mi = 2.6;
  s.markers = {home};
  s.alert_polygons = {AlertPolygon{"Farm", {{0, 0}, {1, 0}, {1, 1}}}};
  const auto choices = rule_place_choices(s);
  ASSERT_EQ(choices.size(), 3u);
  EXPECT_EQ(choices[0].label, "Anywhere");
  EXPECT_EQ(choices[1].label, "Home (3 mi)");
  EXPECT_EQ(choices[2].label, "zone: Farm");
  struct Case {
    RulePlace place;
    bool exists;
    std::string text;
  };
  // A marker is looked up by its id ("m1") and shown by its name. A zone has its name as its key,
  // compared with case, so "farm" does not find "Farm".
  const Case cases[] = {{rule_place::Anywhere{}, true, "Anywhere"},
                        {rule_place::Marker{"m1"}, true, "Home (3 mi)"},
                        {rule_place::Marker{"gone"}, false, "(missing)"},
                        {rule_place::Zone{"Farm"}, true, "zone: Farm"},
                        {rule_place::Zone{"farm"}, false, "(missing)"}};
  for (const auto& c : cases) {
    EXPECT_EQ(rule_place_exists(c.place, s), c.exists) << c.text;
    EXPECT_EQ(rule_place_text(c.place, choices), c.text);
  }
  EXPECT_EQ(rule_place_choices(Settings{}).size(), 1u) << "only Anywhere";
}

// `kind` is the index of the trigger's alternative in the RuleTrigger variant, so reordering that
// variant changes what these numbers select.
TEST(RulesPanelView, TriggerSwitchesAndRanges) {
  struct Case {
    const char* what;
    RuleTrigger from;
    std::optional<double> threshold;
    std::size_t kind;
    bool condition;
    std::optional<double> after;
  };
  // A new kind brings its own starting threshold and drops the old one: 65 becomes 50 at index 4,
  // and nothing at index 0, which takes no threshold. Choosing index 3 (Rotation) again keeps a
  // rule's 65, while a condition goes back to 40.
  const Case cases[] = {
      {"rotation to probsevere", rt::Rotation{}, 65.0, 4, false, 50.0},
      {"rotation to debris", rt::Rotation{}, 65.0, 0, false, std::nullopt},
      {"rotation again keeps", rt::Rotation{}, 65.0, 3, false, 65.0},
      {"a condition's rotation again resets", rt::Rotation{}, 65.0, 3, true, 40.0},
      {"to lightning jump", rt::Tds{}, std::nullopt, 6, false, 4.0},
      {"to lightning density", rt::Tds{}, std::nullopt, 5, true, 20.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.condition) {
      RuleCondition cond{c.from, c.threshold};
      choose_condition_trigger(cond, c.kind);
      EXPECT_EQ(cond.threshold, c.after);
      EXPECT_EQ(cond.trigger.index(), c.kind);
    } else {
      AlertRule r;
      r.trigger = c.from;
      r.threshold = c.threshold;
      choose_rule_trigger(r, c.kind);
      EXPECT_EQ(r.threshold, c.after);
      EXPECT_EQ(r.trigger.index(), c.kind);
    }
  }
  // Index 7 is the Warning trigger, so this goes from Warning to index 0 and back. The second
  // switch builds a new Warning, whose text is empty instead of "tornado".
  AlertRule warning;
  warning.trigger = rt::Warning{"tornado"};
  choose_rule_trigger(warning, 0);
  choose_rule_trigger(warning, 7);
  EXPECT_EQ(std::get<rt::Warning>(warning.trigger).event_contains, "") << "switching away loses the text";

  // Each row is cooldown and threshold before, then the same two after. The cooldown is held to 1
  // to 240 minutes (0 becomes 1, 300 becomes 240) and the threshold to 0 to 200. Values inside
  // stay as they are, and an empty threshold stays empty.
  const std::tuple<std::uint16_t, std::optional<double>, std::uint16_t, std::optional<double>> ranges[] = {
      {0, 250.0, 1, 200.0}, {300, -5.0, 240, 0.0}, {10, 12.5, 10, 12.5}, {240, std::nullopt, 240, std::nullopt}};
  for (const auto& [cooldown, threshold, cooldown_after, threshold_after] : ranges) {
    AlertRule r;
    r.cooldown_min = cooldown;
    r.threshold = threshold;
    const auto c = clamp_alert_rule(r);
    EXPECT_EQ(c.cooldown_min, cooldown_after);
    EXPECT_EQ(c.threshold, threshold_after);
  }
}

TEST(RulesPanelView, BacktestRow) {
  Settings s;
  AlertRule w;
  w.trigger = rt::Warning{};
  s.alert_rules = {w};
  const auto today = std::chrono::sys_days(std::chrono::year(2024) / 5 / 20);
  auto v = alert_rules_panel_view(s, "", std::nullopt, today, false);
  EXPECT_EQ(v.backtest_day, "2024-05-20") << "an empty day is today";
  EXPECT_TRUE(v.day);
  EXPECT_TRUE(v.scan_rules.empty()) << "warning rules cannot be replayed";
  AlertRule r;
  // A name of blanks counts as no name, so the picker shows the trigger's label, "Rotation".
  r.name = "   ";
  r.trigger = rt::Rotation{};
  s.alert_rules.push_back(r);
  v = alert_rules_panel_view(s, "2024-13-01", std::nullopt, today, false);
  EXPECT_FALSE(v.day) << "month 13";
  // `scan_rules` holds positions in `alert_rules`, not in the picker: the warning rule at 0 is
  // left out, so the picker's first row stands for rule 1. `scan_names` runs parallel to it.
  EXPECT_EQ(v.scan_rules, std::vector<std::size_t>{1});
  EXPECT_EQ(v.scan_names, std::vector<std::string>{"Rotation"});
  BacktestView running;
  EXPECT_EQ(backtest_progress_lines(running), std::vector<std::string>{"checking volume 0 of 1\xE2\x80\xA6"});
  v = alert_rules_panel_view(s, "2024-05-20", running, today, false);
  // A backtest view without a message counts as still running, which makes the row busy.
  EXPECT_TRUE(v.busy);
  BacktestView done;
  done.message = "done \xE2\x80\x94 would have fired 2 times";
  done.total = done.done = 24;
  // 21 * 60 + 5 minutes after midnight is 21:05Z. The fire times share one line, below the
  // message.
  done.fire_times = {base::SysTime(today) + std::chrono::minutes(21 * 60 + 5),
                     base::SysTime(today) + std::chrono::minutes(21 * 60 + 40)};
  EXPECT_EQ(backtest_progress_lines(done),
            (std::vector<std::string>{"done \xE2\x80\x94 would have fired 2 times", "21:05Z  21:40Z"}));
}

struct RulesPanelTest : ::testing::Test {
  test_support::UiMotionOff still;
  test_support::UiHarness ui{1200, 800};
  TestRecord app{{.panes = {"KTLX"}}};
  // The view is built again from the record on each call and the outcome is applied right after
  // drawing, so an edit made in one frame is what the next frame shows.
  test_support::UiHarness::Draw draw = [this] {
    if (const auto outcome = draw_alert_rules_window(alert_rules_view(app, app), app.ui->alert_rules->open, app.ui->drawer))
      apply_alert_rules_outcome(app, app, *outcome);
  };
  void SetUp() override {
    app.ui->alert_rules->open = true;
  }
};

TEST_F(RulesPanelTest, AddTriggerConditionBacktestAndDelete) {
  ui.frame(draw);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ui.click("\xE2\x9E\x95 Add rule", draw));
  ASSERT_EQ(app.settings.alert_rules.size(), 3u);
  EXPECT_NE(app.settings.alert_rules[0].id, app.settings.alert_rules[1].id);
  for (const auto& r : app.settings.alert_rules) {
    EXPECT_FALSE(r.enabled);
    EXPECT_EQ(r.trigger, RuleTrigger(rt::Tds{}));
    EXPECT_EQ(r.cooldown_min, 10);
  }
  const auto armed = [&] {
    return alert_rules_panel_view(app.settings, "", std::nullopt, std::chrono::sys_days{}, false).armed;
  };
  EXPECT_EQ(armed(), "0 armed of 3");
  // Rule 0 starts as a Tds rule. Picking Rotation through the window gives the starting threshold
  // of 40.
  ASSERT_TRUE(ui.pick("##rule_trigger0", "Rotation", draw));
  EXPECT_EQ(app.settings.alert_rules[0].threshold, 40.0);
  ASSERT_TRUE(ui.click("##rule_on0", draw));
  EXPECT_EQ(armed(), "1 armed of 3");
  // The number after ## is the rule's index, which keeps the ids of equal buttons apart. The
  // remove button below carries two: rule 1, condition 0.
  ASSERT_TRUE(ui.click("\xE2\x9E\x95 condition##1", draw));
  ASSERT_EQ(app.settings.alert_rules[1].conditions.size(), 1u);
  EXPECT_EQ(app.settings.alert_rules[1].conditions[0].trigger, RuleTrigger(rt::Tds{}));
  ASSERT_TRUE(ui.click("\xE2\x9C\x95##condition_remove1_0", draw));
  EXPECT_TRUE(app.settings.alert_rules[1].conditions.empty());
  // The backtest picker offers the scan rules; a pick leaves the request for the frame.
  app.ui->alert_rules->backtest_day = "2013-05-20";
  ui.frame(draw);
  // Rule 0 is the one turned into Rotation above, so its label finds it among the two Tds rules.
  // The request takes its day from the text set in `backtest_day`.
  ASSERT_TRUE(ui.pick("##backtest_rule", "Rotation", draw));
  ASSERT_TRUE(app.ui->alert_rules->backtest_request);
  EXPECT_EQ(*app.ui->alert_rules->backtest_request, std::chrono::sys_days(std::chrono::year(2013) / 5 / 20));
  EXPECT_EQ(app.ui->alert_rules->backtest_rule_index, 0u);
  ASSERT_TRUE(ui.click("\xF0\x9F\x97\x91##rule_delete2", draw));
  EXPECT_EQ(app.settings.alert_rules.size(), 2u);
}

TEST_F(RulesPanelTest, ARuleWatchingAMarkerThatIsGone) {
  AlertRule r;
  r.trigger = rt::Tds{};
  r.place = rule_place::Marker{"gone"};
  app.settings.alert_rules = {r};
  ui.frame(draw);
  ui.frame(draw);
  EXPECT_TRUE(ui.find("##rule_place0"));
  // The warning row is plain text: the rules' place cell reads "(missing)".
  const auto v = alert_rules_panel_view(app.settings, "", std::nullopt, std::chrono::sys_days{}, false);
  EXPECT_EQ(v.place_text, std::vector<std::string>{"(missing)"});
  EXPECT_EQ(v.place_exists, std::vector<bool>{false});
  // The place cell still works for a rule whose marker is gone: a new pick replaces the dangling
  // id.
  ASSERT_TRUE(ui.pick("##rule_place0", "Anywhere", draw));
  EXPECT_EQ(app.settings.alert_rules[0].place, RulePlace(rule_place::Anywhere{}));
}

// The backtest row fits the 380-point page: the day field and the picker end
// inside the page's content, the picker as wide as the page allows.
TEST_F(RulesPanelTest, TheBacktestRowEndsInsideThePage) {
  AlertRule r;
  r.trigger = rt::Rotation{};
  app.settings.alert_rules = {r};
  // ImGui sizes some things from what the frame before measured, so the layout gets a few frames
  // to settle before it is measured here.
  for (int i = 0; i < 3; ++i) ui.frame(draw);
  const auto windows = ui.drawn_windows();
  const auto page = std::ranges::find(windows, std::string(kAlertRulesTitle), &test_support::DrawnWindow::name);
  ASSERT_NE(page, windows.end());
  // GetStyle reads the current context, so the harness's own has to be current before the padding
  // is taken.
  ImGui::SetCurrentContext(ui.context());
  const float right = page->max_x - ImGui::GetStyle().WindowPadding.x;
  for (const char* label : {"##backtest_day", "##backtest_rule"}) {
    const auto item = ui.find(kAlertRulesTitle, label);
    ASSERT_TRUE(item) << label;
    EXPECT_LE(item->max_x, right + 0.5f) << label << " ends past the page's content";
    // A minimum width, since a field squeezed to nothing would also end inside the page.
    EXPECT_GT(item->max_x - item->min_x, 40.0f) << label;
  }
  const auto picker = ui.find(kAlertRulesTitle, "##backtest_rule");
  // With the check above, the picker's right edge must lie between 20 points short of the
  // content's edge and half a point past it.
  EXPECT_GE(picker->max_x, right - 20.0f) << "the picker takes the page's width";
}

TEST(ZoneNameCard, EnterSavesTheZone) {
  test_support::UiHarness ui{800, 600};
  TestRecord app;
  // The pending zone is a ring of three points with no name yet. Its presence is what puts the
  // card on screen, and both Enter and Cancel take it away.
  app.ui->place_windows->pending_zone = PendingZone{{{-97, 35}, {-96, 35}, {-96, 36}}, ""};
  // The card's rows as the frame runs them.
  auto draw = [&] {
    if (const auto view = zone_name_card_view(app.ui->place_windows))
      if (const auto out = show_zone_name_card_window(*view)) apply_zone_name_card_outcome(app, app, *out);
  };
  ui.frame(draw);
  ASSERT_TRUE(ui.find("##zone_name"));
  ASSERT_TRUE(ui.type_text("##zone_name", "Home area 2", draw));
  ui.press_key(ImGuiKey_Enter, draw);
  EXPECT_FALSE(app.ui->place_windows->pending_zone);
  ASSERT_EQ(app.settings.alert_polygons.size(), 1u);
  EXPECT_EQ(app.settings.alert_polygons[0].name, "Home area 2");
  EXPECT_EQ(app.settings.alert_polygons[0].ring.size(), 3u);
  // A second zone that already has a name: Cancel must drop it without saving, so the count stays
  // at the one zone saved above.
  app.ui->place_windows->pending_zone = PendingZone{{{-97, 35}}, "x"};
  ui.frame(draw);
  ASSERT_TRUE(ui.click("Cancel", draw));
  EXPECT_FALSE(app.ui->place_windows->pending_zone);
  EXPECT_EQ(app.settings.alert_polygons.size(), 1u);
}

}  // namespace
}  // namespace gustline
