// The help hub's filters and release-notes cut, the cheat sheet's groups and
// columns over the default bindings, the guided tour's advance, placement
// and buttons, and the first-run site list; bodies clicked in the harness.

#include "app/ui/help/help_body.hpp"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include <imgui.h>

#include <algorithm>
#include <map>

#include "app/actions/key_actions.hpp"
#include "app/state/app.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/catalogue/command_registry.hpp"
#include "app/ui/cheat_sheet/cheat_sheet_view.hpp"
#include "app/ui/first_run/first_run_view.hpp"
#include "app/ui/tour/tour_body.hpp"

namespace gustline {
namespace {

namespace pa = palette_action;

// A catalogue of this frame as the tests see it: the entries the default
// bindings' palette actions name (a radar sending all seven moments).
ShortcutNaming help_test_naming(bool all_moments = true) {
  ShortcutNaming n;
  n.key_label = [](const KeyboardShortcut& s) {
    static const std::map<LogicalKey, std::string> names = {
        {LogicalKey::ArrowLeft, "Left"}, {LogicalKey::ArrowRight, "Right"}, {LogicalKey::Num1, "1"},
        {LogicalKey::Num2, "2"},         {LogicalKey::Num3, "3"},           {LogicalKey::Num4, "4"},
        {LogicalKey::Num5, "5"},         {LogicalKey::Num6, "6"},           {LogicalKey::Num7, "7"},
        {LogicalKey::Questionmark, "?"}};
    const auto it = names.find(s.logical_key);
    std::string out = s.modifiers.ctrl || s.modifiers.command ? "Ctrl+" : "";
    return out + (it != names.end() ? it->second : std::string(variant_name(s.logical_key)));
  };
  n.command = [all_moments](const PaletteAction& a) -> std::optional<CommandName> {
    static const std::string moments[] = {"Rain intensity (reflectivity)", "Wind toward/away (velocity)",
                                          "Turbulence (spectrum width)",   "Drop shape (ZDR)",
                                          "Phase shift (PhiDP)",           "Rain rate in cores (KDP)",
                                          "Debris and mixtures (CC)"};
    if (const auto* m = std::get_if<pa::SetMoment>(&a)) {
      const auto i = static_cast<std::size_t>(m->moment);
      if (m->srv || i >= 7 || (!all_moments && i == 5)) return std::nullopt;
      return CommandName{moments[i], "Radar"};
    }
    if (a == PaletteAction{pa::Reload{}}) return CommandName{"Reload", "Tools"};
    if (a == PaletteAction{pa::InstantReplay{}}) return CommandName{"Instant replay (DVR)", "Tools"};
    if (a == PaletteAction{pa::OpenWindow{WindowKind::Help}})
      return CommandName{"Help \u2014 shortcuts, glossary, tour\u2026", "Tools"};
    if (a == PaletteAction{pa::CycleBasemap{}}) return CommandName{"Cycle basemap", "Reference"};
    return std::nullopt;
  };
  return n;
}

TEST(CheatSheet, DefaultBindingsGroupsAndColumns) {
  const auto rows = shortcut_rows(default_keyboard_shortcuts(), help_test_naming());
  const auto groups = cheat_sheet_groups(rows);
  ASSERT_EQ(groups.size(), 4u);
  const std::vector<std::string> categories = {groups[0].category, groups[1].category, groups[2].category,
                                               groups[3].category};
  EXPECT_EQ(categories, (std::vector<std::string>{"Radar", "App", "Tools", "Reference"}));
  std::size_t lines = 0;
  for (const auto& g : groups) lines += g.rows.size() + 1;
  EXPECT_EQ(lines, 29u);
  EXPECT_EQ(cheat_sheet_split(groups), 2u);  // Radar and App fill the first column
  // Spot rows from each group, in binding order.
  EXPECT_EQ(groups[0].rows[5], (ShortcutRow{"6", "Rain rate in cores (KDP)", "Radar"}));
  EXPECT_EQ(groups[1].rows[4], (ShortcutRow{"F7", "Layers drawer", "App"}));
  EXPECT_EQ(groups[1].rows[5], (ShortcutRow{"L", "Layers drawer", "App"}));  // two keys, one title
  EXPECT_EQ(groups[1].rows.back(), (ShortcutRow{"Ctrl+K", "Search commands", "App"}));
  EXPECT_EQ(groups[2].rows, (std::vector<ShortcutRow>{{"F5", "Reload", "Tools"},
                                                      {"R", "Instant replay (DVR)", "Tools"},
                                                      {"F1", "Help \u2014 shortcuts, glossary, tour\u2026", "Tools"}}));
}

TEST(CheatSheet, TheFrameCatalogueNamesTheDefaultSheet) {
  // The frame's naming (the record's catalogue and its key labels) gives the
  // sheet the hand-written catalogue above describes, 29 lines.
  TestRecord app({.panes = {"KLOT"}});
  const auto naming = catalogue_shortcut_naming(build_command_registry(app, app, app));
  const auto rows = shortcut_rows(default_keyboard_shortcuts(), naming);
  EXPECT_EQ(rows, shortcut_rows(default_keyboard_shortcuts(), help_test_naming()));
  std::size_t lines = 0;
  for (const auto& g : cheat_sheet_groups(rows)) lines += g.rows.size() + 1;
  EXPECT_EQ(lines, 29u);
  // The cheat sheet's own key reads as the catalogue labels it.
  const auto sheet = std::find_if(rows.begin(), rows.end(),
                                  [](const ShortcutRow& r) { return r.title == "Keyboard shortcuts"; });
  ASSERT_NE(sheet, rows.end());
  EXPECT_EQ(sheet->key_label, "?");
  // A radar without KDP drops that row; the naming keeps the list it was
  // given after the record's cache has moved on to a new frame.
  app.panes[0].available_moments = {true, true, true, true, true, false, true};
  ++app.frame_count;
  EXPECT_EQ(cheat_sheet_groups(shortcut_rows(default_keyboard_shortcuts(),
                                             catalogue_shortcut_naming(build_command_registry(app, app, app))))[0]
                .rows.size(),
            6u);
  EXPECT_EQ(shortcut_rows(default_keyboard_shortcuts(), naming).size(), rows.size());
  // No list names no palette binding.
  EXPECT_EQ(shortcut_rows(default_keyboard_shortcuts(), catalogue_shortcut_naming(nullptr)).size(),
            cheat_sheet_groups(rows)[1].rows.size());
}

TEST(CheatSheet, SplitEdgeCasesAndMissingCatalogueEntries) {
  // A moment the radar does not send drops its row.
  const auto rows = shortcut_rows(default_keyboard_shortcuts(), help_test_naming(false));
  EXPECT_EQ(cheat_sheet_groups(rows)[0].rows.size(), 6u);
  // Only built-in actions: one "App" group, all in the first column.
  const std::vector<Binding> builtins = {{{}, ba::TiltUp{}}, {{}, ba::Fullscreen{}}};
  const auto app_only = cheat_sheet_groups(shortcut_rows(builtins, help_test_naming()));
  ASSERT_EQ(app_only.size(), 1u);
  EXPECT_EQ(cheat_sheet_split(app_only), 1u);
  EXPECT_EQ(cheat_sheet_split({}), 0u);
  // Narrow windows narrow the card.
  EXPECT_EQ(cheat_sheet_width(1280), 720);
  EXPECT_EQ(cheat_sheet_width(700), 620);
  EXPECT_TRUE(cheat_sheet_closes({true, false, false}));
  EXPECT_TRUE(cheat_sheet_closes({false, false, true}));
  EXPECT_FALSE(cheat_sheet_closes({}));
}

// The view's sheet: the groups and their split as the plain functions give
// them, the fade over its first 0.12 s, full at once with animations off.
TEST(CheatSheet, TheViewGroupsSplitsAndFades) {
  const auto rows = shortcut_rows(default_keyboard_shortcuts(), help_test_naming());
  struct Case {
    double ui_time, opened_at;
    bool animations_off;
    float fade;
  };
  const Case cases[] = {
      {10.0, 10.0, false, 0.0f}, {10.06, 10.0, false, 0.5f}, {10.5, 10.0, false, 1.0f},
      {10.0, 10.0, true, 1.0f},  {9.0, 10.0, false, 0.0f},  // a clock that reads earlier
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ui_time - c.opened_at);
    const auto view = cheat_sheet_view_model(rows, c.ui_time, c.opened_at, c.animations_off);
    EXPECT_NEAR(view.fade, c.fade, 1e-4);
    EXPECT_EQ(view.groups, cheat_sheet_groups(rows));
    EXPECT_EQ(view.split, 2u);
  }
  const auto none = cheat_sheet_view_model({}, 0, 0, false);
  EXPECT_TRUE(none.groups.empty());
  EXPECT_EQ(none.split, 0u);
}

// What the page shows for a query: the tip only while it is empty, the
// sections that hold it, and "nothing matches" only when none does.
TEST(HelpHub, TheViewOfAQuery) {
  const auto rows = shortcut_rows(default_keyboard_shortcuts(), help_test_naming());
  struct Case {
    const char* query;
    bool tip;
    std::size_t shortcuts, glossary;
    bool notes, nothing;
  };
  const Case cases[] = {
      {"", true, rows.size(), kGlossary.size(), true, false},
      {"  ", true, rows.size(), kGlossary.size(), true, false},
      {"ctrl", false, 1, 0, false, false},
      {"KDP", false, 1, 1, false, false},
      {"zzzz", false, 0, 0, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const auto view = help_view_model(c.query, 13, rows);
    EXPECT_EQ(view.tip.has_value(), c.tip);
    if (view.tip) {
      EXPECT_EQ(*view.tip, kHelpTips[1]);  // the second tip at 13 s
    }
    EXPECT_EQ(view.shortcuts.size(), c.shortcuts);
    EXPECT_EQ(view.glossary.size(), c.glossary);
    EXPECT_EQ(view.release_notes_match, c.notes);
    EXPECT_EQ(view.nothing_matches, c.nothing);
    EXPECT_EQ(view.release_notes, latest_release_notes(release_notes_text()));
  }
}

TEST(HelpHub, QueryFilters) {
  const auto rows = shortcut_rows(default_keyboard_shortcuts(), help_test_naming());
  struct Case {
    const char* query;
    std::size_t shortcut_rows;
    std::vector<std::string> first_terms;
  };
  const auto glossary_terms = [](std::string_view q) {
    std::vector<std::string> out;
    for (const auto i : help_glossary_matches(q)) out.emplace_back(kGlossary[i].term);
    return out;
  };
  // Empty and all-space queries pass everything.
  EXPECT_EQ(help_shortcut_rows(rows, "").size(), rows.size());
  EXPECT_EQ(help_shortcut_rows(rows, "   ").size(), rows.size());
  EXPECT_EQ(help_glossary_matches(" \t").size(), 15u);
  // "ctrl" passes through the key label alone.
  const auto ctrl = help_shortcut_rows(rows, "ctrl");
  ASSERT_EQ(ctrl.size(), 1u);
  EXPECT_EQ(ctrl[0].title, "Search commands");
  // Upper case in the query matches lower-cased texts: KDP is in the dual-pol definition.
  const auto kdp = glossary_terms("KDP");
  EXPECT_NE(std::find(kdp.begin(), kdp.end(), "Dual-pol moments"), kdp.end());
  EXPECT_EQ(help_shortcut_rows(rows, " KDP ").size(), 1u);
  // Non-ASCII letters are compared as they stand: "KG/M²" lower-cases to "kg/m²" only in ASCII.
  EXPECT_EQ(glossary_terms("KG/M\u00b2"), std::vector<std::string>{"VIL \u2014 vertically integrated liquid"});
  EXPECT_TRUE(glossary_terms("\u00c9CHO").empty());
  EXPECT_TRUE(help_shortcut_rows(rows, "zzzz").empty());
}

TEST(HelpHub, WhatsNewIsTheFirstReleaseSection) {
  const std::string notes =
      "# Changelog\r\n\r\nIntro text.\r\n## 0.11.0 - 2026-08-25\r\nFirst paragraph.\r\n### Maps\r\n- a bullet\r\n"
      "##no space\r\n\r\n  \r\n## 0.10.0 - 2026-06-02\r\n- older\r\n";
  EXPECT_EQ(latest_release_notes(notes), "0.11.0 - 2026-08-25\nFirst paragraph.\n### Maps\n- a bullet\n##no space");
  EXPECT_EQ(latest_release_notes("no sections\n## \n"), "");
  EXPECT_EQ(latest_release_notes(""), "");
  // The program's own notes open with their newest release.
  EXPECT_EQ(latest_release_notes(release_notes_text()).rfind("0.12.0-beta.1 - ", 0), 0u);
}

TEST(HelpHub, TipsRotateEveryTwelveSeconds) {
  EXPECT_EQ(help_tip_at(-5), kHelpTips[0]);
  EXPECT_EQ(help_tip_at(11.9), kHelpTips[0]);
  EXPECT_EQ(help_tip_at(12), kHelpTips[1]);
  EXPECT_EQ(help_tip_at(12 * 7 + 1), kHelpTips[0]);
}

TEST(HelpHub, SearchShowsNothingMatchesAndTheTourButtonStartsIt) {
  test_support::UiHarness ui;
  HelpState help;
  const std::string& query = help.query;
  HelpHubOutcome last;
  bool tour = false;
  const auto rows = shortcut_rows(default_keyboard_shortcuts(), help_test_naming());
  const auto draw = [&] {
    ImGui::SetNextWindowSize(ImVec2(380, 700));
    ImGui::Begin("Help");
    last = show_help_hub(help, 0, rows);
    tour = tour || last.start_tour;
    ImGui::End();
  };
  ui.frame(draw);
  EXPECT_TRUE(ui.find("Help", kHelpTips[0]));
  EXPECT_TRUE(ui.find("Help", "Keyboard shortcuts"));
  EXPECT_FALSE(ui.find("Help", "Nothing matches that."));
  ASSERT_TRUE(ui.type_text("##help search", "qqqq", draw));
  EXPECT_EQ(query, "qqqq");
  EXPECT_TRUE(ui.find("Help", "Nothing matches that."));
  EXPECT_FALSE(ui.find("Help", "Keyboard shortcuts"));
  ASSERT_TRUE(ui.click("\xee\x8f\x92 Take the 60-second tour", draw));
  EXPECT_TRUE(tour);
}

TEST(GuidedTour, AdvanceOnWhatTheUserDid) {
  struct Case {
    const char* name;
    std::uint64_t step;
    TourBaseline change;
    std::uint64_t step_after;
  };
  const TourBaseline base{10, dezova::Moment::Reflectivity, false, 0, true};
  auto with = [&](auto edit) {
    TourBaseline b = base;
    edit(b);
    return b;
  };
  const Case cases[] = {
      {"scrubbed during the first card", 0, with([](TourBaseline& b) { b.time_position = 7; }), 1},
      {"left live during the first card", 0, with([](TourBaseline& b) { b.live = false; }), 1},
      {"a tilt change does not move the first card", 0, with([](TourBaseline& b) { b.tilt = 2; }), 0},
      {"moment key during the second card", 1, with([](TourBaseline& b) { b.moment = dezova::Moment::Velocity; }), 2},
      {"storm-relative during the second card", 1, with([](TourBaseline& b) { b.storm_relative = true; }), 2},
      {"tilt during the second card", 1, with([](TourBaseline& b) { b.tilt = 1; }), 2},
      {"scrubbing does not move the second card", 1, with([](TourBaseline& b) { b.time_position = 3; }), 1},
      {"the third card waits for Next", 2, with([](TourBaseline& b) { b.moment = dezova::Moment::DifferentialPhase; }), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TourState t;
    start_tour(t);
    t.step = c.step;
    tour_advance(t, base);  // the baseline is taken
    ASSERT_EQ(t.baseline, std::optional<TourBaseline>(base));
    tour_advance(t, c.change);
    EXPECT_EQ(t.step, c.step_after);
  }
  // The second card names the moment on screen (above 5 reads as CC).
  EXPECT_EQ(tour_body_text(1, dezova::Moment::Reflectivity).rfind("You're looking at Rain intensity (reflectivity): How heavy", 0), 0u);
  EXPECT_EQ(tour_body_text(1, static_cast<dezova::Moment>(9)).rfind("You're looking at Debris and mixtures (CC): How uniform", 0), 0u);
}

TEST(GuidedTour, SpotlightAndCardPlacement) {
  const UiRect s{0, 0, 1280, 800};
  // Room below (more than 220 under the target): the card hangs below.
  const auto below = tour_layout(s, TourAnchor{600, 100, 680, 140});
  ASSERT_TRUE(below.target);
  EXPECT_EQ(below.target->min_y, 94);
  EXPECT_EQ(below.card_pos.y, 146 + 12);
  EXPECT_EQ(below.card_pivot.y, 0);
  EXPECT_EQ(below.band_count, 4u);
  // Exactly 220 below: the card goes above the target.
  const auto above = tour_layout(s, TourAnchor{600, 500, 680, 574});
  EXPECT_EQ(above.card_pos.y, 494 - 12);
  EXPECT_EQ(above.card_pivot.y, 1);
  // The anchor grown by 6 is limited to the screen.
  const auto edge = tour_layout(s, TourAnchor{1250, 0, 1280, 40});
  EXPECT_EQ(edge.target->max_x, 1280);
  EXPECT_EQ(edge.target->min_y, 0);
  // Its card stands wholly on the screen, 16 points in, not centred off the edge.
  EXPECT_EQ(edge.card_pos.x, 1280 - 16 - 160);
  EXPECT_EQ(edge.card_pivot.x, 0.5f);
  EXPECT_EQ(tour_layout(s, TourAnchor{0, 300, 20, 340}).card_pos.x, 16 + 160);
  // No anchor: centred over a fully dimmed screen.
  const auto none = tour_layout(s, std::nullopt);
  EXPECT_FALSE(none.target);
  EXPECT_EQ(none.band_count, 1u);
  EXPECT_EQ(none.card_pos.x, 640);
  EXPECT_EQ(none.card_pos.y, 400);
  EXPECT_EQ(none.card_width, 320);
  EXPECT_EQ(tour_layout({0, 0, 300, 800}, std::nullopt).card_width, 268);
  // An anchor wholly off the screen (a row scrolled away above it) is no
  // target: the card stands in the middle, never beside nothing off screen.
  for (const TourAnchor& off : {TourAnchor{20, -400, 300, -300}, TourAnchor{20, 900, 300, 960}}) {
    const auto l = tour_layout(s, off);
    EXPECT_FALSE(l.target);
    EXPECT_EQ(l.card_pos.y, 400);
  }
}

// A target too tall for a card above or below it (the pill and the panel)
// has the card beside it, on the side with room.
TEST(GuidedTour, ACardBesideATallTarget) {
  const UiRect s{0, 0, 1280, 800};
  const auto left_column = tour_layout(s, TourAnchor{10, 10, 310, 716});
  EXPECT_EQ(left_column.card_pos.x, 316 + 12);
  EXPECT_EQ(left_column.card_pos.y, 4);
  EXPECT_EQ(left_column.card_pivot.x, 0);
  EXPECT_EQ(left_column.card_pivot.y, 0);
  const auto right_column = tour_layout(s, TourAnchor{970, 10, 1270, 716});
  EXPECT_EQ(right_column.card_pos.x, 964 - 12);
  EXPECT_EQ(right_column.card_pivot.x, 1);
  // No room beside either, nor above: over the target's top, inside the
  // screen, never hanging off its top edge.
  const auto wide = tour_layout(s, TourAnchor{200, 10, 1080, 716});
  EXPECT_EQ(wide.card_pivot.y, 0);
  EXPECT_EQ(wide.card_pos.y, 16);
  EXPECT_EQ(wide.card_pos.x, 640);
}

TEST(GuidedTour, TheDimLeavesOutTheTargetAndTheCard) {
  struct Case {
    const char* name;
    UiRect hole;
    std::vector<UiRect> left;
  };
  const UiRect a{0, 0, 100, 50};
  const Case cases[] = {
      {"apart", {200, 0, 300, 50}, {a}},
      {"edge to edge", {100, 0, 200, 50}, {a}},
      {"covering", {-10, -10, 110, 60}, {}},
      {"inside", {40, 10, 60, 20}, {{0, 0, 100, 10}, {0, 20, 100, 50}, {0, 10, 40, 20}, {60, 10, 100, 20}}},
      {"over the right end", {80, 10, 120, 60}, {{0, 0, 100, 10}, {0, 10, 80, 50}}},
  };
  const auto same = [](const std::vector<UiRect>& x, const std::vector<UiRect>& y) {
    return std::ranges::equal(x, y, [](const UiRect& p, const UiRect& q) {
      return p.min_x == q.min_x && p.min_y == q.min_y && p.max_x == q.max_x && p.max_y == q.max_y;
    });
  };
  for (const Case& c : cases) EXPECT_TRUE(same(rect_minus(a, c.hole), c.left)) << c.name;
  // The bands around a target, less the card: the dim's area is the
  // screen's less both.
  const UiRect s{0, 0, 1280, 800};
  const auto l = tour_layout(s, TourAnchor{600, 100, 680, 140});
  const UiRect card{l.card_pos.x - 172, l.card_pos.y, l.card_pos.x + 172, l.card_pos.y + 160};
  float area = 0;
  for (const UiRect& r : tour_dim_rects(l, card)) area += r.width() * r.height();
  EXPECT_FLOAT_EQ(area, 1280.0f * 800 - l.target->width() * l.target->height() - card.width() * card.height());
  float whole = 0;
  for (const UiRect& r : tour_dim_rects(tour_layout(s, std::nullopt), std::nullopt)) whole += r.width() * r.height();
  EXPECT_FLOAT_EQ(whole, 1280.0f * 800);
}

TEST(GuidedTour, NextSkipAndDoneInTheHarness) {
  test_support::UiHarness ui;
  TourState tour;
  start_tour(tour);
  const auto draw = [&] {
    if (!tour.open) return;
    const std::size_t index = tour_advance(tour, TourBaseline{});
    apply_tour_action(tour, show_tour(tour_layout({0, 0, 1280, 800}, std::nullopt), tour_body_text(index, dezova::Moment::Reflectivity), index,
                                      IM_COL32(77, 163, 255, 255), true));
  };
  ui.frame(draw);
  ui.frame(draw);
  EXPECT_TRUE(ui.find("##tour_card", "Time travel"));
  EXPECT_TRUE(ui.find("##tour_card", "1/4"));
  for (std::uint64_t step = 1; step <= 3; ++step) {
    ui.frame(draw);  // the card's height follows its new text one frame later
    ASSERT_TRUE(ui.click("Next", draw));
    EXPECT_EQ(tour.step, step);
  }
  ui.frame(draw);
  EXPECT_TRUE(ui.find("##tour_card", "What's out there"));
  ASSERT_TRUE(ui.click("Done", draw));
  EXPECT_FALSE(tour.open);
  start_tour(tour);
  ui.frame(draw);
  ui.frame(draw);
  ASSERT_TRUE(ui.click("Skip tour", draw));
  EXPECT_FALSE(tour.open);
  EXPECT_EQ(tour.step, 0u);
}

// The welcome list runs state by state: every state's sites in one run,
// KAKQ with the Virginia sites and KAPX with Michigan's (the site table
// lists both among Alaska's), the states in the table's order.
TEST(FirstRunSites, EachSiteIsListedWithItsOwnState) {
  for (const std::string_view query : {"", "ka"}) {
    SCOPED_TRACE(query);
    const auto rows = first_run_site_rows(query);
    std::vector<std::string_view> runs;
    for (const auto* s : rows)
      if (runs.empty() || runs.back() != s->state) runs.push_back(s->state);
    std::vector<std::string_view> sorted = runs;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a state in two runs";
  }
  const auto all = first_run_site_rows("");
  const auto state_of = [&](std::size_t i) { return std::string(all.at(i)->state); };
  EXPECT_EQ(state_of(0), "AL");
  const auto first_ak = std::find_if(all.begin(), all.end(), [](const auto* s) { return s->state == "AK"; });
  ASSERT_NE(first_ak, all.end());
  EXPECT_EQ((*(first_ak - 1))->state, "AL") << "Alaska follows Alabama as in the table";
  const auto kakq = std::find_if(all.begin(), all.end(), [](const auto* s) { return s->id == "KAKQ"; });
  ASSERT_NE(kakq + 1, all.end());
  EXPECT_EQ((*(kakq + 1))->state, "VA");
  const auto kapx = std::find_if(all.begin(), all.end(), [](const auto* s) { return s->id == "KAPX"; });
  ASSERT_NE(kapx + 1, all.end());
  EXPECT_EQ((*(kapx + 1))->state, "MI");
}

TEST(FirstRunSites, FilterByIdNameAndState) {
  const auto ids = [](std::string_view q) {
    std::vector<std::string> out;
    for (const auto* s : first_run_site_rows(q)) out.emplace_back(s->id);
    return out;
  };
  // Every radar once: Alaska's K aliases (KABC, KACG, KAIH, KAKC) of its P
  // radars are left out, and a row the table repeats (KCCX) is listed once.
  std::set<std::string_view> listed;
  for (const auto* row : first_run_site_rows("")) EXPECT_TRUE(listed.insert(row->id).second) << row->id;
  for (const auto& site : dezova::nexrad_sites()) {
    const bool alias = site.id == "KABC" || site.id == "KACG" || site.id == "KAIH" || site.id == "KAKC";
    EXPECT_EQ(listed.contains(site.id), !alias) << site.id;
  }
  EXPECT_EQ(ids("bethel"), std::vector<std::string>{"PABC"});
  EXPECT_EQ(ids("sitka"), std::vector<std::string>{"PACG"});
  EXPECT_EQ(ids("kabc"), std::vector<std::string>{});
  std::set<std::tuple<std::string_view, std::string_view, float, float>> places;
  for (const auto* row : first_run_site_rows(""))
    EXPECT_TRUE(places.emplace(row->name, row->state, row->lat, row->lon).second) << row->id << " listed twice";
  EXPECT_EQ(ids("tlx"), std::vector<std::string>{"KTLX"});
  EXPECT_EQ(ids("birm"), std::vector<std::string>{"KBMX"});
  const auto al = ids("al");
  EXPECT_NE(std::find(al.begin(), al.end(), "KBMX"), al.end());  // an Alabama site by its state
  EXPECT_TRUE(ids("zzzz").empty());
  EXPECT_TRUE(ids("\u00e9").empty());
  const auto* bmx = dezova::find_radar_site("KBMX");
  ASSERT_TRUE(bmx);
  EXPECT_EQ(first_run_row_text(*bmx), "KBMX  \u2014  " + std::string(bmx->name) + ", AL");
}

}  // namespace
}  // namespace gustline
