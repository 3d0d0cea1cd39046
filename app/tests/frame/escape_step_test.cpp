// Escape in the whole frame: one press closes the one thing in front (a
// field being typed in lets go of the keys in the same press), and a
// stacked drawer page gives way to the page under it.

#include "app/frame/escape_step.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <imgui.h>

#include "app/tests/frame/loaded_screen.hpp"
#include "app/ui/basemap_popup/basemap_popup_state.hpp"
#include "app/ui/cheat_sheet/cheat_sheet_state.hpp"
#include "app/ui/feature_details/feature_details_state.hpp"
#include "app/ui/first_run/first_run_state.hpp"
#include "app/ui/help/help_state.hpp"
#include "app/ui/panel/panel_state.hpp"
#include "app/ui/settings_window/settings_window_state.hpp"
#include "app/ui/site_dialog/site_dialog_state.hpp"
#include "app/ui/tour/tour_state.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/warning_cards/warning_cards_state.hpp"
#include "app/ui/window_flags.hpp"

namespace gustline {
namespace {

using loaded_screen::LoadedScreen;

// Escape is pressed through whole frames of a LoadedScreen and judged by the app state it leaves
// behind. Tables of cases carry their openers and open checks as functions, and one loop opens the
// thing, asserts that it is open, presses and looks again. Together the tests fix an order of
// giving way: an open list before its page, the cheat sheet or a map tool before the drawer, the
// top page before the one under it, and the panel last. Tests that need radar data load the KLOT
// volume, while the others pass nullptr.
TEST(EscapeStep, EachPageAndPopoverClosesOnItsOwn) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  struct Case {
    const char* what;
    std::function<void(LoadedScreen&)> open;
    std::function<bool(const App&)> is_open;
    // A window whose field takes the keys on opening: the one Escape lets go
    // of the field and closes the window too.
    bool field_focused = false;
  };
  const auto flag = [](WindowKind k) {
    // The kind is captured by value because the returned check is called long after this call has
    // ended.
    return [k](const App& a) { return window_open(*a.ui, k); };
  };
  const Case cases[] = {
      {"Help", [](LoadedScreen& s) { s.act(pa::OpenWindow{WindowKind::Help}); },
       [](const App& a) { return a.ui->help->open; }},
      {"Settings", [](LoadedScreen& s) { s.act(pa::OpenWindow{WindowKind::Settings}); },
       [](const App& a) { return a.ui->settings_window->open; }},
      {"CAPPI", [](LoadedScreen& s) { s.act(pa::OpenWindow{WindowKind::Cappi}); }, flag(WindowKind::Cappi)},
      {"storm table", [](LoadedScreen& s) { s.act(pa::OpenWindow{WindowKind::StormTable}); },
       flag(WindowKind::StormTable)},
      {"site dialog", [](LoadedScreen& s) { s.act(pa::OpenWindow{WindowKind::Site}); },
       [](const App& a) { return a.ui->site_dialog.has_value(); }, true},
      {"welcome", [](LoadedScreen& s) { s.act(pa::OpenWindow{WindowKind::Setup}); },
       [](const App& a) { return a.ui->first_run->open; }, true},
      {"basemap picker",
       [](LoadedScreen& s) {
         // Set by its flag and not by a palette action, so the frames of settle are needed to
         // bring the popup up before the press.
         s.app.ui->basemap_popup->open = true;
         s.settle();
       },
       [](const App& a) { return a.ui->basemap_popup->open; }},
      {"active warnings",
       [](LoadedScreen& s) {
         s.app.ui->active_warnings->open = true;
         s.settle();
       },
       [](const App& a) { return a.ui->active_warnings->open; }},
      {"panel", [](LoadedScreen& s) { s.act(pa::TogglePanel{}); }, [](const App& a) { return a.ui->panel->open; }},
      {"panel search", [](LoadedScreen& s) { s.act(pa::TogglePanel{}); s.app.ui->panel->focus_search = true; s.settle(); },
       [](const App& a) { return a.ui->panel->open; }, true},
      {"event library", [](LoadedScreen& s) { s.act(pa::OpenWindow{WindowKind::Events}); }, flag(WindowKind::Events)},
      {"chase replay", [](LoadedScreen& s) { s.act(pa::OpenWindow{WindowKind::ChaseReplay}); },
       flag(WindowKind::ChaseReplay)},
      {"feature details",
       [](LoadedScreen& s) {
         // The card counts as open while its optional holds a value; the title and text only fill
         // it.
         FeatureDetail card;
         card.title = "Storm cell K4";
         card.text = "Max dBZ 61";
         s.app.ui->feature_details->card = card;
         s.settle();
       },
       [](const App& a) { return a.ui->feature_details->card.has_value(); }},
      {"tour card", [](LoadedScreen& s) { s.act(pa::OpenWindow{WindowKind::Tour}); },
       [](const App& a) { return a.ui->tour->open; }},
  };
  for (const auto& c : cases) {
    // A new screen for each case, so nothing left open by the one before can take the Escape in
    // its place.
    LoadedScreen s(scan);
    c.open(s);
    // Without this a window that never opened would pass the check after the press.
    ASSERT_TRUE(c.is_open(s.app)) << c.what;
    if (c.field_focused) {
      // WantTextInput is ImGui's sign that a text field is active. If it were off, the case would
      // pass without showing that one press both leaves the field and closes the window.
      EXPECT_TRUE(ImGui::GetIO().WantTextInput) << c.what << ": no field has the keyboard";
    }
    s.press(ImGuiKey_Escape);
    EXPECT_FALSE(c.is_open(s.app)) << c.what;
    // Closing something must not cost the pane its loaded volume.
    EXPECT_TRUE(s.app.panes[0].scan) << c.what;
  }
}

TEST(EscapeStep, OnePressOneThingFrontFirst) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  LoadedScreen s(scan);
  // The panel goes first: toggled after the pages, it would come in front and close them.
  s.act(pa::TogglePanel{});
  s.act(pa::OpenWindow{WindowKind::Settings});
  s.act(pa::OpenWindow{WindowKind::Help});  // stacked over Settings
  s.app.ui->cheat_sheet->open = true;
  s.settle();
  // Two and not three: the cheat sheet is open as well but is no page of the drawer.
  ASSERT_EQ(s.app.ui->drawer.stack.size(), 2u);
  const auto open_now = [&] {
    // Listed from front to back, so each press should turn the leftmost true to false: {false,
    // true, true, true} becomes {false, false, true, true}. Comparing the whole list also catches
    // a press that closes two things or the wrong one.
    return std::vector<bool>{s.app.ui->cheat_sheet->open, s.app.ui->help->open, s.app.ui->settings_window->open, s.app.ui->panel->open};
  };
  s.press(ImGuiKey_Escape);
  EXPECT_EQ(open_now(), (std::vector<bool>{false, true, true, true}));
  s.press(ImGuiKey_Escape);
  EXPECT_EQ(open_now(), (std::vector<bool>{false, false, true, true}));
  // Help has left the stack and Settings is uncovered, not closed along with it.
  ASSERT_EQ(s.app.ui->drawer.stack.size(), 1u);
  s.press(ImGuiKey_Escape);
  EXPECT_EQ(open_now(), (std::vector<bool>{false, false, false, true}));
  s.press(ImGuiKey_Escape);
  EXPECT_EQ(open_now(), (std::vector<bool>{false, false, false, false}));
  // With nothing left, Escape changes nothing on the map.
  const auto tool = s.app.tool;
  // The fifth press finds nothing open; the tool and the site have to come through it unchanged.
  s.press(ImGuiKey_Escape);
  EXPECT_EQ(s.app.tool, tool);
  EXPECT_EQ(s.app.panes[0].site, "KLOT");
}

