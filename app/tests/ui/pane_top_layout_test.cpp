// What stands along a pane's top, drawn as the frame draws it over the real
// KLOT volume at several window sizes and at scale 2, with the side panel
// pushing the moment row right: the HRRR forecast banner and a warning banner
// leave every moment button (PHI, KDP and CC at the row's end among them)
// uncovered, and the pointer's readout keeps its text off its box's edge.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <fmt/core.h>

#include "app/ui/map_pane/map_pane_draw.hpp"
#include "app/frame/workspace.hpp"
#include "app/pane/pane_layout.hpp"
#include "app/tests/frame/loaded_screen.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using loaded_screen::LoadedScreen;

struct TopCase {
  float width, height, scale;
  bool panel;
  std::size_t panes;
};

std::string top_case_name(const TopCase& c) {
  return fmt::format("{}x{} at scale {}{}, {} pane(s)", c.width, c.height, c.scale, c.panel ? " with the panel" : "",
                     c.panes);
}

bool top_meets(const test_support::DrawnWindow& a, float min_x, float min_y, float max_x, float max_y) {
  return a.min_x < max_x && min_x < a.max_x && a.min_y < max_y && min_y < a.max_y;
}

constexpr TopCase kTopCases[] = {
    {1280, 800, 1, false, 1}, {1280, 800, 1, true, 1}, {1920, 1080, 1, true, 1}, {1024, 700, 1, true, 1},
    {1024, 700, 1, false, 4}, {1280, 800, 1, true, 4}, {1280, 800, 2, true, 1},  {1920, 1080, 2, false, 1},
};

// Opens the screen at the case's size and scale with the HRRR field shown in
// the active pane and one warning banner up.
void top_open(LoadedScreen& s, const TopCase& c) {
  s.ui.context()->IO.DisplaySize = ImVec2(c.width, c.height);
  s.content_scale = c.scale;
  if (c.panes > 1) set_pane_count(s.app, s.app, c.panes);
  s.settle();
  for (Pane& p : s.app.panes) p.fields_on.insert(GridOverlayKind::Hrrr);
  s.app.feeds.rules.recent_alerts.push_back(
      {"k", "Tornado Warning for Will County until 8:15 PM CDT — take shelter now", base::clock().now()});
  if (c.panel) s.act(pa::TogglePanel{});
  s.settle();
}

TEST(PaneTopLayout, TheForecastAndWarningBannersLeaveTheMomentButtonsUncovered) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  for (const TopCase& c : kTopCases) {
    SCOPED_TRACE(top_case_name(c));
    LoadedScreen s(scan);
    top_open(s, c);
    ASSERT_EQ(s.app.panes.size(), c.panes);
    const auto windows = s.ui.drawn_windows();
    std::vector<test_support::DrawnWindow> rows;
    for (const auto& w : windows)
      if (w.name.starts_with("pane moments ")) rows.push_back(w);
    ASSERT_EQ(rows.size(), c.panes);
    // Every moment of the dual-polarisation volume has its button.
    for (const char* moment : {"PHI", "KDP", "CC"})
      EXPECT_TRUE(s.ui.find("pane moments 0", moment)) << moment;

    // The forecast banner of every pane, as the frame paints it.
    const auto rects = pane_rectangles({0, 0, c.width, c.height}, s.app.panes.size());
    std::size_t banners = 0;
    s.ui.frame([&] {
      s.draw()();
      for (std::size_t i = 0; i < rects.size(); ++i) {
        WarningEmphasisInput in = pane_warning_emphasis_input(s.app, i, rects[i]);
        in.active = true;  // each pane in turn, as it shows when made active
        for (const Shape& shape : warning_emphasis_view(in).shapes) {
          const auto* r = std::get_if<RectShape>(&shape);
          if (!r || r->colour != ShapeColour{255, 170, 60, 255}) continue;
          ++banners;
          for (const auto& row : rows)
            EXPECT_FALSE(top_meets(row, r->min_x, r->min_y, r->max_x, r->max_y))
                << "pane " << i << "'s forecast banner (" << r->min_x << "," << r->min_y << ")-(" << r->max_x << ","
                << r->max_y << ") over " << row.name << " (" << row.min_x << "," << row.min_y << ")-(" << row.max_x
                << "," << row.max_y << ")";
          EXPECT_GE(r->min_y, rects[i].min_y) << "inside its pane";
        }
      }
    });
    EXPECT_EQ(banners, c.panes);

    std::size_t warning_banners = 0;
    for (const auto& w : windows) {
      if (!w.name.starts_with("##warning_banners")) continue;
      ++warning_banners;
      EXPECT_LE(w.max_y, c.height);
      for (const auto& row : rows)
        EXPECT_FALSE(top_meets(row, w.min_x, w.min_y, w.max_x, w.max_y))
            << "the warning banner (" << w.min_x << "," << w.min_y << ")-(" << w.max_x << "," << w.max_y << ") over "
            << row.name << " (" << row.min_x << "," << row.min_y << ")-(" << row.max_x << "," << row.max_y << ")";
    }
    EXPECT_EQ(warning_banners, 1u);
  }
}

