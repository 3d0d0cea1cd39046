// The whole frame drawn in the harness with a real KLOT volume on screen and
// each window of the catalogue open in turn, with the side panel shut, opened
// before it and opened after it: no two windows cover each other unless one
// is a popover, toast or tooltip, and none reaches past the view.

#include <gtest/gtest.h>
#include <imgui.h>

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

TEST(ScreenLayout, EveryWindowOfTheCatalogueWithAScanLoaded) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  // The panel shut, opened before the window, or opened after it.
  constexpr std::string_view kPanel[] = {"", " with the panel", " then the panel"};
  for (int panel = 0; panel < 3; ++panel) {
    for (std::size_t k = 0; k < EnumNames<WindowKind>::names.size(); ++k) {
      LoadedScreen s(scan);
      ASSERT_TRUE(s.app.panes[0].scan);
      if (panel == 1) s.act(pa::TogglePanel{});
      s.act(pa::OpenWindow{static_cast<WindowKind>(k)});
      if (panel == 2) s.act(pa::TogglePanel{});
      auto faults = s.ui.layout_faults(screen_layout_toast);
      std::string all;
      for (const auto& f : faults) all += "  " + f + "\n";
      EXPECT_TRUE(faults.empty()) << EnumNames<WindowKind>::names[k] << kPanel[panel] << ":\n"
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
  EXPECT_LE(toast->max_x, 1280.0f - kLegendClearance);  // the screen is 1280 points wide
}

// The readout under the pointer by the colour bar stands left of the bar
// and its labels, sized to its lines; the streamer hint as well.
TEST(ScreenLayout, TheReadoutAndTheStreamerHintLeaveTheColourBarClear) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  constexpr float kBarLeft = 1280.0f - kLegendClearance;  // the screen is 1280 points wide
  const auto window_named = [](const std::vector<test_support::DrawnWindow>& windows, std::string_view name) {
    return std::ranges::find_if(windows, [&](const auto& w) { return w.name == name; });
  };
  {
    LoadedScreen s(scan);
    // KLOT 40 points left of the pointer, by the bar: its echoes under it.
    s.app.panes[0].center_x = mercator_x(-88.08 - 5.6);
    s.app.tool = MapTool::Interrogate;
    s.ui.mouse_to(1190, 400);
    s.settle();
    const auto windows = s.ui.drawn_windows();
    const auto readout = window_named(windows, "##pane_readout");
    ASSERT_NE(readout, windows.end()) << "no readout by the bar\n" << screen_layout_listed(windows);
    EXPECT_LE(readout->max_x, kBarLeft) << screen_layout_listed(windows);
    const auto items = s.ui.items_in("##pane_readout");
    ASSERT_EQ(items.size(), 1u);
    // The box holds its lines and the padding, no empty rows under them.
    const float padding = 2 * ImGui::GetStyle().WindowPadding.y;
    EXPECT_NEAR(readout->max_y - readout->min_y, items[0].max_y - items[0].min_y + padding, 1.0f)
        << items[0].label;
  }
  {
    LoadedScreen s(scan);
    s.app.ui->streamer_mode = true;
    s.settle();
    const auto windows = s.ui.drawn_windows();
    const auto hint = window_named(windows, "obs_hint");
    ASSERT_NE(hint, windows.end()) << screen_layout_listed(windows);
    EXPECT_LE(hint->max_x, kBarLeft) << screen_layout_listed(windows);
  }
}

}  // namespace
}  // namespace gustline
