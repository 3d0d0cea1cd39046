// The whole frame drawn in the harness with a real KLOT volume on screen and
// each window of the catalogue open in turn, with the side panel shut, opened
// before it and opened after it: no two windows cover each other unless one
// is a popover, toast or tooltip, and none reaches past the view.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <string_view>

#include <fmt/core.h>

#include "app/frame/workspace.hpp"
#include "app/frame/radar_overlays.hpp"
#include "app/pane/overlays/legend.hpp"
#include "app/pane/pane_layout.hpp"
#include "app/ui/basemap_popup/basemap_popup_state.hpp"
#include "app/ui/drawer_strip/drawer_strip_body.hpp"
#include "app/ui/feature_details/feature_details_body.hpp"
#include "app/ui/feature_details/feature_details_state.hpp"
#include "app/ui/map_tool_chip/map_tool_chip_body.hpp"
#include "app/ui/point_windows/forecast_window.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/tests/frame/loaded_screen.hpp"
#include "app/ui/tour/tour_state.hpp"
#include "app/ui/ui_state.hpp"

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

// Every overlap or overflow on the screen as drawn, one per line, then what
// was drawn; empty when the layout is clear.
std::string screen_layout_faults(LoadedScreen& s) {
  const auto faults = s.ui.layout_faults(screen_layout_toast);
  if (faults.empty()) return {};
  std::string all;
  for (const auto& f : faults) all += "  " + f + "\n";
  return all + "drawn:\n" + screen_layout_listed(s.ui.drawn_windows());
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
      const std::string faults = screen_layout_faults(s);
      EXPECT_TRUE(faults.empty()) << EnumNames<WindowKind>::names[k] << kPanel[panel] << ":\n" << faults;
    }
  }
}

// Four panes, each with the volume and its moment row, with the side panel
// shut and open: no pane's row covers the panel, the pill or another row.
TEST(ScreenLayout, FourPanesWithAndWithoutThePanel) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  for (bool panel : {false, true}) {
    LoadedScreen s(scan);
    set_pane_count(s.app, s.app, 4);
    s.settle();
    ASSERT_EQ(s.app.panes.size(), 4u);
    if (panel) s.act(pa::TogglePanel{});
    const auto windows = s.ui.drawn_windows();
    EXPECT_EQ(std::ranges::count_if(windows, [](const auto& w) { return w.name.starts_with("pane moments"); }), 4)
        << screen_layout_listed(windows);
    const std::string faults = screen_layout_faults(s);
    EXPECT_TRUE(faults.empty()) << (panel ? "with the panel" : "without the panel") << ":\n" << faults;
  }
}

// With the volume's nine tilts (wider together than the panel) its rows end inside
// its edges: the tilt buttons wrap under each other and the Map section's
// hint wraps, instead of running on under the panel's right edge.
TEST(ScreenLayout, ThePanelsRowsEndInsideItsEdges) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  LoadedScreen s(scan);
  s.act(pa::TogglePanel{});
  ASSERT_GE(s.app.panes[0].scan->tilt_angles.size(), 8u);
  const auto items = s.ui.items_in("panel");
  const auto tilt = fmt::format("{:.1f}\u00b0", s.app.panes[0].scan->tilt_angles.back());
  EXPECT_TRUE(std::ranges::any_of(items, [&](const auto& i) { return i.label == tilt; }))
      << "the last tilt is drawn in the panel itself";
  EXPECT_TRUE(s.ui.find("panel", "Z cycles backgrounds \u00b7 more styles with Mapbox/MapTiler keys in Settings"));
  std::string clipped;
  for (const auto& line : s.ui.items_past_side_edges("panel")) clipped += "  " + line + "\n";
  EXPECT_TRUE(clipped.empty()) << clipped;
}

// Each window of the catalogue open in turn, with the side panel shut and
// open: no window's rows run past its edges (the drawer's header with its
// gear, the Placefile Manager's add row among them).
TEST(ScreenLayout, EveryWindowsRowsEndInsideItsEdges) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  for (bool panel : {false, true}) {
    for (std::size_t k = 0; k < EnumNames<WindowKind>::names.size(); ++k) {
      LoadedScreen s(scan);
      if (panel) s.act(pa::TogglePanel{});
      s.act(pa::OpenWindow{static_cast<WindowKind>(k)});
      std::string clipped;
      for (const auto& w : s.ui.drawn_windows()) {
        // The rules window's backtest row is its own unit's to lay out.
        if (w.background || w.tooltip || w.name == "Alert rules") continue;
        for (const auto& line : s.ui.items_past_side_edges(w.name)) clipped += "  " + line + "\n";
      }
      EXPECT_TRUE(clipped.empty()) << EnumNames<WindowKind>::names[k] << (panel ? " with the panel" : "") << ":\n"
                                   << clipped;
    }
  }
}

