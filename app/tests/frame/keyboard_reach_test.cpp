// The keyboard over the whole frame with the KLOT volume loaded: Ctrl+K
// reaches the search from every state and what is typed after it is the
// search's, keys that type nothing act while the search has the keyboard,
// the panel's keys bring it in front of a drawer page, and a command run
// from the search acts on the screen the user saw before it opened.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include <fmt/core.h>
#include <imgui.h>

#include "app/pane/pane_scan.hpp"
#include "app/tests/frame/loaded_screen.hpp"
#include "app/ui/cheat_sheet/cheat_sheet_state.hpp"
#include "app/ui/help/help_state.hpp"
#include "app/ui/panel/panel_state.hpp"
#include "app/ui/widgets/drawer.hpp"
#include "app/ui/map_pane/moment_row.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

using loaded_screen::LoadedScreen;

// The GLFW key codes the window's backend writes into the key slots.
constexpr int kSlotA = 65, kSlotK = 75, kSlotL = 76, kSlotM = 77, kSlotR = 82, kSlotF3 = 292,
              kSlotF7 = 296, kSlotF8 = 297;

bool panel_shown(const LoadedScreen& s) {
  return s.ui.find("panel", "Close this panel").has_value();
}

// A letter pressed and typed, as the window's callbacks report it.
void type_letter(LoadedScreen& s, int slot, char c, bool frame_between = true) {
  s.ui.key(slot, true);
  s.ui.type_characters(std::string(1, c));
  if (frame_between) s.frame();
  s.ui.key(slot, false);
}

// Space by the harness's key map, which names the keys without a letter by
// the toolkit's own codes.
int space_slot(LoadedScreen& s) {
  ImGui::SetCurrentContext(s.ui.context());
  return ImGui::GetIO().KeyMap[ImGuiKey_Space];
}

void press_slot(LoadedScreen& s, int slot, bool ctrl = false) {
  ImGui::SetCurrentContext(s.ui.context());
  ImGui::GetIO().KeyCtrl = ctrl;
  s.ui.key(slot, true);
  s.frame();
  s.ui.key(slot, false);
  ImGui::GetIO().KeyCtrl = false;
  s.frame();
}

// "?" typed: the cheat sheet, which takes the focus every frame it shows.
void open_cheat_sheet(LoadedScreen& s) {
  s.ui.type_characters("?");
  s.settle();
  ASSERT_TRUE(s.app.ui->cheat_sheet->open);
}

