// The settings window's tab strip and its General and Units pages: the
// field rules as tables, the pages clicked in the headless harness on a
// settings record.

#include "app/ui/settings_window/settings_window.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <limits>

#include "app/tests/ui_harness.hpp"

namespace gustline {
namespace {

TEST(SettingsRows, FieldRules) {
  EXPECT_EQ(default_site_text("ktlx"), "KTLX");
  EXPECT_EQ(default_site_text("k1x-\u00e9"), "K1X-\u00e9");
  struct SiteCase {
    const char* site;
    bool warns;
  };
  const SiteCase sites[] = {{"", false}, {"KTLX", false}, {"ktlx", false}, {"TADW", false}, {"ZZZZ", true}};
  for (const auto& c : sites) EXPECT_EQ(unknown_site_warning(c.site), c.warns) << c.site;
  // The UI never shrinks to nothing nor polls every frame, whatever was typed or read.
  struct ScaleCase {
    float in, out;
  };
  const ScaleCase scales[] = {{0.01f, 0.7f}, {1.0f, 1.0f}, {9.0f, 1.6f},
                              {std::numeric_limits<float>::quiet_NaN(), 1.0f}, {-1.0f, 0.7f}};
  for (const auto& c : scales) EXPECT_EQ(clamp_ui_scale(c.in), c.out) << c.in;
  EXPECT_EQ(clamp_poll_interval(0), 10u);
  EXPECT_EQ(clamp_poll_interval(30), 30u);
  EXPECT_EQ(clamp_poll_interval(100000), 600u);
  EXPECT_EQ(workspace_pane_text(1), "1 pane");
  EXPECT_EQ(workspace_pane_text(3), "3 panes");
  Settings s = default_settings();
  s.theme = UiTheme::Synthwave;
  EXPECT_EQ(accent_in_effect(s), (Rgb{255, 61, 158}));
  EXPECT_EQ(theme_look(UiTheme::Synthwave).swatch, (Rgb{27, 19, 56}));
  s.accent = Rgb{1, 2, 3};
  EXPECT_EQ(accent_in_effect(s), (Rgb{1, 2, 3}));
}

TEST(SettingsWindowHarness, TabsGeneralAndUnits) {
  test_support::UiHarness ui;
  SettingsWindowState state;
  Settings s = default_settings();
  s.theme = UiTheme::Synthwave;
  const auto workspace = [](const char* name, std::size_t panes) {
    Workspace w;
    w.name = name;
    w.panes.resize(panes);
    return w;
  };
  s.workspaces = {workspace("one", 1), workspace("two", 3), workspace("three", 2)};
  const auto draw = [&] {
    ImGui::SetNextWindowSize(ImVec2(380, 760));
    ImGui::Begin("Settings");
    show_settings_window(state, s);
    ImGui::End();
  };
  ui.frame(draw);
  ui.frame(draw);  // the grid's columns know their widths from the second frame on
  for (const auto& label : kSettingsPageLabels) EXPECT_TRUE(ui.find("Settings", label)) << label;
  // Custom accent starts at the theme's own.
  ASSERT_TRUE(ui.click("Custom", draw));
  EXPECT_EQ(s.accent, std::optional<Rgb>(Rgb{255, 61, 158}));
  ASSERT_TRUE(ui.click("Custom", draw));
  EXPECT_FALSE(s.accent);
  // Lower case typed, capitals stored; an unknown id warns.
  ASSERT_TRUE(ui.type_text("##default_site", "zz", draw));
  EXPECT_EQ(s.default_site.substr(s.default_site.size() - 2), "ZZ");
  EXPECT_TRUE(ui.find("Settings", "\u26a0 unknown site id"));
  // The second of three workspaces goes, the others keep their order.
  ASSERT_TRUE(ui.click("Delete 1", draw));
  ASSERT_EQ(s.workspaces.size(), 2u);
  EXPECT_EQ(s.workspaces[0].name, "one");
  EXPECT_EQ(s.workspaces[1].name, "three");
  ASSERT_TRUE(ui.click("Take the tour\u2026", draw));
  EXPECT_TRUE(state.tour_requested);
  ASSERT_TRUE(ui.click("Set up again\u2026", draw));
  EXPECT_TRUE(state.setup_again_requested);
  // The Units tab shows its page in the same frame as the click.
  ASSERT_TRUE(ui.click("Units", draw));
  EXPECT_EQ(state.page, SettingsPage::Units);
  ASSERT_TRUE(ui.click("m/s", draw));
  EXPECT_EQ(s.velocity_unit, VelocityUnit::MetersPerSecond);
  ASSERT_TRUE(ui.click("UTC (Zulu)", draw));
  EXPECT_EQ(s.time_display, TimeDisplay::Utc);
  ASSERT_TRUE(ui.click("\u00b0C", draw));
  EXPECT_EQ(s.temp_unit, TempUnit::Celsius);
  EXPECT_FALSE(ui.find("Settings", "Custom"));
}

}  // namespace
}  // namespace gustline
