// The side panel and the drawer's pages share the left column, over the
// whole frame with the KLOT volume loaded: whichever way the panel is
// opened while a page is up (the pill, the button column, the palette), it
// comes in front of the page and no frame draws both, and a page stacked on another keeps its header card,
// Back and title in front of everything.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "app/tests/frame/loaded_screen.hpp"
#include "app/ui/panel/panel_state.hpp"
#include "app/ui/widgets/drawer.hpp"
#include "app/ui/help/help_view.hpp"
#include "app/ui/help/help_body.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/radar_tools/radar_tool_pages.hpp"

namespace gustline {
namespace {

using loaded_screen::LoadedScreen;

bool drawer_panel_drawn(const std::vector<test_support::DrawnWindow>& windows, std::string_view name) {
  return std::ranges::any_of(windows, [&](const auto& w) { return w.name == name; });
}

// The frame's draw, which first looks at what the frame before drew (the
// toolkit's windows still say so between its frames): never the panel and
// a drawer page together. The count of frames looked at is kept.
struct BothDrawnWatch {
  explicit BothDrawnWatch(LoadedScreen& screen) : s(screen) {}
  LoadedScreen& s;
  int frames = 0;
  std::string faults;
  std::function<void()> draw() {
    return [this] {
      const auto windows = s.ui.drawn_windows();
      ++frames;
      if (drawer_panel_drawn(windows, "panel") && drawer_panel_drawn(windows, kDrawerHeaderId))
        faults += "  frame " + std::to_string(frames) + " drew the panel and the drawer page\n";
      s.draw()();
    };
  }
};

TEST(DrawerAndPanel, OpeningThePanelOverAPageNeverDrawsBoth) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  struct Case {
    const char* name;
    const char* window;  // the control clicked, or none for the palette's command
    const char* label;
  };
  const Case cases[] = {
      {"the pill's toggle", "##pill", "Show or hide the panel"},
      {"the pill's search hint", "##pill", "Search layers, tools, places"},
      {"the button column's layers", "##drawer_strip", "Layers, products and tools"},
      {"the palette's command", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedScreen s(scan);
    s.act(pa::OpenWindow{WindowKind::Help});
    ASSERT_TRUE(s.ui.find(kDrawerHeaderId, "Close"));
    BothDrawnWatch watch{s};
    if (c.window) {
      const auto control = s.ui.find(c.window, c.label);
      ASSERT_TRUE(control);
      ASSERT_TRUE(s.ui.click(*control, watch.draw()));
    } else {
      run_palette_action(s.app, pa::TogglePanel{}, s.host);
    }
    for (int i = 0; i < 6; ++i) s.ui.frame(watch.draw());
    EXPECT_TRUE(s.app.ui->panel->open);
    EXPECT_EQ(watch.faults, "");
    // The panel asked for comes in front: the page gives up the column.
    EXPECT_FALSE(s.ui.find(kDrawerHeaderId, "Close")) << "the page stays over the panel";
    EXPECT_FALSE(s.app.ui->help->open);
    EXPECT_TRUE(s.ui.find("panel", "Close this panel"));
    // A page opened after it covers it, and the panel waits, open, under it.
    s.act(pa::OpenWindow{WindowKind::Help});
    EXPECT_TRUE(s.ui.find(kDrawerHeaderId, "Close"));
    EXPECT_FALSE(s.ui.find("panel", "Close this panel"));
    EXPECT_TRUE(s.app.ui->panel->open);
    s.app.ui->help->open = false;
    s.settle();
    EXPECT_TRUE(s.ui.find("panel", "Close this panel"));
  }
}

// The 3D page stacked on Help has Back in its header card; with the panel
// opened after it the header, Back and the title stay in front, uncovered.
TEST(DrawerAndPanel, AStackedPagesHeaderAndBackStayInFront) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  for (bool panel_first : {false, true}) {
    SCOPED_TRACE(panel_first ? "the panel open before the pages" : "the panel's flag set after the pages");
    LoadedScreen s(scan);
    if (panel_first) s.act(pa::TogglePanel{});
    s.act(pa::OpenWindow{WindowKind::Help});
    s.act(pa::OpenWindow{WindowKind::Volume3d});
    if (!panel_first) {
      // Its flag alone, as a restored workspace sets it: the toggle would
      // bring the panel in front and close the pages.
      s.app.ui->panel->open = true;
      s.settle();
    }
    ASSERT_EQ(s.app.ui->drawer.stack.size(), 2u);
    EXPECT_EQ(s.app.ui->drawer.stack.back(), kVolume3dTitle);
    for (const char* label : {"Back", kVolume3dTitle}) {
      const auto item = s.ui.find(kDrawerHeaderId, label);
      ASSERT_TRUE(item) << label;
      std::string over;
      for (const auto& w : s.ui.windows_over(*item)) over += " " + w;
      EXPECT_EQ(over, "") << label << " is under another window";
    }
    EXPECT_FALSE(s.ui.find("panel", "Close this panel")) << "the panel waits under the pages";
    // Back leaves the 3D page for Help, still in front.
    ASSERT_TRUE(s.ui.click(*s.ui.find(kDrawerHeaderId, "Back"), s.draw()));
    s.settle();
    ASSERT_EQ(s.app.ui->drawer.stack.size(), 1u);
    const auto close = s.ui.find(kDrawerHeaderId, "Close");
    ASSERT_TRUE(close);
    EXPECT_TRUE(s.ui.windows_over(*close).empty());
  }
}

}  // namespace
}  // namespace gustline