TEST(KeyboardReach, CtrlKFromEveryStateOpensTheSearchWithTheLettersTypedAfterIt) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  struct Case {
    const char* name;
    std::function<void(LoadedScreen&)> before;
    bool burst;  // the letters come in the frame of Ctrl+K itself
  };
  const Case cases[] = {
      {"nothing open", [](LoadedScreen&) {}, false},
      {"the Settings page", [](LoadedScreen& s) { s.act(pa::OpenWindow{WindowKind::Settings}); }, false},
      {"Help over Settings",
       [](LoadedScreen& s) {
         s.act(pa::OpenWindow{WindowKind::Settings});
         s.act(pa::OpenWindow{WindowKind::Help});
       },
       false},
      {"the Alerts tab", [](LoadedScreen& s) { press_slot(s, kSlotA); }, false},
      {"the panel's own search", [](LoadedScreen& s) { press_slot(s, kSlotF7); }, false},
      {"the panel opened by L", [](LoadedScreen& s) { type_letter(s, kSlotL, 'l'); }, false},
      {"the cheat sheet", open_cheat_sheet, false},
      {"the cheat sheet, a burst", open_cheat_sheet, true},
      {"the site dialog", [](LoadedScreen& s) { press_slot(s, kSlotF3); }, false},
      {"the Settings page, a burst", [](LoadedScreen& s) { s.act(pa::OpenWindow{WindowKind::Settings}); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedScreen s(scan);
    c.before(s);
    ImGui::SetCurrentContext(s.ui.context());
    ImGui::GetIO().KeyCtrl = true;
    s.ui.key(kSlotK, true);
    if (!c.burst) s.frame();
    ImGui::GetIO().KeyCtrl = false;
    s.ui.key(kSlotK, false);
    // "m" mutes and "a" opens the alerts as shortcuts: here they are text.
    type_letter(s, kSlotM, 'm', !c.burst);
    type_letter(s, kSlotA, 'a');
    s.settle();
    EXPECT_FALSE(s.app.settings.mute_alerts) << "M reached the mute shortcut";
    EXPECT_FALSE(overlay_on(s.app.overlays, OverlayKind::AlertPanel)) << "A reached the alerts shortcut";
    EXPECT_TRUE(panel_shown(s)) << "the search is not on screen";
    EXPECT_TRUE(s.app.ui->drawer.stack.empty()) << "a page still holds the panel's column";
    EXPECT_EQ(s.app.ui->panel->search_text, "ma");
    EXPECT_TRUE(ImGui::GetIO().WantTextInput) << "the search does not have the keyboard";
    EXPECT_FALSE(s.app.ui->cheat_sheet->open) << "the cheat sheet still holds the keys";
  }
}

TEST(KeyboardReach, KeysThatTypeNothingActWhileTheSearchHasTheKeyboard) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  LoadedScreen s(scan);
  press_slot(s, kSlotF7);
  s.settle();
  ASSERT_TRUE(panel_shown(s));
  ASSERT_TRUE(ImGui::GetIO().WantTextInput) << "F7 leaves the search focused";
  // F8 turns streamer mode on and off again, the field still focused.
  press_slot(s, kSlotF8);
  EXPECT_TRUE(s.app.ui->streamer_mode);
  press_slot(s, kSlotF8);
  EXPECT_FALSE(s.app.ui->streamer_mode);
  s.settle();
  // Back from streamer mode the panel shows without the keys: L closes it
  // as the toggle it is.
  ASSERT_TRUE(panel_shown(s));
  press_slot(s, kSlotL);
  s.settle();
  EXPECT_FALSE(s.app.ui->panel->open);
  // F7 closes the panel it opened, the search's focus notwithstanding.
  press_slot(s, kSlotF7);
  s.settle();
  ASSERT_TRUE(ImGui::GetIO().WantTextInput);
  press_slot(s, kSlotF7);
  s.settle();
  EXPECT_FALSE(s.app.ui->panel->open) << "F7 does not close the panel";
  EXPECT_FALSE(panel_shown(s));
  // Escape closes it in one press from the focused search.
  press_slot(s, kSlotF7);
  s.settle();
  ASSERT_TRUE(ImGui::GetIO().WantTextInput);
  s.press(ImGuiKey_Escape);
  EXPECT_FALSE(s.app.ui->panel->open) << "the first Escape only left the field";
}

// Ctrl+K, a product's word and Enter turn the pane to that product, from a
// bare map and from a page: the letters typed one a frame, or in one burst
// with Ctrl+K and the Enter in the frame after (a fast hand, the panel not
// yet drawn), or all in the one frame.
TEST(KeyboardReach, CtrlKAProductWordAndEnterTurnThePane) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  enum class Pace { OneAFrame, BurstThenEnter, AllAtOnce };
  struct Case {
    const char* name;
    std::function<void(LoadedScreen&)> before;
    Pace pace;
  };
  const auto help = [](LoadedScreen& s) { s.act(pa::OpenWindow{WindowKind::Help}); };
  const Case cases[] = {
      {"nothing open, one a frame", [](LoadedScreen&) {}, Pace::OneAFrame},
      {"nothing open, a burst then Enter", [](LoadedScreen&) {}, Pace::BurstThenEnter},
      {"nothing open, all at once", [](LoadedScreen&) {}, Pace::AllAtOnce},
      {"the Help page, one a frame", help, Pace::OneAFrame},
      {"the Help page, a burst then Enter", help, Pace::BurstThenEnter},
      {"the Help page, all at once", help, Pace::AllAtOnce},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedScreen s(scan);
    ASSERT_EQ(s.app.panes[0].product, dezova::Moment::Reflectivity);
    c.before(s);
    const bool burst = c.pace != Pace::OneAFrame;
    ImGui::SetCurrentContext(s.ui.context());
    ImGui::GetIO().KeyCtrl = true;
    s.ui.key(kSlotK, true);
    if (!burst) s.frame();
    ImGui::GetIO().KeyCtrl = false;
    s.ui.key(kSlotK, false);
    for (const char ch : std::string_view("velocity")) type_letter(s, kSlotA + (ch - 'a'), ch, !burst);
    if (c.pace == Pace::BurstThenEnter) s.frame();
    const int enter = ImGui::GetIO().KeyMap[ImGuiKey_Enter];
    s.ui.key(enter, true);
    if (c.pace != Pace::AllAtOnce) s.frame();
    s.ui.key(enter, false);
    // From a page: it closes, the panel comes, its field takes the keys, then the Enter.
    for (int i = 0; i < 3; ++i) s.settle();
    EXPECT_EQ(s.app.panes[0].product, dezova::Moment::Velocity)
        << "the search holds \"" << s.app.ui->panel->search_text << "\"";
    EXPECT_FALSE(s.app.panes[0].srv);
    EXPECT_EQ(s.app.ui->panel->search_text, "") << "a command run clears the search";
    const MomentRowView row = moment_row_view(s.app.panes[0]);
    const auto lit = std::ranges::find_if(row.buttons, [](const auto& b) { return b.selected; });
    ASSERT_NE(lit, row.buttons.end());
    EXPECT_EQ(lit->label, "VEL");
  }
}

