// The whole frame drawn in the harness with a real KLOT volume on screen and
// each window of the catalogue open in turn, with the side panel shut and
// open: no two windows cover each other unless one is a popover, toast or
// tooltip, and none reaches past the view.

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "app/pane/overlays/legend.hpp"
#include "app/tests/frame/loaded_screen.hpp"

namespace gustline {
namespace {

using loaded_screen::LoadedScreen;

std::string screen_layout_listed(const std::vector<test_support::DrawnWindow>& windows) {
  std::string out;
  for (const auto& w : windows)
    out += "  " + w.name + " (" + std::to_string(int(w.min_x)) + "," + std::to_string(int(w.min_y)) + ")-(" +
           std::to_string(int(w.max_x)) + "," + std::to_string(int(w.max_y)) + ")" +
           (w.popup ? " popup" : "") + (w.tooltip ? " tooltip" : "") + (w.background ? " background" : "") +
           "\n";
  return out;
}

// Toasts stand over the map's corner on purpose, for their few seconds.
bool screen_layout_toast(const test_support::DrawnWindow& w) {
  return w.name.starts_with("##toasts");
}

// Overlaps still open, each with why it stands; any other is a fault.
bool screen_layout_known(const std::string& fault) {
  constexpr std::string_view kKnown[] = {
      // The site dialog is a window of its own at the toolkit's default place
      // until the drawer hosts it.
      "Select Radar Site overlaps",
      // The pill's site and time row, shown while the panel is shut, reaches
      // 9 points into the drawer's header card.
      "##side_drawer_header overlaps ##pill by",
      // Floating tool windows open where the toolkit puts them, over the
      // drawer's icon strip at the right edge.
      "Event Library overlaps ##drawer_strip by",
      "Chase Replay overlaps ##drawer_strip by",
  };
  return std::ranges::any_of(kKnown, [&](std::string_view k) { return fault.starts_with(k); });
}

TEST(ScreenLayout, EveryWindowOfTheCatalogueWithAScanLoaded) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  for (bool panel : {false, true}) {
    for (std::size_t k = 0; k < EnumNames<WindowKind>::names.size(); ++k) {
      LoadedScreen s(scan);
      ASSERT_TRUE(s.app.panes[0].scan);
      if (panel) s.act(pa::TogglePanel{});
      s.act(pa::OpenWindow{static_cast<WindowKind>(k)});
      auto faults = s.ui.layout_faults(screen_layout_toast);
      std::erase_if(faults, screen_layout_known);
      std::string all;
      for (const auto& f : faults) all += "  " + f + "\n";
      EXPECT_TRUE(faults.empty()) << EnumNames<WindowKind>::names[k] << (panel ? " with the panel" : "")
                                  << ":\n"
                                  << all << "drawn:\n"
                                  << screen_layout_listed(s.ui.drawn_windows());
    }
  }
}

// A toast stands left of the colour bar along the pane's right edge, so the
// bar's colours and ticks stay readable while it shows.
TEST(ScreenLayout, AToastLeavesTheColourBarClear) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  LoadedScreen s(scan);
  push_status_toast(s.app, "Overlay unavailable \u2014 a long reason that fills the toast's whole width",
                    ToastKind::Error);
  s.settle();
  const auto windows = s.ui.drawn_windows();
  const auto toast = std::ranges::find_if(windows, [](const auto& w) { return w.name == "##toasts0"; });
  ASSERT_NE(toast, windows.end()) << screen_layout_listed(windows);
  EXPECT_LE(toast->max_x, 1280.0f - kLegendBarInset);  // the screen is 1280 points wide
}

}  // namespace
}  // namespace gustline
