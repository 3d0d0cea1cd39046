// The "Startup & offline" body in the headless UI harness: the startup view
// saved and cleared, the figures and the 2000 MB edge, the pack options and
// the download, each applied on a record as the panel does.

#include "app/ui/panel/startup_pack.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <optional>

#include "app/frame/tile_pack.hpp"
#include "app/state/app.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

struct StartupPackHarness {
  test_support::UiHarness ui{1280, 800};
  TestRecord app{{.panes = {"KLOT"}, .view = {.zoom = 9}}};
  StartupPackView view;
  std::vector<StartupPackOutcome> outcomes;
  float width = 420;

  StartupPackHarness() {
    view.packable = true;
    view.tiles = 1200;
    view.megabytes = 30;
    view.min_zoom = 9;
    view.max_zoom = 13;
  }
  void draw() {
    if (app.settings.start_view) view.start_site = app.settings.start_view->site; else view.start_site.reset();
    view.pane_site = app.panes[0].site;
    view.include_vector = app.settings.pack_include_vector;
    view.hires_dem = app.settings.pack_hires_dem;
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({width, 400});
    ImGui::Begin("panel");
    note_window("panel");
    const auto out = show_startup_and_offline_pack(view);
    ImGui::End();
    if (out != StartupPackOutcome{}) outcomes.push_back(out);
    apply_startup_pack_outcome(app, app, app, app, out);
  }
  test_support::UiHarness::Draw drawer() {
    return [this] { draw(); };
  }
};

TEST(StartupPack, SaveAsStartupViewThenClear) {
  StartupPackHarness h;
  h.app.panes[0].center_x = 0.2561;
  h.ui.frame(h.drawer());
  ASSERT_TRUE(h.ui.click("Save as startup view", h.drawer()));
  // The row shows in the frame of the click.
  EXPECT_TRUE(h.ui.find("panel", "Starts at KLOT"));
  ASSERT_TRUE(h.app.settings.start_view);
  EXPECT_EQ(*h.app.settings.start_view, (StartView{"KLOT", 0.2561, 0.37, 9}));
  h.app.panes[0].zoom = 11;
  ASSERT_TRUE(h.ui.click("Save as startup view", h.drawer()));
  EXPECT_EQ(h.app.settings.start_view->zoom, 11) << "the second save replaces the first";
  ASSERT_TRUE(h.ui.click("Clear", h.drawer()));
  EXPECT_FALSE(h.app.settings.start_view);
  h.ui.frame(h.drawer());
  EXPECT_FALSE(h.ui.find("panel", "Starts at KLOT"));

  h.app.panes[0].site.reset();
  ASSERT_TRUE(h.ui.click("Save as startup view", h.drawer()));
  EXPECT_FALSE(h.app.settings.start_view) << "no site: nothing to open at";
}

TEST(StartupPack, FiguresRoundToWholeMegabytesAndTheLimitIsTwoThousand) {
  StartupPackView v;
  v.tiles = 96;
  v.megabytes = 2.4;
  v.min_zoom = 9;
  v.max_zoom = 13;
  EXPECT_EQ(startup_pack_figures(v), "Offline pack: 96 tiles ≈ 2 MB (z9–13, current view)");
  v.megabytes = 2.6;
  EXPECT_EQ(startup_pack_figures(v), "Offline pack: 96 tiles ≈ 3 MB (z9–13, current view)");

  StartupPackHarness h;
  h.view.tiles = 80'000;
  h.view.megabytes = 2000;
  h.ui.frame(h.drawer());
  EXPECT_FALSE(h.ui.find("panel", "Too large (>2 GB) — zoom in or narrow the view"));
  h.view.tiles = 80'001;
  h.view.megabytes = 2000.025;
  h.outcomes.clear();
  EXPECT_TRUE(h.ui.click("⬇ Download offline pack", h.drawer()));
  EXPECT_TRUE(h.ui.find("panel", "Too large (>2 GB) — zoom in or narrow the view"));
  for (const auto& o : h.outcomes) EXPECT_FALSE(o.download) << "the button is disabled past the limit";

  h.view.packable = false;
  h.ui.frame(h.drawer());
  EXPECT_TRUE(h.ui.find("panel", "Offline pack: pick a raster or vector basemap"));
  EXPECT_FALSE(h.ui.find("panel", "Include streets"));
}