// The panel's keys over a drawer page: it comes in front and the page
// closes; pressed again the panel closes.
TEST(KeyboardReach, ThePanelKeysBringItInFrontOfAPage) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  struct Case {
    const char* name;
    int slot;
    bool alerts;
    bool closes_again;
  };
  const Case cases[] = {{"F7", kSlotF7, false, true}, {"L", kSlotL, false, true}, {"A", kSlotA, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedScreen s(scan);
    s.act(pa::OpenWindow{WindowKind::Help});
    ASSERT_TRUE(s.ui.find(kDrawerHeaderId, "Close"));
    press_slot(s, c.slot);
    s.settle();
    EXPECT_TRUE(panel_shown(s)) << "the panel is not in front";
    EXPECT_FALSE(s.app.ui->help->open) << "Help still holds the panel's column";
    EXPECT_EQ(overlay_on(s.app.overlays, OverlayKind::AlertPanel), c.alerts);
    press_slot(s, c.slot);
    s.settle();
    EXPECT_EQ(s.app.ui->panel->open, !c.closes_again);
  }
}

// "Layers panel" typed into the search toggles the panel as the user saw it
// before the search: opened by Ctrl+K from a bare map, it stays; opened by
// the user first, it closes.
TEST(KeyboardReach, TheLayersPanelCommandActsOnTheScreenBeforeTheSearch) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  for (const bool open_before : {false, true}) {
    SCOPED_TRACE(open_before ? "the panel open before" : "the map bare before");
    LoadedScreen s(scan);
    if (open_before) s.act(pa::TogglePanel{});
    press_slot(s, kSlotK, true);
    s.settle();
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    s.ui.type_characters("Layers panel");
    s.frame();
    s.press(ImGuiKey_Enter);
    s.settle();
    EXPECT_EQ(s.app.ui->panel->open, !open_before);
    EXPECT_EQ(panel_shown(s), !open_before);
  }
}

// The tilt on screen is named on the pane, and PageUp and PageDown step it
// there, not only in the readout's beam height.
TEST(KeyboardReach, TheTiltIsNamedOnThePaneAndFollowsPageUp) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  LoadedScreen s(scan);
  ASSERT_TRUE(s.app.panes[0].scan);
  const auto& angles = s.app.panes[0].scan->tilt_angles;
  ASSERT_GE(angles.size(), 2u);
  const auto named = [&](float angle) {
    return s.ui.find("pane moments 0", fmt::format("{:.1f}\u00b0", angle)).has_value();
  };
  EXPECT_TRUE(named(angles[0])) << "the lowest tilt is not named on the pane";
  // A split cut repeats an angle: up to the first tilt above the lowest.
  std::size_t up = 0;
  while (up + 1 < angles.size() && angles[up] == angles[0]) {
    s.press(ImGuiKey_PageUp);
    ++up;
  }
  ASSERT_EQ(s.app.panes[0].tilt, up);
  ASSERT_NE(angles[up], angles[0]);
  EXPECT_TRUE(named(angles[up]));
  EXPECT_FALSE(named(angles[0]));
  for (std::size_t i = 0; i < up; ++i) s.press(ImGuiKey_PageDown);
  EXPECT_TRUE(named(angles[0]));
}

