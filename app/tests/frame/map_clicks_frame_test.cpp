// Clicks and keys over the whole frame with the KLOT volume loaded: a
// warning drawn round a radar pin takes every click off the pin's mark, the
// site dialog's choice of the site shown brings the map back to it, and the
// verification window takes its office from the view.

#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <functional>
#include <string>

#include "app/frame/feed_results.hpp"
#include "app/frame/fetch_starts/view_feeds.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/site_pick.hpp"
#include "app/tests/frame/loaded_screen.hpp"
#include "app/ui/panel/panel_apply.hpp"
#include "app/ui/site_dialog/site_dialog_state.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/verification/verification_state.hpp"
#include "app/ui/warning_cards/warning_cards_state.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {
namespace {

using loaded_screen::LoadedScreen;

constexpr int kClicksSlotF3 = 292;
const PaneRect kClicksScreen{0, 0, 1280, 800};

// A tornado warning whose box runs from `west_px` to `east_px` points east
// of `at` on the screen, and 40 points above and below it.
dezova::GeoFeature clicks_warning(const Pane& pane, ScreenPoint at, float west_px, float east_px) {
  const LonLatPoint nw = screen_to_lonlat(pane, kClicksScreen, at.x + west_px, at.y - 40);
  const LonLatPoint se = screen_to_lonlat(pane, kClicksScreen, at.x + east_px, at.y + 40);
  dezova::GeoFeature f;
  f.rings = {{{nw.lon, se.lat}, {se.lon, se.lat}, {se.lon, nw.lat}, {nw.lon, nw.lat}, {nw.lon, se.lat}}};
  f.title = "Tornado Warning";
  f.fill = {255, 0, 0, 60};
  f.stroke = {255, 0, 0, 255};
  f.alert = dezova::AlertInfo{};
  f.alert->id = "tmdw-tor";
  f.alert->event = "Tornado Warning";
  f.alert->headline = "Tornado Warning over Midway";
  return f;
}

void clicks_click_screen(LoadedScreen& s, ScreenPoint p) {
  s.ui.mouse_to(p.x, p.y);
  s.frame();
  s.ui.mouse_button(true);
  s.frame();
  s.ui.mouse_button(false);
  s.settle();
}

// The Midway radar's pin stands east of KLOT's, in the map's open middle.
// A warning drawn over it, or with its edge beside it, opens its cards on
// a click inside it or on its outline off the pin's mark, and leaves the
// radar as it is; a click on the mark switches radars, and one off both
// does neither.
TEST(MapClicksOnScreen, AWarningRoundARadarPinOpensOnEveryClickOffThePinsMark) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  const auto* tmdw = dezova::find_radar_site("TMDW");
  ASSERT_NE(tmdw, nullptr);
  struct Case {
    const char* what;
    float west_px, east_px;  // the warning's box about the pin
    ScreenPoint off;          // the click, from the pin's centre
    bool switches, cards;
  };
  const Case cases[] = {
      {"over the pin, beside its mark", -60, 60, {7, 0}, false, true},
      {"over the pin, below its mark", -60, 60, {-2, 6}, false, true},
      {"over the pin, on its mark", -60, 60, {2, -2}, true, false},
      {"at the warning's edge, inside it", -60, -5, {-8, 1}, false, true},
      {"at the warning's edge, on its outline beside the pin", -60, -7, {-6, 0}, false, true},
      {"beside the warning, off its outline and the pin's mark", -60, -11, {-6, 0}, false, false},
      {"at the warning's edge, on the pin", -60, -5, {-1, 0}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadedScreen s(scan);
    Pane& pane = s.app.panes[0];
    overlay_on(s.app.overlays, OverlayKind::RadarSites) = true;
    overlay_on(s.app.overlays, OverlayKind::Alerts) = true;
    const ScreenPoint pin = project_to_screen(pane, kClicksScreen, tmdw->lon, tmdw->lat);
    // The pane shows its scan from the archive: the warnings of that scan's
    // five minutes are the ones drawn.
    ASSERT_TRUE(pane.scan);
    s.app.feeds.archived_warnings.file(five_minute_slot(pane.scan->time),
                                       Features{clicks_warning(pane, pin, c.west_px, c.east_px)});
    collect_visible_warning_features(s.app);
    s.settle();
    ASSERT_EQ(s.app.feeds.visible_warnings->size(), 1u);
    const std::uint64_t generation = pane.data_generation;

    clicks_click_screen(s, {pin.x + c.off.x, pin.y + c.off.y});
    EXPECT_EQ(pane.site, c.switches ? "TMDW" : "KLOT");
    EXPECT_EQ(pane.data_generation, generation + (c.switches ? 1 : 0));
    const ActiveWarningsState& cards = s.app.ui->active_warnings;
    EXPECT_EQ(cards.open, c.cards);
    if (c.cards && cards.open) {
      ASSERT_EQ(cards.entries.size(), 1u);
      EXPECT_EQ(cards.entries[0].headline, "Tornado Warning over Midway");
      EXPECT_TRUE(s.ui.find("Tornado Warning over Midway") || s.ui.find("Tornado Warning"))
          << "the cards are not on screen";
    }
  }
}

void clicks_expect_over_klot(const Pane& pane) {
  const auto* klot = dezova::find_radar_site("KLOT");
  ASSERT_NE(klot, nullptr);
  EXPECT_NEAR(pane.center_x, mercator_x(klot->lon), 1e-9);
  EXPECT_NEAR(pane.center_y, mercator_y(klot->lat), 1e-9);
  EXPECT_EQ(pane.zoom, kDefaultPaneZoom);
}

// After a fly to a place, F3 and the site the pane shows, chosen by its
// row, by its name typed and Enter, or as the home site, bring the map
// back over the radar at the usual zoom; the radar's data stay as they are.
TEST(MapClicksOnScreen, F3OnTheSiteShownBringsTheMapBackAfterAFly) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  struct Case {
    const char* what;
    std::function<bool(LoadedScreen&)> choose;
  };
  const Case cases[] = {
      {"its row", [](LoadedScreen& s) { return s.ui.click("row KLOT", s.draw()); }},
      {"its name and Enter",
       [](LoadedScreen& s) {
         if (!s.ui.type_text("##site filter", "klot", s.draw())) return false;
         s.press(ImGuiKey_Enter);
         return true;
       }},
      {"Home", [](LoadedScreen& s) { return s.ui.click("Home", s.draw()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadedScreen s(scan);
    s.app.settings.default_site = "KLOT";
    Pane& pane = s.app.panes[0];
    // A place searched for in the panel: Milwaukee, closer in.
    centre_active_pane(s.app, -87.91, 43.04, 9);
    s.settle();
    const std::uint64_t generation = pane.data_generation;
    s.press_slot(kClicksSlotF3);
    s.settle();
    ASSERT_TRUE(s.app.ui->site_dialog) << "F3 opens the site dialog";
    ASSERT_TRUE(c.choose(s));
    s.settle();
    EXPECT_FALSE(s.app.ui->site_dialog) << "the choice closes the dialog";
    EXPECT_EQ(pane.site, "KLOT");
    clicks_expect_over_klot(pane);
    EXPECT_EQ(pane.data_generation, generation) << "the radar shown is not fetched again";
    ASSERT_TRUE(pane.scan) << "the scan on screen stays";
  }
}

// The window opened over the KLOT view names Chicago's office; opened again
// over another radar, that radar's; back over KLOT, Chicago's again. An
// office typed stays while the view's is the same.
TEST(MapClicksOnScreen, TheVerificationOfficeComesFromTheView) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  LoadedScreen s(scan);
  const auto open_over = [&](const char* site) {
    if (s.app.panes[0].site != site) point_pane_at_site(s.app.panes[0], std::string(site));
    s.settle();  // the new radar's site recentres the view
    s.act(pa::OpenWindow{WindowKind::Verify});
    return s.app.ui->verification->office;
  };
  EXPECT_EQ(open_over("KLOT"), "LOT");
  EXPECT_EQ(open_over("KTLX"), "OUN");
  EXPECT_EQ(open_over("KMKX"), "MKX");
  EXPECT_EQ(open_over("KLOT"), "LOT");
  s.app.ui->verification->office = "IWX";
  EXPECT_EQ(open_over("KLOT"), "IWX") << "an office typed over this view's";
  EXPECT_EQ(open_over("KTLX"), "OUN");
}

}  // namespace
}  // namespace gustline