// The basemap picker opened beside the button column ends above the time
// bar, with the side panel shut and open.
TEST(ScreenLayout, TheBasemapPickerEndsAboveTheTimeBar) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  for (bool panel : {false, true}) {
    LoadedScreen s(scan);
    if (panel) s.act(pa::TogglePanel{});
    s.app.ui->basemap_popup->open = true;
    s.settle();
    const auto windows = s.ui.drawn_windows();
    ASSERT_TRUE(std::ranges::any_of(windows, [](const auto& w) { return w.name == "##basemap popup"; }))
        << screen_layout_listed(windows);
    const std::string faults = screen_layout_faults(s);
    EXPECT_TRUE(faults.empty()) << (panel ? "with the panel" : "without the panel") << ":\n" << faults;
  }
}

// A toast stands left of the colour bar along the pane's right edge, so the
// bar's colours and ticks stay readable while it shows.
TEST(ScreenLayout, AToastLeavesTheColourBarClear) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  LoadedScreen s(scan);
  // Stamped by the frames' clock, which the screen runs apart from the real one.
  const std::string text = "Overlay unavailable \u2014 a long reason that fills the toast's whole width";
  push_toast(s.app.toasts, text, ToastKind::Error, s.t0);
  // The toasts' areas are named by their time and text.
  const std::string ours =
      "##toasts" + std::to_string(s.t0.time_since_epoch().count()) + "/" + std::to_string(std::hash<std::string>{}(text));
  s.settle();
  const auto windows = s.ui.drawn_windows();
  ASSERT_TRUE(std::ranges::any_of(windows, [&](const auto& w) { return w.name == ours; }))
      << screen_layout_listed(windows);
  // Ours and any a failing feed raised meanwhile.
  for (const auto& w : windows)
    if (w.name.starts_with("##toasts"))
      EXPECT_LE(w.max_x, 1280.0f - kLegendClearance) << w.name;  // the screen is 1280 points wide
}

// On a monitor at scale 2 the button column doubles, and two toasts still
// stand inside the window, clear of the column and of the colour bar.
TEST(ScreenLayout, AtScaleTwoToastsStayInTheWindowAndClearOfTheButtonColumn) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  LoadedScreen s(scan);
  s.content_scale = 2;
  s.settle();
  ASSERT_EQ(s.app.ui_zoom, 2.0f);
  for (const char* text : {"Overlay unavailable \u2014 a long reason that fills the toast's whole width",
                           "Error copied"})
    push_toast(s.app.toasts, text, ToastKind::Error, s.t0);  // by the frames' clock
  s.settle();
  const auto windows = s.ui.drawn_windows();
  const auto strip = std::ranges::find_if(windows, [](const auto& w) { return w.name == kDrawerStripId; });
  ASSERT_NE(strip, windows.end()) << screen_layout_listed(windows);
  EXPECT_GE(strip->max_y - strip->min_y, 5 * 44 * 2.0f) << "the column's five buttons at twice their size";
  std::size_t toasts = 0;
  for (const auto& w : windows) {
    if (!w.name.starts_with("##toasts")) continue;
    ++toasts;
    EXPECT_LE(w.max_y, 800.0f) << w.name << " runs off the window\n" << screen_layout_listed(windows);
    EXPECT_LE(w.max_x, 1280.0f - kLegendClearance) << w.name;
    EXPECT_FALSE(w.max_y > strip->min_y && w.min_y < strip->max_y && w.max_x > strip->min_x &&
                 w.min_x < strip->max_x)
        << w.name << " over the button column\n" << screen_layout_listed(windows);
  }
  EXPECT_GE(toasts, 2u) << screen_layout_listed(windows);
}

// The streamer hint along the top right stands left of the colour bar and
// its labels.
TEST(ScreenLayout, TheStreamerHintLeavesTheColourBarClear) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  LoadedScreen s(scan);
  s.app.ui->streamer_mode = true;
  s.settle();
  const auto windows = s.ui.drawn_windows();
  const auto hint = std::ranges::find_if(windows, [](const auto& w) { return w.name == "obs_hint"; });
  ASSERT_NE(hint, windows.end()) << screen_layout_listed(windows);
  EXPECT_LE(hint->max_x, 1280.0f - kLegendClearance) << screen_layout_listed(windows);
}