// On the narrowest windows (800 points wide, the least the window takes) the
// moment row wraps short of the window's own buttons at the top right rather
// than running under them: the tilt's angle and the last buttons stay whole
// and clickable, and so does Minimize.
TEST(PaneTopLayout, TheMomentRowKeepsClearOfTheWindowButtons) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  const TopCase cases[] = {
      {800, 500, 1, false, 1}, {800, 600, 1, false, 1}, {900, 600, 1, false, 1}, {1600, 1000, 2, false, 1},
  };
  for (const TopCase& c : cases) {
    SCOPED_TRACE(top_case_name(c));
    LoadedScreen s(scan);
    s.ui.context()->IO.DisplaySize = ImVec2(c.width, c.height);
    s.content_scale = c.scale;
    s.settle();
    const auto windows = s.ui.drawn_windows();
    const auto named = [&](std::string_view name) {
      return std::ranges::find_if(windows, [&](const auto& w) { return w.name == name; });
    };
    const auto row = named("pane moments 0"), buttons = named("##window buttons");
    ASSERT_NE(row, windows.end());
    ASSERT_NE(buttons, windows.end());
    EXPECT_FALSE(top_meets(*row, buttons->min_x, buttons->min_y, buttons->max_x, buttons->max_y))
        << "the moment row (" << row->min_x << "," << row->min_y << ")-(" << row->max_x << "," << row->max_y
        << ") under the window buttons (" << buttons->min_x << "," << buttons->min_y << ")-(" << buttons->max_x << ","
        << buttons->max_y << ")";
    for (const char* moment : {"REF", "CC"}) EXPECT_TRUE(s.ui.find("pane moments 0", moment)) << moment;
  }
}

// The map's window lays its panes out without padding; the readout's box
// opened inside it keeps its own, at scale 1 and 2.
TEST(PaneTopLayout, TheReadoutsTextStandsInsideItsBoxsPadding) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  for (const float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    LoadedScreen s(scan);
    s.content_scale = scale;
    s.settle();
    s.ui.mouse_to(600, 420);
    const auto frame = [&] {
      s.ui.frame([&] {
        FrameInput in = s.input();
        in.pointer_in_window = true;
        update_frame(s.app, in);
        s.t0 += std::chrono::milliseconds(16);
        s.ui_time += 0.016;
      });
    };
    const auto readout_of = [](const std::vector<test_support::DrawnWindow>& drawn) {
      return std::ranges::find_if(drawn, [](const auto& w) { return w.name == "##pane_readout"; });
    };
    // The sweep under the pointer is built on a worker; a loaded machine may
    // take many frames to hand it over.
    for (int i = 0; i < 60; ++i) frame();
    (void)test_support::wait_until(
        [&] {
          frame();
          const auto drawn = s.ui.drawn_windows();
          return readout_of(drawn) != drawn.end();
        },
        std::chrono::seconds(60), std::chrono::milliseconds(1));
    const auto windows = s.ui.drawn_windows();
    const auto box = readout_of(windows);
    ASSERT_NE(box, windows.end()) << "the readout follows the pointer over the echoes";
    std::vector<gustline::UiItem> lines;
    for (const auto& item : s.ui.items_in("##pane_readout"))
      if (!item.label.starts_with("##")) lines.push_back(item);  // the window's own record left out
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) {
      SCOPED_TRACE(line.label);
      EXPECT_GE(line.min_x - box->min_x, 6 * scale) << "left edge";
      EXPECT_GE(line.min_y - box->min_y, 4 * scale) << "top edge";
      EXPECT_GE(box->max_x - line.max_x, 6 * scale) << "right edge";
      EXPECT_GE(box->max_y - line.max_y, 4 * scale) << "bottom edge";
    }
  }
}

}  // namespace
}  // namespace gustline