TEST(StartupPack, OptionsChangeTheSettingsAndTheButtonAsksForAPack) {
  StartupPackHarness h;
  h.ui.frame(h.drawer());
  ASSERT_TRUE(h.ui.click("High-detail terrain", h.drawer()));
  EXPECT_TRUE(h.app.settings.pack_hires_dem);
  ASSERT_TRUE(h.ui.click("Include streets", h.drawer()));
  EXPECT_FALSE(h.app.settings.pack_include_vector);
  h.outcomes.clear();
  ASSERT_TRUE(h.ui.click("⬇ Download offline pack", h.drawer()));
  ASSERT_EQ(h.outcomes.size(), 1u);
  EXPECT_TRUE(h.outcomes[0].download);
  // Progress of a pack: the counters and a cancel.
  h.view.running = true;
  h.view.total = 40;
  h.view.received = 12;
  h.view.failed = 1;
  h.ui.frame(h.drawer());
  EXPECT_TRUE(h.ui.find("panel", "Downloading 12 / 40 tiles · 1 failed"));
  h.outcomes.clear();
  EXPECT_FALSE(h.ui.find("Cancel"));
  ASSERT_TRUE(h.ui.click("Cancel download", h.drawer()));
  ASSERT_EQ(h.outcomes.size(), 1u);
  EXPECT_TRUE(h.outcomes[0].cancel);
}

// At the side panel's width a long count leaves no room beside it: the
// cancel goes under the count instead of past the panel's edge.
TEST(StartupPack, TheCancelStaysInsideANarrowPanel) {
  StartupPackHarness h;
  h.width = 300;
  h.view.running = true;
  h.view.total = 4096;
  h.view.received = 1234;
  h.view.failed = 12;
  h.ui.frame(h.drawer());
  h.ui.frame(h.drawer());
  ASSERT_TRUE(h.ui.find("panel", "Downloading 1234 / 4096 tiles · 12 failed"));
  ASSERT_TRUE(h.ui.find("panel", "Cancel download"));
  EXPECT_EQ(h.ui.items_past_side_edges("panel"), std::vector<std::string>{});
  h.outcomes.clear();
  ASSERT_TRUE(h.ui.click("Cancel download", h.drawer()));
  ASSERT_EQ(h.outcomes.size(), 1u);
  EXPECT_TRUE(h.outcomes[0].cancel);
}

// While a pack downloads, the hover text of every row above the progress
// stands clear of the progress line and its cancel, wherever on its row the
// pointer rests; the toolkit's own place, down from the pointer, covered it.
TEST(StartupPack, HoverTextsStandClearOfTheDownloadProgress) {
  StartupPackHarness h;
  h.view.running = true;
  h.view.total = 480;
  h.view.received = 120;
  h.ui.frame(h.drawer());
  const auto progress = h.ui.find("panel", "Downloading 120 / 480 tiles · 0 failed");
  const auto cancel = h.ui.find("panel", "Cancel download");
  ASSERT_TRUE(progress && cancel);
  const auto overlaps = [](const test_support::DrawnWindow& w, const UiItem& i) {
    return w.min_x < i.max_x && i.min_x < w.max_x && w.min_y < i.max_y && i.min_y < w.max_y;
  };
  for (const char* row : {"Save as startup view", "Include streets", "Include satellite", "High-detail terrain"}) {
    const auto item = h.ui.find("panel", row);
    ASSERT_TRUE(item) << row;
    for (const float fraction : {0.1f, 0.5f, 0.9f}) {
      SCOPED_TRACE(testing::Message() << row << " at " << fraction);
      h.ui.mouse_to(item->min_x + fraction * (item->max_x - item->min_x), (item->min_y + item->max_y) / 2);
      for (int i = 0; i < 3; ++i) h.ui.frame(h.drawer());
      std::optional<test_support::DrawnWindow> tip;
      for (const auto& w : h.ui.drawn_windows())
        if (w.tooltip) tip = w;
      ASSERT_TRUE(tip) << "no hover text";
      EXPECT_GT(tip->max_y - tip->min_y, 10);
      EXPECT_FALSE(overlaps(*tip, *progress)) << "the hover text covers the progress";
      EXPECT_FALSE(overlaps(*tip, *cancel)) << "the hover text covers the cancel";
      EXPECT_GE(tip->min_y, 0);
    }
  }
  // With no pack running the toolkit places it as ever: down from the pointer.
  h.view.running = false;
  h.view.total = 0;
  const auto terrain = h.ui.find("panel", "High-detail terrain");
  ASSERT_TRUE(terrain);
  h.ui.mouse_to(terrain->min_x + 4, (terrain->min_y + terrain->max_y) / 2);
  for (int i = 0; i < 3; ++i) h.ui.frame(h.drawer());
  std::optional<test_support::DrawnWindow> tip;
  for (const auto& w : h.ui.drawn_windows())
    if (w.tooltip) tip = w;
  ASSERT_TRUE(tip);
  EXPECT_GE(tip->min_y, (terrain->min_y + terrain->max_y) / 2 - 1);
}

}  // namespace
}  // namespace gustline