// An active map tool ends first, as before; the page behind it waits for
// the next press.
TEST(EscapeStep, TheMapToolEndsBeforeTheDrawerPage) {
  LoadedScreen s(nullptr);
  s.act(pa::OpenWindow{WindowKind::Settings});
  // Chosen while Settings is up, so the first Escape has two things it could end.
  s.act(pa::Tool{MapTool::Measure});
  s.press(ImGuiKey_Escape);
  // Interrogate is what the app falls back to when a tool ends, so it stands here for no special
  // tool being active.
  EXPECT_EQ(s.app.tool, MapTool::Interrogate);
  EXPECT_TRUE(s.app.ui->settings_window->open);
  s.press(ImGuiKey_Escape);
  EXPECT_FALSE(s.app.ui->settings_window->open);
}

// A list open in a page (the Settings page's Theme list, the panel's
// background list) takes the Escape: the toolkit closes the list and the
// page stays; the next Escape closes the page. Another key closes neither.
TEST(EscapeStep, AnOpenListTakesTheEscapeAlone) {
  const auto list_shown = [](const LoadedScreen& s, std::string_view prefix) {
    // Looks at the items the last frame recorded. The slash in "##theme/" matters: the entries of
    // the list start with it, while the closed control is plain "##theme" and must not count as an
    // open list.
    return std::ranges::any_of(s.ui.recorder().items(), [&](const UiItem& i) { return i.label.starts_with(prefix); });
  };
  // The page and its list have separate checks, since the two are expected to part ways when
  // Escape closes only the list.
  struct Page {
    const char* what;
    std::function<void(LoadedScreen&)> open;
    std::function<bool(const App&)> is_open;
    std::function<bool(LoadedScreen&)> open_list;
    std::function<bool(const LoadedScreen&)> list_is_open;
  };
  const Page pages[] = {
      {"Settings, Theme list",
       [](LoadedScreen& s) { s.act(pa::OpenWindow{WindowKind::Settings}); },
       [](const App& a) { return a.ui->settings_window->open; },
       [](LoadedScreen& s) { return s.ui.click("##theme", s.draw()); },
       [&](const LoadedScreen& s) { return list_shown(s, "##theme/"); }},
      {"panel, background list", [](LoadedScreen& s) { s.act(pa::TogglePanel{}); },
       [](const App& a) { return a.ui->panel->open; },
       [](LoadedScreen& s) {
         const auto items = s.ui.items_in("panel");
         const auto button =
             std::ranges::find_if(items, [](const UiItem& i) { return i.label.starts_with("Background: "); });
         // The label goes on after "Background: ", hence the search by prefix. The end test must
         // come first, as the iterator may not be read when no such button was drawn.
         return button != items.end() && s.ui.click(*button, s.draw());
       },
       [](const LoadedScreen& s) { return s.ui.find("background maps").has_value(); }},
  };
  // One row is a key, whether the list is opened before it, and what should be open afterwards.
  // Escape with the list open expects list false and page true; with the page alone, both false.
  struct Press {
    const char* what;
    bool list_first;
    int key;
    bool list_after, page_after;
  };
  // The Delete rows show that it is Escape that closes things and not just any key press.
  const Press presses[] = {
      {"Escape with the list open", true, ImGuiKey_Escape, false, true},
      {"Escape with the page alone", false, ImGuiKey_Escape, false, false},
      {"Delete with the list open", true, ImGuiKey_Delete, true, true},
      {"Delete with the page alone", false, ImGuiKey_Delete, false, true},
  };
  for (const Page& page : pages) {
    for (const Press& p : presses) {
      // Two pages by four presses make eight runs, each on its own screen. Keyboard navigation is
      // switched on before the page opens because ImGui closes a popup on Escape through it.
      LoadedScreen s(nullptr);
      // The window's keyboard navigation, as the window has it.
      s.ui.enable_keyboard_navigation();
      page.open(s);
      ASSERT_TRUE(page.is_open(s.app)) << page.what;
      if (p.list_first) {
        ASSERT_TRUE(page.open_list(s)) << page.what;
        // The click only asks for the list; a further frame draws its entries so that the recorder
        // can find them.
        s.frame();
        ASSERT_TRUE(page.list_is_open(s)) << page.what << ": the list did not open";
      }
      s.press(p.key);
      EXPECT_EQ(page.list_is_open(s), p.list_after) << page.what << ", " << p.what;
      EXPECT_EQ(page.is_open(s.app), p.page_after) << page.what << ", " << p.what;
      if (p.list_first && p.key == ImGuiKey_Escape) {
        // With the list gone, the page is now the thing in front.
        s.press(ImGuiKey_Escape);
        EXPECT_FALSE(page.is_open(s.app)) << page.what << ": the second Escape closes the page";
      }
    }
  }
}

