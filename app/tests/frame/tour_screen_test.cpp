// The guided tour over the whole frame with the KLOT volume loaded: each
// stop's spotlight leaves the controls it describes and its own card out of
// the dim, and the third stop speaks of what is on screen, the panel with
// the pill above it or the pill alone.

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/tests/frame/loaded_screen.hpp"
#include "app/ui/panel/panel_state.hpp"
#include "app/ui/time_controls/time_controls_body.hpp"
#include "app/ui/tour/tour_view.hpp"
#include "app/ui/tour/tour_body.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

using loaded_screen::LoadedScreen;
using test_support::DrawnWindow;

bool tour_meets(const DrawnWindow& a, float min_x, float min_y, float max_x, float max_y) {
  return std::min(a.max_x, max_x) - std::max(a.min_x, min_x) > 0.5f &&
         std::min(a.max_y, max_y) - std::max(a.min_y, min_y) > 0.5f;
}

// Each dimmed rectangle of the last frame that covers part of the box, listed.
std::string tour_dimmed(LoadedScreen& s, float min_x, float min_y, float max_x, float max_y) {
  std::string out;
  for (const auto& d : s.ui.foreground_fills(kTourDim))
    if (tour_meets(d, min_x, min_y, max_x, max_y))
      out += "  dim (" + std::to_string(int(d.min_x)) + "," + std::to_string(int(d.min_y)) + ")-(" +
             std::to_string(int(d.max_x)) + "," + std::to_string(int(d.max_y)) + ")\n";
  return out;
}

std::optional<DrawnWindow> tour_window(LoadedScreen& s, std::string_view name) {
  for (auto& w : s.ui.drawn_windows())
    if (w.name == name) return w;
  return std::nullopt;
}

// A drawn window as one control, for a stop that describes it whole.
gustline::UiItem tour_whole(LoadedScreen& s, std::string_view name) {
  const auto w = tour_window(s, name);
  if (!w) return {};
  return {w->name, w->min_x, w->min_y, w->max_x, w->max_y, w->name};
}

// The stop's controls and its card stand out of the dim, while the rest of
// the screen is dimmed.
void expect_spotlit(LoadedScreen& s, const std::vector<gustline::UiItem>& controls, const char* stop) {
  SCOPED_TRACE(stop);
  ASSERT_FALSE(controls.empty());
  EXPECT_FALSE(s.ui.foreground_fills(kTourDim).empty()) << "nothing is dimmed";
  for (const auto& c : controls) {
    EXPECT_GT(c.max_x - c.min_x, 0) << c.label << " is drawn";
    EXPECT_EQ(tour_dimmed(s, c.min_x, c.min_y, c.max_x, c.max_y), "") << c.label << " in " << c.window;
  }
  const auto card = tour_window(s, "##tour_card");
  ASSERT_TRUE(card);
  EXPECT_EQ(tour_dimmed(s, card->min_x, card->min_y, card->max_x, card->max_y), "") << "the card";
  // Nor does a window drawn later in the frame cover it (toasts stand over
  // everything for their seconds, on purpose).
  std::string over;
  for (const auto& w : s.ui.windows_over(tour_whole(s, "##tour_card")))
    if (!w.starts_with("##toasts")) over += " " + w;
  EXPECT_EQ(over, "") << "the card is under another window";
}

// The card's own "Next" (the scrubber has a button of that name too).
bool tour_next(LoadedScreen& s) {
  const auto next = s.ui.find("##tour_card", "Next");
  return next && s.ui.click(*next, s.draw());
}

