// The side drawer's stack, geometry and slide, the popovers' placement and
// rise, and the card look: tables of cases on the plain functions, then the
// header's Close, Back and gear buttons clicked in the headless harness.

#include "app/ui/widgets/drawer.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/tests/ui_harness.hpp"
#include "app/ui/widgets/popover.hpp"

namespace gustline {
namespace {

// One frame's calls: each owner's title and open flag, in calling order.
struct DrawerCall {
  const char* title;
  bool open;
};
struct DrawerFrameCase {
  std::vector<DrawerCall> calls;
  std::vector<std::string> stack_after;
  std::vector<std::string> drawn;
};

TEST(SideDrawerStack, FramesOfCalls) {
  struct Case {
    const char* name;
    std::vector<DrawerFrameCase> frames;
  };
  const Case cases[] = {
      {"one window stays while asked for",
       {{{{"Help", true}}, {"Help"}, {"Help"}}, {{{"Help", true}}, {"Help"}, {"Help"}}}},
      // The earlier caller was still the top when it asked; from the next frame on only the newcomer shows.
      {"a second window goes on top and hides the first",
       {{{{"About Gustline", true}}, {"About Gustline"}, {"About Gustline"}},
        {{{"About Gustline", true}, {"Settings", true}}, {"About Gustline", "Settings"}, {"About Gustline", "Settings"}},
        {{{"About Gustline", true}, {"Settings", true}}, {"About Gustline", "Settings"}, {"Settings"}}}},
      {"closed by its owner: gone one frame later, the one below shows again",
       {{{{"About Gustline", true}, {"Settings", true}}, {"About Gustline", "Settings"}, {"About Gustline", "Settings"}},
        {{{"About Gustline", true}, {"Settings", false}}, {"About Gustline", "Settings"}, {}},
        {{{"About Gustline", true}}, {"About Gustline"}, {"About Gustline"}}}},
      {"two opened in one frame: the later caller ends on top",
       {{{{"Help", true}, {"Settings", true}}, {"Help", "Settings"}, {"Help", "Settings"}},
        {{{"Help", true}, {"Settings", true}}, {"Help", "Settings"}, {"Settings"}}}},
      {"asking again for a window under the top does not raise it",
       {{{{"Help", true}, {"Settings", true}}, {"Help", "Settings"}, {"Help", "Settings"}},
        {{{"Settings", true}, {"Help", true}}, {"Help", "Settings"}, {"Settings"}}}},
      {"a closed flag is a no-op and never joins",
       {{{{"Help", false}}, {}, {}}, {{{"Help", false}}, {}, {}}}},
      // Frames in which nobody asks leave nothing behind: the next window is alone (Close, not Back).
      {"everything closed, then one window opens",
       {{{{"Help", true}, {"Settings", true}}, {"Help", "Settings"}, {"Help", "Settings"}},
        {{{"Help", false}, {"Settings", false}}, {"Help", "Settings"}, {}},
        {{}, {"Help", "Settings"}, {}},
        {{{"About Gustline", true}}, {"About Gustline"}, {"About Gustline"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DrawerState d;
    std::uint64_t frame = 0;
    for (const auto& f : c.frames) {
      ++frame;
      std::vector<std::string> drawn;
      for (const auto& call : f.calls)
        if (drawer_request(d, frame, static_cast<double>(frame), call.title, call.open)) drawn.emplace_back(call.title);
      EXPECT_EQ(d.stack, f.stack_after) << "frame " << frame;
      EXPECT_EQ(drawn, f.drawn) << "frame " << frame;
    }
  }
}

TEST(SideDrawerStack, SlideStartsOnlyIntoAnEmptyDrawerAndGearResetsOnANewcomer) {
  DrawerState d;
  ASSERT_TRUE(drawer_request(d, 1, 10.0, "Alert rules", true));
  EXPECT_EQ(d.opened_at, 10.0);
  d.quick_settings = true;
  ASSERT_TRUE(drawer_request(d, 2, 11.0, "Alert rules", true));
  EXPECT_TRUE(d.quick_settings);  // same top window: kept
  ASSERT_TRUE(drawer_request(d, 3, 12.0, "Alert rules", true));
  ASSERT_TRUE(drawer_request(d, 3, 12.0, "Help", true));
  EXPECT_FALSE(d.quick_settings);  // a newcomer resets it
  EXPECT_EQ(d.opened_at, 10.0);    // stacked on an open one: no new slide
  // Everything closes, then a window opens into the empty drawer again.
  EXPECT_FALSE(drawer_request(d, 4, 13.0, "Help", false));
  EXPECT_FALSE(drawer_request(d, 5, 14.0, "Help", false));
  ASSERT_TRUE(drawer_request(d, 6, 15.0, "Help", true));
  EXPECT_EQ(d.opened_at, 15.0);
}

TEST(SideDrawerGeometry, WidthAndBodyLimits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    UiRect r;
    float requested;
    float x, width, body_top, body_bottom;
    float zoom = 1;
  };
  const Case cases[] = {
      {"ordinary window", {0, 0, 1280, 800}, 380, 10, 380, 106, 704},
      {"offset content area", {20, 30, 1300, 830}, 460, 30, 460, 136, 734},
      {"wider than the screen: screen less 20", {0, 0, 300, 800}, 380, 10, 280, 106, 704},
      {"very short screen: body stays 152 tall", {0, 0, 1280, 200}, 380, 10, 380, 106, 258},
      {"undecidable width: the requested one", {0, 0, nan, 800}, 420, 10, 420, 106, 704},
      {"interface at scale 2: width and margins doubled", {0, 0, 2560, 1600}, 380, 20, 760, 212, 1408, 2},
      {"scale 2 on a small screen: screen less 40", {0, 0, 600, 800}, 380, 20, 560, 212, 608, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto g = drawer_geometry(c.r, c.requested, c.zoom);
    EXPECT_FLOAT_EQ(g.x, c.x);
    EXPECT_FLOAT_EQ(g.width, c.width);
    EXPECT_FLOAT_EQ(g.header_top, c.r.min_y + 58 * c.zoom);
    EXPECT_FLOAT_EQ(g.header_bottom - g.header_top, 44 * c.zoom);
    EXPECT_FLOAT_EQ(g.body_top, c.body_top);
    EXPECT_FLOAT_EQ(g.body_bottom, c.body_bottom);
    EXPECT_GE(g.body_bottom - g.body_top, 152 * c.zoom);
  }
}

TEST(SideDrawerGeometry, SlideEasesInWithOvershootAndStopsAtAQuarterSecond) {
  const float w = 380;
  // At the start the panel's right edge sits at the content's left edge.
  EXPECT_FLOAT_EQ(drawer_slide(5.0, 5.0, w, false).offset, w + 10);
  EXPECT_TRUE(drawer_slide(5.0, 5.0, w, false).moving);
  // A clock that reads before the opening counts as the start.
  EXPECT_FLOAT_EQ(drawer_slide(4.0, 5.0, w, false).offset, w + 10);
  // Past the middle it overshoots (drawn right of its place), then settles.
  EXPECT_LT(drawer_slide(5.2, 5.0, w, false).offset, 0);
  const auto settled = drawer_slide(5.25, 5.0, w, false);
  EXPECT_FALSE(settled.moving);
  EXPECT_EQ(settled.offset, 0);
  // Motion off: drawn at once at its place.
  const auto still = drawer_slide(5.0, 5.0, w, true);
  EXPECT_FALSE(still.moving);
  EXPECT_EQ(still.offset, 0);
}

TEST(PopoverPlacement, WorkAreaPointerAndConfinement) {
  struct Case {
    const char* name;
    UiRect r;
    std::optional<ImVec2> pointer;
    ImVec2 size;
    ImVec2 want;  // where the window stands after confinement
  };
  const Case cases[] = {
      {"next to the pointer", {0, 0, 1280, 800}, ImVec2(300, 300), ImVec2(300, 300), ImVec2(314, 314)},
      // Bottom-right corner: pushed up and left to end 74 from the right, 96 from the bottom.
      {"corner", {0, 0, 1280, 800}, ImVec2(1270, 790), ImVec2(460, 460), ImVec2(1280 - 74 - 460, 800 - 96 - 460)},
      // Narrow and short: the area is still 200 x 200 from (10, 58).
      {"narrow window", {0, 0, 250, 300}, ImVec2(100, 100), ImVec2(100, 100), ImVec2(110, 114)},
      {"narrow window, wide popover", {0, 0, 250, 300}, ImVec2(100, 100), ImVec2(460, 460), ImVec2(10, 58)},
      // No pointer (opened from the keyboard): the area's centre.
      {"no pointer", {0, 0, 1280, 800}, std::nullopt, ImVec2(10, 10), ImVec2((10 + 1206) / 2.0f, (58 + 704) / 2.0f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UiRect area = popover_work_area(c.r);
    EXPECT_GE(area.width(), 200);
    EXPECT_GE(area.height(), 200);
    PopoverState s;
    const auto& e = popover_request(s, 1, 0.0, "forecast", c.pointer, area);
    const ImVec2 at = confine_to(area, ImVec2(e.pos_x, e.pos_y), c.size);
    EXPECT_FLOAT_EQ(at.x, c.want.x);
    EXPECT_FLOAT_EQ(at.y, c.want.y);
  }
}

TEST(PopoverPlacement, PlaceKeptWhileCalledAndForgottenAfterAFrameWithout) {
  const UiRect area = popover_work_area({0, 0, 1280, 800});
  PopoverState s;
  popover_request(s, 1, 1.0, "cell", ImVec2(100, 100), area);
  // Switching cells keeps the key, so the place and the rise stay.
  const auto& kept = popover_request(s, 2, 2.0, "cell", ImVec2(600, 600), area);
  EXPECT_EQ(kept.pos_x, 114);
  EXPECT_EQ(kept.opened_at, 1.0);
  // Frame 3 does not ask for it; frame 4 places it afresh and rises again.
  popover_request(s, 3, 3.0, "marker", ImVec2(0, 0), area);
  const auto& fresh = popover_request(s, 4, 4.0, "cell", ImVec2(600, 600), area);
  EXPECT_EQ(fresh.pos_x, 614);
  EXPECT_EQ(fresh.opened_at, 4.0);
  ASSERT_EQ(s.entries.size(), 2u);  // "marker" was asked for in frame 3
  // Frames without any popover call forget every place.
  popover_request(s, 9, 9.0, "cell", ImVec2(0, 0), area);
  ASSERT_EQ(s.entries.size(), 1u);
  EXPECT_EQ(s.entries[0].opened_at, 9.0);
  EXPECT_FLOAT_EQ(popover_rise(4.0, 4.0, false).drop, 12);
  EXPECT_NEAR(popover_rise(4.075, 4.0, false).drop, 1.5, 1e-4);
  EXPECT_FALSE(popover_rise(4.15, 4.0, false).moving);
  EXPECT_EQ(popover_rise(4.0, 4.0, true).drop, 0);
}

TEST(CardFrameLook, ByTheme) {
  struct Case {
    bool dark;
    std::uint8_t alpha;
    ImU32 fill, stroke;
  };
  const Case cases[] = {
      {true, 250, IM_COL32(12, 14, 18, 250), IM_COL32(255, 255, 255, 22)},
      {false, 235, IM_COL32(248, 250, 252, 235), IM_COL32(0, 0, 0, 38)},
      {true, 255, IM_COL32(12, 14, 18, 255), IM_COL32(255, 255, 255, 22)},
  };
  for (const auto& c : cases) {
    const auto f = card_frame(c.dark, c.alpha);
    EXPECT_EQ(f.fill, c.fill);
    EXPECT_EQ(f.stroke, c.stroke);
    EXPECT_EQ(f.rounding, 18);
    EXPECT_EQ(f.margin.x, 12);
    EXPECT_EQ(f.margin.y, 9);
  }
}

TEST(WindowTitleText, IdMarkersStripped) {
  EXPECT_EQ(strip_id_markers("Cam ##3 north"), "Cam 3 north");
  EXPECT_EQ(strip_id_markers("####"), "");
  EXPECT_EQ(strip_id_markers("Help"), "Help");
  EXPECT_EQ(new_tool_window("a##b").title, "ab");
}

// Two drawer windows drawn by their owners each frame, as the frame does.
struct DrawerHarnessPages {
  DrawerState drawer;
  bool about = true, rules = false;
  std::vector<std::string> drawn;
  void frame() {
    drawn.clear();
    page("About Gustline", about, 0, 380);
    page("Alert rules", rules, 1, 380);
  }
  void page(const char* title, bool& open, std::uint8_t gear, float width) {
    if (auto w = show_side_drawer(drawer, title, open, gear, width, new_tool_window(title))) {
      if (begin_tool_window(*w)) {
        note_window(w->title);
        drawn.emplace_back(title);
        ImGui::TextUnformatted(title);
      }
      ImGui::End();
    }
  }
};

TEST(SideDrawerHarness, CloseBackAndGear) {
  test_support::StillUiHarness ui;
  DrawerHarnessPages pages;
  const auto draw = [&] { pages.frame(); };
  ui.frame(draw);
  ui.frame(draw);
  ASSERT_EQ(pages.drawn, std::vector<std::string>{"About Gustline"});
  // Docked at the left edge, under the header card.
  const auto body = ui.find("About Gustline", "About Gustline");
  ASSERT_TRUE(body);
  EXPECT_FLOAT_EQ(body->min_x, 10);
  EXPECT_FLOAT_EQ(body->min_y, 106);
  EXPECT_FLOAT_EQ(body->max_x - body->min_x, 380);
  ASSERT_TRUE(ui.find(kDrawerHeaderId, "Close"));
  EXPECT_FALSE(ui.find(kDrawerHeaderId, "Back"));
  EXPECT_FALSE(ui.find(kDrawerHeaderId, "Quick settings for this page"));

  pages.rules = true;
  ui.frame(draw);
  ui.frame(draw);
  ASSERT_EQ(pages.drawn, std::vector<std::string>{"Alert rules"});
  ASSERT_TRUE(ui.click("Quick settings for this page", draw));
  EXPECT_TRUE(pages.drawer.quick_settings);
  // Back closes only the top window; the one below shows again.
  ASSERT_TRUE(ui.find(kDrawerHeaderId, "Back"));
  ASSERT_TRUE(ui.click("Back", draw));
  EXPECT_FALSE(pages.rules);
  EXPECT_TRUE(pages.about);
  ui.frame(draw);
  EXPECT_EQ(pages.drawn, std::vector<std::string>{"About Gustline"});
  ASSERT_TRUE(ui.find(kDrawerHeaderId, "Close"));
  ASSERT_TRUE(ui.click("Close", draw));
  EXPECT_FALSE(pages.about);
  ui.frame(draw);
  EXPECT_FALSE(ui.find(kDrawerHeaderId, "Close"));
  EXPECT_TRUE(pages.drawn.empty());
  // Opened again later, it is alone in the drawer: Close, not Back.
  pages.about = true;
  ui.frame(draw);
  EXPECT_EQ(pages.drawer.stack, std::vector<std::string>{"About Gustline"});
  EXPECT_TRUE(ui.find(kDrawerHeaderId, "Close"));
}

TEST(PopoverHarness, StormCellPopoverClosesOnceAndIsForgotten) {
  test_support::StillUiHarness ui;
  PopoverState state;
  bool showing = true;
  StormCellPopoverResult last;
  bool followed = false;
  int content_calls = 0;
  const auto draw = [&] {
    if (!showing) return;
    last = show_storm_cell_popover(
        "C4",
        [&](bool following, bool& follow, bool&) {
          ++content_calls;
          follow = ui_button(following ? "Unfollow" : "Follow");
        },
        false, state);
    followed = followed || last.follow_clicked;
    if (!last.open) showing = false;
  };
  ui.mouse_to(200, 200);
  ui.frame(draw);
  ui.frame(draw);
  EXPECT_GT(content_calls, 0);
  const auto window = ui.find("Storm C4 Attributes");
  ASSERT_TRUE(window);
  EXPECT_FLOAT_EQ(window->min_x, 214);
  EXPECT_FLOAT_EQ(window->min_y, 214);
  ASSERT_TRUE(ui.click("Follow", draw));
  // The click came back as a flag for the caller; the popover stayed open.
  EXPECT_TRUE(followed);
  EXPECT_EQ(last.word() & 1u, 1u);
  EXPECT_TRUE(showing);
  ASSERT_EQ(state.entries.size(), 1u);
  EXPECT_EQ(state.entries[0].key, "cell");
  // Closed by its owner: one frame later the entry is forgotten at the next popover's call.
  showing = false;
  ui.frame(draw);
  ui.frame([&] { show_popover(state, "marker", new_tool_window("Marker")); });
  ASSERT_EQ(state.entries.size(), 1u);
  EXPECT_EQ(state.entries[0].key, "marker");
}

}  // namespace
}  // namespace gustline

namespace gustline {
namespace {

// The recorder, the motion switches and the repaint asks belong to the
// ImGui context they were made in: a second window (or the next test's
// harness) starts with none of the first one's.
TEST(UiContextState, EachContextKeepsItsOwnRecorderMotionAndRepaintAsks) {
  test_support::UiHarness first;
  test_support::UiHarness second;
  ImGui::SetCurrentContext(first.context());
  set_ui_motion(false, true);
  request_ui_frame_within(0.5);
  request_ui_frame_within(2);
  ImGui::SetCurrentContext(second.context());
  EXPECT_FALSE(ui_animations_off());
  EXPECT_FALSE(take_ui_frame_request());
  ImGui::SetCurrentContext(first.context());
  EXPECT_TRUE(ui_animations_off());
  EXPECT_EQ(take_ui_frame_request(), 0.5);
  EXPECT_FALSE(take_ui_frame_request()) << "an ask is taken once";

  const auto button = [](const char* window, const char* label) {
    return [=] {
      ImGui::Begin(window);
      (void)ui_button(label);
      ImGui::End();
    };
  };
  second.frame(button("Second", "Only here"));
  first.frame(button("First", "Over there"));
  EXPECT_TRUE(second.find("Second", "Only here"));
  EXPECT_FALSE(first.find("Only here"));
  EXPECT_TRUE(first.find("First", "Over there"));
  EXPECT_FALSE(second.find("Over there"));

  // Without a context the switches read off and an ask goes nowhere.
  ImGui::SetCurrentContext(nullptr);
  set_ui_motion(true, true);
  request_ui_frame_within(0);
  EXPECT_FALSE(ui_animations_off());
  EXPECT_FALSE(take_ui_frame_request());
  ImGui::SetCurrentContext(first.context());
  EXPECT_TRUE(ui_animations_off()) << "the first window's trip stays";
  EXPECT_FALSE(take_ui_frame_request());
}

}  // namespace
}  // namespace gustline