// The measuring line belongs to the Measure tool: two clicks on the map draw
// it, and it goes with the tool however the tool ends. The cross-section's
// line stays, as its window shows the slice along it.
TEST(EscapeStep, TheMeasureLineLeavesWithItsTool) {
  // Move, press and release get a frame each, because ImGui tells a click from the button's change
  // between frames.
  const auto click_map = [](LoadedScreen& s, float x, float y) {
    s.ui.mouse_to(x, y);
    s.frame();
    s.ui.mouse_button(true);
    s.frame();
    s.ui.mouse_button(false);
    s.frame();
  };
  struct Case {
    const char* what;
    std::function<void(LoadedScreen&)> end;
    MapTool after;
  };
  // Choosing Measure while it is active switches it off, so that case ends in Interrogate as
  // Escape does, while Sounding takes its place directly.
  const Case cases[] = {
      {"Escape", [](LoadedScreen& s) { s.press(ImGuiKey_Escape); }, MapTool::Interrogate},
      {"another tool", [](LoadedScreen& s) { s.act(pa::Tool{MapTool::Sounding}); }, MapTool::Sounding},
      {"the same tool again", [](LoadedScreen& s) { s.act(pa::Tool{MapTool::Measure}); }, MapTool::Interrogate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadedScreen s(nullptr);
    // Put in directly so that there is a second line on the map to survive; clearing every line
    // with the tool would show up as a size of 0 in place of 2.
    s.app.section_points = {{-88.5, 41.5}, {-87.5, 41.7}};
    s.act(pa::Tool{MapTool::Measure});
    click_map(s, 500, 400);
    click_map(s, 700, 450);
    // Asserted before the tool ends, or the empty check below would pass on a line that was never
    // drawn.
    ASSERT_EQ(s.app.measure_points.size(), 2u) << "two clicks on the map draw the line";
    c.end(s);
    EXPECT_EQ(s.app.tool, c.after);
    EXPECT_TRUE(s.app.measure_points.empty()) << "the line stayed after its tool";
    EXPECT_EQ(s.app.section_points.size(), 2u);
  }
}

}  // namespace
}  // namespace gustline