TEST(TourOnScreen, EachStopLeavesItsControlsAndItsCardUndimmed) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  LoadedScreen s(scan);
  s.act(pa::OpenWindow{WindowKind::Tour});
  ASSERT_TRUE(s.app.ui->tour->open);
  ASSERT_TRUE(s.ui.find("##tour_card", "Time travel"));

  // The scrubber, LIVE and the frames' strip.
  const auto scrubber = s.ui.items_in(kScrubberWindow);
  expect_spotlit(s, scrubber, "time travel");

  ASSERT_TRUE(tour_next(s));
  s.settle();
  ASSERT_TRUE(s.ui.find("##tour_card", "The products"));
  ASSERT_TRUE(s.app.ui->panel->open) << "the products stop opens the panel";
  // The panel's site and product row and every tilt button.
  std::vector<gustline::UiItem> rows;
  const std::string product(tour_moment(s.app.panes[0].product).name);
  // The product's title comes first; the catalogue further down has a row
  // of that name too.
  bool product_seen = false;
  for (const auto& i : s.ui.items_in("panel")) {
    const bool title = i.label == product && !std::exchange(product_seen, true);
    if (i.label == "Choose the radar site" || title || i.label.ends_with("\u00b0")) rows.push_back(i);
  }
  ASSERT_GE(rows.size(), 10u);
  expect_spotlit(s, rows, "the products");

  ASSERT_TRUE(tour_next(s));
  s.settle();
  ASSERT_TRUE(s.ui.find("##tour_card", "Everything else"));
  expect_spotlit(s, {tour_whole(s, "##pill"), tour_whole(s, "panel")}, "everything else, with the panel");
  // With the panel closed the stop is about the pill alone.
  s.act(pa::TogglePanel{});
  ASSERT_FALSE(s.app.ui->panel->open);
  expect_spotlit(s, {tour_whole(s, "##pill")}, "everything else, the pill alone");

  ASSERT_TRUE(tour_next(s));
  s.settle();
  ASSERT_TRUE(s.ui.find("##tour_card", "What's out there"));
  const auto bell = s.ui.find("##drawer_strip", "Active alerts in view");
  ASSERT_TRUE(bell);
  expect_spotlit(s, {*bell}, "what's out there");
}

// The tour started from the foot of a scrolled panel (where "Take the
// tour…" is): the products stop scrolls the panel back to its rows before
// it spotlights them, so the card has its controls on screen beside it.
TEST(TourOnScreen, TheProductsStopScrollsThePanelBackToItsRows) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  LoadedScreen s(scan);
  if (!s.app.ui->panel->open) s.act(pa::TogglePanel{});
  s.settle();
  ImGui::SetCurrentContext(s.ui.context());
  ImGuiWindow* panel = ImGui::FindWindowByName("panel");
  ASSERT_TRUE(panel);
  ASSERT_GT(panel->ScrollMax.y, 0) << "the panel has nothing to scroll";
  ImGui::SetScrollY(panel, panel->ScrollMax.y);
  s.settle();
  const auto site_row = [&] { return s.ui.find("panel", "Choose the radar site"); };
  const auto shown = tour_window(s, "panel");
  ASSERT_TRUE(shown);
  const auto before = site_row();
  ASSERT_TRUE(!before || before->max_y <= shown->min_y + 30) << "the panel did not scroll";

  s.act(pa::OpenWindow{WindowKind::Tour});
  ASSERT_TRUE(tour_next(s));
  s.settle();
  ASSERT_TRUE(s.ui.find("##tour_card", "The products"));
  const auto row = site_row();
  ASSERT_TRUE(row) << "the products stop's rows stayed scrolled away";
  EXPECT_GE(row->min_y, shown->min_y);
  EXPECT_LE(row->max_y, shown->max_y);
  expect_spotlit(s, {*row}, "the products, scrolled back");
  // The card stands on the screen, beside what it describes.
  const auto card = tour_window(s, "##tour_card");
  ASSERT_TRUE(card);
  EXPECT_GE(card->min_y, 0);
  EXPECT_LE(card->max_y, s.ui.context()->IO.DisplaySize.y);
}