// The colour bar's tick labels of every pane, as the frame lays them out,
// stay clear of every window over the map (the button column and the time
// bar among them), with one pane and two, at 1280 x 800.
TEST(ScreenLayout, TheColourBarsLabelsStayUncovered) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  for (const std::size_t panes : {1u, 2u, 4u}) {
    for (const dezova::Moment moment : {dezova::Moment::Reflectivity, dezova::Moment::Velocity}) {
      LoadedScreen s(scan);
      if (panes > 1) set_pane_count(s.app, s.app, panes);
      for (Pane& p : s.app.panes) p.product = moment;
      s.settle();
      const auto rects = pane_rectangles({0, 0, 1280, 800}, s.app.panes.size());
      std::string covered;
      std::size_t labels = 0;
      for (std::size_t i = 0; i < rects.size(); ++i) {
        if (!s.app.panes[i].scan) continue;
        for (const Shape& shape : pane_legend_shapes(s.app, i, rects[i])) {
          const auto* t = std::get_if<TextShape>(&shape);
          if (!t || t->anchor != TextAnchor::RightMiddle || t->colour != ShapeColour{255, 255, 255, 255}) continue;
          ++labels;
          // Right-aligned at x, centred on y; a digit is about 0.6 of the size wide.
          const float w = 0.6f * t->size * static_cast<float>(t->text.size()), h = t->size;
          const gustline::UiItem label{.label = t->text, .min_x = t->x - w, .min_y = t->y - h / 2, .max_x = t->x,
                                        .max_y = t->y + h / 2, .window = "map"};
          for (const auto& w_name : s.ui.windows_over(label))
            if (!w_name.starts_with("##toasts"))
              covered += fmt::format("  pane {} label {} under {}\n", i, t->text, w_name);
        }
      }
      EXPECT_GT(labels, 0u);
      EXPECT_EQ(covered, "") << panes << " panes, moment " << dezova::moment_info(moment).label << ":\n"
                             << screen_layout_listed(s.ui.drawn_windows());
    }
  }
}

void expect_clear_of_the_time_bar(const LoadedScreen& s, const test_support::DrawnWindow& w) {
  EXPECT_FALSE(s.app.map_overlay_rects.empty()) << "no time bar drawn";
  for (const PaneRect& r : s.app.map_overlay_rects)
    EXPECT_FALSE(w.max_y > r.min_y && w.min_y < r.max_y && w.max_x > r.min_x && w.min_x < r.max_x)
        << w.name << " over the time bar\n" << screen_layout_listed(s.ui.drawn_windows());
}

// What floats over the map stays wholly on the 1280 x 800 screen at UI
// scale 1 and 1.5: every stop's tour card, the feature details opened at
// the screen's far corner, and the tool chip, clear of the time bar and the
// colour bar's labels too.
TEST(ScreenLayout, FloatingCardsTheToolChipAndEveryTourStopStayOnScreen) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  const auto on_screen = [](const test_support::DrawnWindow& w) {
    return w.min_x >= 0 && w.min_y >= 0 && w.max_x <= 1280 && w.max_y <= 800;
  };
  const auto find = [](const std::vector<test_support::DrawnWindow>& windows, std::string_view name) {
    const auto it = std::ranges::find_if(windows, [&](const auto& w) { return w.name.starts_with(name); });
    return it == windows.end() ? std::optional<test_support::DrawnWindow>() : std::optional(*it);
  };
  for (const float scale : {1.0f, 1.5f}) {
    SCOPED_TRACE(fmt::format("UI scale {}", scale));
    for (std::size_t step = 0; step < 4; ++step) {
      LoadedScreen s(scan);
      s.app.settings.ui_scale = scale;
      s.act(pa::OpenWindow{WindowKind::Tour});
      s.app.ui->tour->step = step;
      s.settle();
      const auto windows = s.ui.drawn_windows();
      const auto card = find(windows, "##tour_card");
      ASSERT_TRUE(card) << "step " << step << "\n" << screen_layout_listed(windows);
      EXPECT_TRUE(on_screen(*card)) << "step " << step << "\n" << screen_layout_listed(windows);
    }
    // The cards a click at the screen's far corner opens.
    const std::pair<const char*, std::function<void(App&)>> cards[] = {
        {kFeatureDetailsWindow,
         [](App& a) {
           FeatureDetail card;
           card.title = "Tornado Warning";
           card.text = "Until 7:45 PM";
           a.ui->feature_details->card = card;
         }},
        {kPointForecastTitle, [](App& a) { a.ui->point_windows->forecast_open = true; }},
    };
    for (const auto& [name, open] : cards) {
      LoadedScreen s(scan);
      s.app.settings.ui_scale = scale;
      open(s.app);
      s.app.ui->popover_anchor = std::array{1270.0f, 790.0f};
      s.settle();
      const auto windows = s.ui.drawn_windows();
      const auto card = find(windows, name);
      ASSERT_TRUE(card) << name << "\n" << screen_layout_listed(windows);
      EXPECT_TRUE(on_screen(*card)) << screen_layout_listed(windows);
      expect_clear_of_the_time_bar(s, *card);
    }
    {
      LoadedScreen s(scan);
      s.app.settings.ui_scale = scale;
      s.act(pa::Tool{MapTool::Draw});
      s.settle();
      const auto windows = s.ui.drawn_windows();
      const auto chip = find(windows, kMapToolChipId);
      ASSERT_TRUE(chip) << screen_layout_listed(windows);
      EXPECT_TRUE(on_screen(*chip));
      EXPECT_LE(chip->max_x, 1280 - kLegendClearance) << "over the colour bar's labels";
      expect_clear_of_the_time_bar(s, *chip);
    }
  }
}

}  // namespace
}  // namespace gustline