// The map's keys in each state the user can leave the screen in, each press
// a key down with its character, as the window reports it: L opens the
// panel without typing its "l" into the search and closes it again; Space
// plays and pauses the active pane's loop; R starts the replay and a second
// R stops it.
TEST(KeyboardReach, TheMapKeysActFromEveryState) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  struct State {
    const char* name;
    std::function<void(LoadedScreen&)> enter;
  };
  const State states[] = {
      {"nothing open", [](LoadedScreen&) {}},
      {"the cheat sheet", open_cheat_sheet},
      {"the Help page", [](LoadedScreen& s) { s.act(pa::OpenWindow{WindowKind::Help}); }},
      {"the Alerts tab", [](LoadedScreen& s) { press_slot(s, kSlotA); }},
  };
  for (const State& st : states) {
    SCOPED_TRACE(st.name);
    {
      SCOPED_TRACE("L twice");
      LoadedScreen s(scan);
      st.enter(s);
      type_letter(s, kSlotL, 'l');
      s.settle();
      EXPECT_TRUE(panel_shown(s));
      EXPECT_FALSE(overlay_on(s.app.overlays, OverlayKind::AlertPanel));
      EXPECT_EQ(s.app.ui->panel->search_text, "") << "L typed itself into the search";
      EXPECT_FALSE(ImGui::GetIO().WantTextInput) << "the search took the keys: a second L would be text";
      type_letter(s, kSlotL, 'l');
      s.settle();
      EXPECT_FALSE(s.app.ui->panel->open) << "the second L did not close the panel";
      EXPECT_EQ(s.app.ui->panel->search_text, "");
    }
    {
      SCOPED_TRACE("Space twice");
      LoadedScreen s(scan);
      st.enter(s);
      ASSERT_FALSE(s.app.panes[0].playing);
      type_letter(s, space_slot(s), ' ');
      s.settle();
      EXPECT_TRUE(s.app.panes[0].playing) << "Space did not play the loop";
      type_letter(s, space_slot(s), ' ');
      s.settle();
      EXPECT_FALSE(s.app.panes[0].playing) << "Space did not pause the loop";
    }
    {
      SCOPED_TRACE("R twice");
      LoadedScreen s(scan);
      // A loop of two frames, the volume on screen the newest.
      s.app.panes[0].frame_keys = {"KLOT20220317_000305_V06", "KLOT20220317_000842_V06"};
      s.app.panes[0].frame_cursor = 1;
      st.enter(s);
      type_letter(s, kSlotR, 'r');
      s.settle();
      EXPECT_TRUE(s.app.panes[0].playing) << "R did not start the replay";
      type_letter(s, kSlotR, 'r');
      s.settle();
      EXPECT_FALSE(s.app.panes[0].playing) << "the second R did not stop it";
    }
  }
}

// PageUp and PageDown step the tilt while the search has the keys; the
// letters stay the search's.
TEST(KeyboardReach, PageUpAndPageDownTiltWhileTheSearchHasTheKeys) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  LoadedScreen s(scan);
  press_slot(s, kSlotK, true);
  s.settle();
  ASSERT_TRUE(ImGui::GetIO().WantTextInput);
  type_letter(s, kSlotR, 'r');
  s.settle();
  ASSERT_EQ(s.app.ui->panel->search_text, "r");
  const std::size_t before = s.app.panes[0].tilt;
  s.press(ImGuiKey_PageUp);
  EXPECT_GT(s.app.panes[0].tilt, before) << "PageUp was the search's";
  EXPECT_TRUE(ImGui::GetIO().WantTextInput) << "the search lost the keys";
  s.press(ImGuiKey_PageDown);
  EXPECT_EQ(s.app.panes[0].tilt, before);
  EXPECT_EQ(s.app.ui->panel->search_text, "r");
  EXPECT_FALSE(s.app.panes[0].playing) << "the letter reached the replay key";
}

}  // namespace
}  // namespace gustline