// The third stop's words follow the screen: the panel when it shows (the
// products stop opened it), the pill when the panel is shut.
TEST(TourOnScreen, TheThirdStopSpeaksOfWhatIsOnScreen) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  struct Case {
    const char* name;
    bool panel;
    const char* opening;
  };
  const Case cases[] = {
      {"the panel open", true, "The panel on the left holds everything else"},
      {"the panel shut", false, "This pill opens the panel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedScreen s(scan);
    s.act(pa::OpenWindow{WindowKind::Tour});
    s.app.ui->tour->step = 2;
    if (s.app.ui->panel->open != c.panel) s.act(pa::TogglePanel{});
    s.settle();
    ASSERT_EQ(s.app.ui->panel->open, c.panel);
    const std::string text = tour_body_text(2, s.app.panes[0].product, c.panel);
    EXPECT_TRUE(text.starts_with(c.opening)) << text;
    EXPECT_TRUE(s.ui.find("##tour_card", text)) << "the card shows the other stop's words";
    EXPECT_FALSE(s.ui.find("##tour_card", tour_body_text(2, s.app.panes[0].product, !c.panel)));
  }
}

// The card follows the arrows: Right is its "Next", Left goes back a stop
// (none before the first) and neither steps the pane's frames, past the
// last stop Right ends the tour; Escape skips it. The keyboard's focus
// ring in a window, or the search that started the tour still holding the
// keyboard, leaves the arrows the card's.
TEST(TourOnScreen, TheArrowsWalkTheCardAndEscapeSkipsIt) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  const auto shown_title = [](LoadedScreen& s) -> std::string {
    for (std::size_t i = 0; i < kTourSteps; ++i)
      if (s.ui.find("##tour_card", tour_step_title(i))) return std::string(tour_step_title(i));
    return "no card";
  };
  struct Start {
    const char* name;
    std::function<void(LoadedScreen&)> start;
  };
  const Start starts[] = {
      {"from the catalogue", [](LoadedScreen& s) { s.act(pa::OpenWindow{WindowKind::Tour}); }},
      {"with the focus ring on",
       [](LoadedScreen& s) {
         s.ui.enable_keyboard_navigation();
         s.act(pa::OpenWindow{WindowKind::Tour});
       }},
      {"from the search, which keeps the keyboard",
       [](LoadedScreen& s) {
         ImGui::SetCurrentContext(s.ui.context());
         ImGui::GetIO().KeyCtrl = true;
         s.ui.key('K', true);
         s.frame();
         ImGui::GetIO().KeyCtrl = false;
         s.ui.key('K', false);
         s.settle();
         s.ui.type_characters("take the tour");
         s.settle();
         s.press(ImGuiKey_Enter);
         s.settle();
       }},
  };
  for (const Start& start : starts) {
    SCOPED_TRACE(start.name);
    LoadedScreen s(scan);
    start.start(s);
    ASSERT_TRUE(s.app.ui->tour->open);
    ASSERT_EQ(shown_title(s), "Time travel");
    const Pane& pane = s.app.panes[0];
    const std::size_t cursor = pane.frame_cursor;
    const bool live = pane.live;
    struct Step {
      ImGuiKey key;
      const char* title;
    };
    const Step steps[] = {
        {ImGuiKey_LeftArrow, "Time travel"},   {ImGuiKey_RightArrow, "The products"},
        {ImGuiKey_RightArrow, "Everything else"}, {ImGuiKey_LeftArrow, "The products"},
        {ImGuiKey_RightArrow, "Everything else"}, {ImGuiKey_RightArrow, "What's out there"},
    };
    for (const Step& step : steps) {
      s.press(step.key);
      s.settle();
      EXPECT_EQ(shown_title(s), step.title) << (step.key == ImGuiKey_LeftArrow ? "Left" : "Right");
      EXPECT_EQ(pane.frame_cursor, cursor) << "an arrow stepped the frames";
      EXPECT_EQ(pane.live, live) << "an arrow stepped the frames";
    }
    s.press(ImGuiKey_RightArrow);
    s.settle();
    EXPECT_FALSE(s.app.ui->tour->open) << "Right on the last stop is its Done";

    s.act(pa::OpenWindow{WindowKind::Tour});
    ASSERT_EQ(shown_title(s), "Time travel");
    s.press(ImGuiKey_RightArrow);
    s.settle();
    ASSERT_EQ(shown_title(s), "The products");
    s.press(ImGuiKey_Escape);
    s.settle();
    EXPECT_FALSE(s.app.ui->tour->open) << "Escape skips the tour";
    EXPECT_EQ(shown_title(s), "no card");
  }
}

}  // namespace
}  // namespace gustline
