// The right-edge strip's view, clicks and badge, its apply on the record,
// the caption card's title and place, and the About page's release-check
// row, as tables; the strip, the caption card and About in the harness.

#include <gtest/gtest.h>

#include <algorithm>

#include <imgui.h>

#include "app/frame/theme.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/about/about_body.hpp"
#include "app/ui/basemap_popup/basemap_popup_state.hpp"
#include "app/ui/chrome/chrome_body.hpp"
#include "app/ui/drawer_strip/drawer_strip_apply.hpp"
#include "app/ui/drawer_strip/drawer_strip_body.hpp"
#include "app/ui/drawer_strip/drawer_strip_view.hpp"
#include "app/ui/panel/panel_state.hpp"
#include "app/ui/tour/tour_state.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/ui_text.hpp"

namespace gustline {
namespace {

TEST(DrawerStrip, ClicksOnThePanelButtons) {
  struct Case {
    const char* name;
    DrawerStripFlags before;
    DrawerStripOutcome clicks;
    DrawerStripFlags after;
  };
  DrawerStripOutcome layers, alerts, basemap;
  layers.layers = true;
  alerts.alerts = true;
  basemap.basemap = true;
  const Case cases[] = {
      {"closed panel, Alerts opens it on alerts", {false, false, false}, alerts, {true, true, false}},
      {"closed panel, Layers opens it on data", {false, true, false}, layers, {true, false, false}},
      {"open on data, Layers closes it", {true, false, false}, layers, {false, false, false}},
      {"open on data, Alerts switches", {true, false, false}, alerts, {true, true, false}},
      {"open on alerts, Alerts closes it", {true, true, false}, alerts, {false, true, false}},
      {"background map toggles alone", {true, true, false}, basemap, {true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(apply_drawer_strip_clicks(c.before, c.clicks), c.after);
  }
}

// The view lights the button of what is open, badges the bell only while
// alerts are in view and words the mute button by the switch.
TEST(DrawerStrip, TheViewLightsWhatIsOpenAndBadgesTheBell) {
  struct Case {
    const char* name;
    DrawerStripInputs in;
    bool layers, basemap, alerts;
    std::optional<DrawerStripBadge> badge;
    std::string_view mute_text;
  };
  const ImU32 orange = IM_COL32(242, 160, 51, 255), red = IM_COL32(200, 20, 20, 255);
  const ImU32 grey = IM_COL32(128, 128, 128, 255);
  const Case cases[] = {
      {"all shut, nothing in view", {}, false, false, false, std::nullopt, "Mute all alert sounds"},
      {"the panel on its layers", {.panel_open = true}, true, false, false, std::nullopt, "Mute all alert sounds"},
      {"the panel on its alerts", {.panel_open = true, .alerts_tab = true}, false, false, true, std::nullopt,
       "Mute all alert sounds"},
      {"the alerts tab kept while the panel is shut", {.alerts_tab = true}, false, false, false, std::nullopt,
       "Mute all alert sounds"},
      {"the basemap popup beside the shut panel", {.basemap_open = true}, false, true, false, std::nullopt,
       "Mute all alert sounds"},
      {"seven alerts of the base level", {.alerts_in_view = 7}, false, false, false, DrawerStripBadge{"7", orange},
       "Mute all alert sounds"},
      {"150 alerts, one catastrophic", {.alerts_in_view = 150, .highest_level = 2}, false, false, false,
       DrawerStripBadge{"99", red}, "Mute all alert sounds"},
      {"muted", {.mute = true}, false, false, false, std::nullopt, "Alert sounds are muted — click to unmute"},
      {"the warnings feed gone stale", {.alerts_in_view = 3, .warnings_stale = true}, false, false, false,
       DrawerStripBadge{"3?", grey, "The warnings feed is not current: the count is what it last gave"},
       "Mute all alert sounds"},
      // Hanging from the start: no count was ever given, so none is claimed.
      {"the warnings feed never answered", {.warnings_stale = true, .warnings_never_answered = true}, false, false,
       false, DrawerStripBadge{"?", grey, "The warnings feed has not answered yet: no warnings are known"},
       "Mute all alert sounds"},
      // Failing from the start: its errors are answers, so it is named as down.
      {"the warnings feed failing from the start",
       {.warnings_stale = true, .warnings_never_answered = true, .warnings_failing = true}, false, false, false,
       DrawerStripBadge{"?", grey, "The warnings feed is failing: no warnings are known"}, "Mute all alert sounds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DrawerStripView v = build_drawer_strip_view(c.in, IM_COL32(1, 2, 3, 255));
    EXPECT_EQ(v.layers_selected, c.layers);
    EXPECT_EQ(v.basemap_selected, c.basemap);
    EXPECT_EQ(v.alerts_selected, c.alerts);
    EXPECT_EQ(v.badge, c.badge);
    EXPECT_EQ(v.mute, c.in.mute);
    EXPECT_EQ(v.mute_text, c.mute_text);
    EXPECT_EQ(v.accent, IM_COL32(1, 2, 3, 255));
  }
}

// What the strip reads off the record: the panel and its alerts tab, the
// map's basemap popup and the mute switch.
TEST(DrawerStrip, TheViewReadsThePanelThePopupAndTheMuteOffTheRecord) {
  TestRecord app({.panes = {"KLOT"}});
  EXPECT_EQ(drawer_strip_view(app, app, app, app, app, app, 0), build_drawer_strip_view({}, 0));
  app.ui->panel->open = true;
  overlay_on(app.overlays, OverlayKind::AlertPanel) = true;
  app.ui->basemap_popup->open = true;
  app.settings.mute_alerts = true;
  const DrawerStripInputs in = drawer_strip_inputs(app, app, app, app, app, app);
  EXPECT_TRUE(in.panel_open);
  EXPECT_TRUE(in.alerts_tab);
  EXPECT_TRUE(in.basemap_open);
  EXPECT_TRUE(in.mute);
  EXPECT_EQ(in.alerts_in_view, 0u);
  const DrawerStripView v = drawer_strip_view(app, app, app, app, app, app, 0);
  EXPECT_TRUE(v.alerts_selected);
  EXPECT_FALSE(v.layers_selected);
  EXPECT_TRUE(v.basemap_selected);
}

// The bell's grey "?" from the warnings feed's standing: failing from the
// start it claims no count; failing after an answer, the count it last gave.
TEST(DrawerStrip, TheBellTellsWhetherTheWarningsFeedEverAnswered) {
  TestRecord app({.panes = {"KLOT"}});
  const auto slot = layer_slot_of(layer_request::ActiveAlerts{});
  const auto now = app.clock->now();
  app.freshness.started(slot, "Warnings", now - std::chrono::minutes(3));
  app.freshness.failed(slot, "503 Service Unavailable", now - std::chrono::minutes(3));
  DrawerStripInputs in = drawer_strip_inputs(app, app, app, app, app, app);
  EXPECT_TRUE(in.warnings_stale);
  EXPECT_TRUE(in.warnings_never_answered);
  EXPECT_TRUE(in.warnings_failing);
  EXPECT_EQ(drawer_strip_view(app, app, app, app, app, app, 0).badge->hover,
            "The warnings feed is failing: no warnings are known");
  app.freshness.started(slot, "Warnings", now - std::chrono::minutes(2));
  app.freshness.answered(slot, now - std::chrono::minutes(2));
  app.freshness.started(slot, "Warnings", now - std::chrono::minutes(1));
  app.freshness.failed(slot, "503 Service Unavailable", now - std::chrono::minutes(1));
  in = drawer_strip_inputs(app, app, app, app, app, app);
  EXPECT_TRUE(in.warnings_stale);
  EXPECT_FALSE(in.warnings_never_answered);
}

// The apply writes the clicks on the record: the panel's flags, the mute
// switch and the bell's place as the tour's fourth anchor; the share click
// is not its own.
TEST(DrawerStrip, TheApplyWritesTheClicksAndTheTourAnchorOnTheRecord) {
  TestRecord app({.panes = {"KLOT"}});
  DrawerStripOutcome out;
  out.alerts = true;
  out.basemap = true;
  out.toggle_mute = true;
  out.share = true;
  out.alerts_rect = TourAnchor{1210, 100, 1254, 144};
  apply_drawer_strip_outcome(app, app, app, out);
  EXPECT_TRUE(app.ui->panel->open);
  EXPECT_TRUE(overlay_on(app.overlays, OverlayKind::AlertPanel));
  EXPECT_TRUE(app.ui->basemap_popup->open);
  EXPECT_TRUE(app.settings.mute_alerts);
  EXPECT_EQ(app.ui->tour->anchors[3], out.alerts_rect);
  EXPECT_FALSE(app.ui->tour->anchors[2]);
  EXPECT_TRUE(app.feeds.rules.recent_alerts.empty()) << "the share click is the frame's to hand on";
  // A frame without clicks leaves the flags; the mute toggles back.
  apply_drawer_strip_outcome(app, app, app, {});
  EXPECT_TRUE(app.ui->panel->open);
  EXPECT_TRUE(app.settings.mute_alerts);
  apply_drawer_strip_outcome(app, app, app, {.toggle_mute = true});
  EXPECT_FALSE(app.settings.mute_alerts);
}

TEST(DrawerStrip, BadgeAndCaption) {
  EXPECT_EQ(drawer_badge_text(150), "99");
  EXPECT_EQ(drawer_badge_text(99), "99");
  EXPECT_EQ(drawer_badge_text(7), "7");
  EXPECT_EQ(drawer_badge_colour(0), IM_COL32(242, 160, 51, 255));
  EXPECT_EQ(drawer_badge_colour(1), IM_COL32(230, 120, 60, 255));
  EXPECT_EQ(drawer_badge_colour(3), IM_COL32(200, 20, 20, 255));
  EXPECT_EQ(caption_title_text("Reflectivity", ""), "Reflectivity");
  EXPECT_EQ(caption_title_text("Reflectivity", "18:04 CST"), "Reflectivity \u00b7 18:04 CST");
}

TEST(CaptionCard, CentredAtTheBottomAndKeptInsideTheMap) {
  struct Case {
    float min_x, max_x, width, left;
  };
  const Case cases[] = {
      {0, 1280, 400, 440},     // centred
      {0, 1280, 0, 640},       // first frame: size not known yet
      {0, 300, 400, 0},        // wider than the map: from its left edge
      {100, 500, 400, 100},    // exactly as wide
      {100, 300, 150, 125},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(caption_card_left(UiRect{c.min_x, 0, c.max_x, 800}, c.width), c.left) << c.max_x << " " << c.width;

  // On a window narrower than the card the site label stays on screen, and
  // the card sits 10 points above the bottom.
  test_support::UiHarness ui(300, 400);
  CaptionCardView in{"Rain intensity (reflectivity)", "KLOT", IM_COL32(77, 163, 255, 255), "18:04 CST", {}};
  const auto draw = [&] { show_caption_area(in, true); };
  ui.frame(draw);
  ui.frame(draw);
  const auto site = ui.find("KLOT");
  const auto credit = ui.find("Gustline \u00b7 data: NOAA/NWS");
  ASSERT_TRUE(site && credit);
  EXPECT_GE(site->min_x, 0);
  EXPECT_LT(credit->max_y, 400 - 10);
  EXPECT_GT(credit->max_y, 400 - 40);
}

TEST(DrawerStrip, ButtonsByTooltipAndTheAlertsAnchor) {
  test_support::UiHarness ui;
  DrawerStripInputs in;
  in.alerts_in_view = 150;
  DrawerStripOutcome last;
  DrawerStripFlags flags;
  const auto draw = [&] {
    ImGui::SetNextWindowPos(ImVec2(1210, 44));
    ImGui::Begin("strip");
    in.panel_open = flags.panel_open;
    in.alerts_tab = flags.alerts_tab;
    last = show_drawer_strip(build_drawer_strip_view(in, IM_COL32(77, 163, 255, 255)));
    flags = apply_drawer_strip_clicks(flags, last);
    if (last.toggle_mute) in.mute = !in.mute;
    ImGui::End();
  };
  ui.frame(draw);
  const auto alerts = ui.find("strip", "Active alerts in view");
  ASSERT_TRUE(alerts);
  ASSERT_TRUE(last.alerts_rect);
  EXPECT_FLOAT_EQ(last.alerts_rect->min_y, alerts->min_y);
  EXPECT_FLOAT_EQ(alerts->max_x - alerts->min_x, 44);
  ASSERT_TRUE(ui.click("Active alerts in view", draw));
  EXPECT_EQ(flags, (DrawerStripFlags{true, true, false}));
  ASSERT_TRUE(ui.click("Layers, products and tools", draw));
  EXPECT_EQ(flags, (DrawerStripFlags{true, false, false}));
  // The mute button below the share button, its text by the mute state.
  ASSERT_TRUE(ui.click("Mute all alert sounds", draw));
  EXPECT_TRUE(in.mute);
  EXPECT_FALSE(ui.find("strip", "Mute all alert sounds"));
  const auto muted = ui.find("strip", "Alert sounds are muted — click to unmute");
  const auto share = ui.find("strip", "Share this view");
  ASSERT_TRUE(muted && share);
  EXPECT_GE(muted->min_y, share->max_y);
}

// The bell's badge stands out past the button's corner, which is the strip
// window's edge: every vertex of it lies inside the clip it is drawn with,
// so the whole circle shows, not the half within the window.
TEST(DrawerStrip, TheBadgeShowsWholePastTheStripsEdge) {
  test_support::UiHarness ui;
  const DrawerStripView view = build_drawer_strip_view({.alerts_in_view = 7}, IM_COL32(77, 163, 255, 255));
  ASSERT_TRUE(view.badge);
  DrawerStripOutcome out;
  const auto draw = [&] { out = host_drawer_strip(view); };
  ui.frame(draw);
  ui.frame(draw);
  ASSERT_TRUE(out.alerts_rect);
  const ImDrawData* data = ImGui::GetDrawData();
  ASSERT_NE(data, nullptr);
  std::size_t badge_vertices = 0, clipped = 0;
  float right = 0;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      for (unsigned i = 0; i < cmd.ElemCount; ++i) {
        const ImDrawVert& v = list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i]];
        if (v.col != view.badge->colour) continue;
        ++badge_vertices;
        right = std::max(right, v.pos.x);
        const ImVec4& c = cmd.ClipRect;
        clipped += v.pos.x < c.x || v.pos.x > c.z || v.pos.y < c.y || v.pos.y > c.w;
      }
    }
  }
  ASSERT_GT(badge_vertices, 0u);
  // It does reach past the button, so the clip is what is under test.
  EXPECT_GT(right, out.alerts_rect->max_x);
  EXPECT_EQ(clipped, 0u) << "of " << badge_vertices << " badge vertices";
}

// The strip stands at the window's right edge: the bell's tooltip, which
// the toolkit places, and one placed clear of a box beside the pointer keep
// the program's margin from every edge, in a wide window and a narrow one.
TEST(DrawerStrip, TooltipsByTheEdgeKeepTheMargin) {
  for (const float width : {1280.0f, 480.0f}) {
    SCOPED_TRACE(width);
    constexpr float kHeight = 400;
    test_support::UiHarness ui(width, kHeight);
    build_style(ImGui::GetStyle(), UiTheme::Dark, Density::Comfortable, std::nullopt, true);
    const DrawerStripView view = build_drawer_strip_view({.alerts_in_view = 7}, IM_COL32(77, 163, 255, 255));
    const std::string long_text(120, 'x');
    bool clear_of = false;
    const auto draw = [&] {
      (void)host_drawer_strip(view);
      if (clear_of) hover_text_clear_of(long_text, {0, 0}, {1, 1});
    };
    // The strip's first frame sizes it; the second stands it at the edge.
    ui.frame(draw);
    ui.frame(draw);
    const auto bell = ui.find("Active alerts in view");
    ASSERT_TRUE(bell);
    const auto tooltip = [&]() -> std::optional<test_support::DrawnWindow> {
      for (const auto& w : ui.drawn_windows())
        if (w.tooltip) return w;
      return std::nullopt;
    };
    for (const bool placed : {false, true}) {
      SCOPED_TRACE(placed ? "placed clear of a box" : "the bell's");
      clear_of = placed;
      // The pointer on the bell, then at the bottom right corner's margin.
      if (placed)
        ui.mouse_to(width - 2, kHeight - 2);
      else
        ui.mouse_to((bell->min_x + bell->max_x) / 2, (bell->min_y + bell->max_y) / 2);
      for (int i = 0; i < 3; ++i) ui.frame(draw);
      const auto tip = tooltip();
      ASSERT_TRUE(tip);
      EXPECT_GE(tip->min_x, kUiEdgeMargin);
      EXPECT_GE(tip->min_y, kUiEdgeMargin);
      EXPECT_LE(tip->max_x, width - kUiEdgeMargin);
      EXPECT_LE(tip->max_y, kHeight - kUiEdgeMargin);
    }
  }
}

TEST(AboutPage, ReleaseCheckRows) {
  struct Case {
    ReleaseStatus status;
    std::string text;
    bool checking;
    bool update;
    std::optional<std::string> newer{};
  };
  const Case cases[] = {
      {release_status::NotStarted{}, "Checking for updates\u2026", true, false},
      {release_status::Checking{}, "Checking for updates\u2026", true, false},
      {release_status::UpToDate{}, "You're on the latest release.", false, false},
      {release_status::Newer{"v0.13.0"}, "Version v0.13.0 is available", false, true, "v0.13.0"},
      {release_status::NoRelease{}, "No published release to compare against.", false, false},
      {release_status::Failed{}, "Couldn't check for updates.", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto row = about_check_row(c.status);
    EXPECT_EQ(row.text, c.text);
    EXPECT_EQ(row.checking, c.checking);
    EXPECT_EQ(row.update, c.update);
    EXPECT_EQ(row.newer, c.newer);
  }
  test_support::UiHarness ui;
  std::optional<std::string> link;
  const auto draw = [&] {
    ImGui::SetNextWindowPos(ImVec2(10, 106));
    ImGui::SetNextWindowSize(ImVec2(380, 500));
    ImGui::Begin("About");
    if (auto l = show_about_window(std::nullopt, IM_COL32(77, 163, 255, 255),
                                   about_check_row(release_status::Newer{"v0.13.0"}))
                     .link)
      link = l;
    ImGui::End();
  };
  ui.frame(draw);
  ui.frame(draw);
  EXPECT_TRUE(ui.find("About", "Version 0.12.0-beta.1"));
  ASSERT_TRUE(ui.click("Download", draw));
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->ends_with("/releases/latest"));
  EXPECT_FALSE(ui.find("About", "Couldn't check for updates."));
}

}  // namespace
}  // namespace gustline
