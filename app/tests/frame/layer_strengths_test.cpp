// The layers drawn as shapes over the map and the wind, dimmed by the feed
// that fills each: a stale feed (failed or hung) weakens its own layer and
// no other, whatever the request's parameters; over the map, every colour
// of a stale layer is drawn weaker.

#include "app/ui/map_pane/layer_strengths.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "app/frame/feed_results.hpp"
#include "app/frame/radar_overlays.hpp"
#include "app/pane/overlays/fronts_contours.hpp"
#include "app/tasks/feed_freshness.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "base/clock.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;
namespace rq = layer_request;

const base::SysTime kStrengthNow{std::chrono::sys_days{std::chrono::year{2026} / 5 / 20} + 21h};

struct StrengthRecord {
  base::VirtualClock clock{kStrengthNow};
  TestRecord app{{.panes = {"KLOT"}}};
  StrengthRecord() { app.clock = &clock; }
  // The feed of `request` asked 30 s ago, and how it went since.
  void failed(const LayerRequest& request) {
    app.freshness.started(layer_slot_of(request), "feed", kStrengthNow - 30s);
    app.freshness.failed(layer_slot_of(request), "HTTP status 503 Service Unavailable", kStrengthNow - 20s);
  }
  void hung(const LayerRequest& request) {
    app.freshness.started(layer_slot_of(request), "feed", kStrengthNow - kStalledFetchAfter - 1s);
  }
  void answered(const LayerRequest& request) {
    app.freshness.started(layer_slot_of(request), "feed", kStrengthNow - 30s);
    app.freshness.answered(layer_slot_of(request), kStrengthNow - 20s);
  }
};

TEST(MapLayerStrengths, AStaleFeedDimsItsOwnLayerOnly) {
  struct Case {
    const char* what;
    LayerRequest feed;  // as the fetch starts ask for it, parameters and all
    float MapLayerStrengths::*layer;
  };
  const Case cases[] = {
      {"spotters", rq::Spotters{}, &MapLayerStrengths::spotters},
      {"river gauges", rq::RiverGauges{{40, -90, 43, -86}}, &MapLayerStrengths::gauges},
      {"tropical storms", rq::Tropical{1, 64, 1}, &MapLayerStrengths::tropical_storms},
      {"station plots", rq::MetarTaf{{40, -90, 43, -86}}, &MapLayerStrengths::station_plots},
      {"fronts", rq::Fronts{}, &MapLayerStrengths::fronts},
      {"contours", rq::Contours{1, 2}, &MapLayerStrengths::contours},
      {"wind", rq::HrrrWind{1, 6}, &MapLayerStrengths::wind},
  };
  using Went = void (StrengthRecord::*)(const LayerRequest&);
  const struct {
    const char* how;
    Went went;
    bool stale;
  } ways[] = {
      {"answered", &StrengthRecord::answered, false},
      {"failed", &StrengthRecord::failed, true},
      {"hung", &StrengthRecord::hung, true},
  };
  for (const Case& c : cases)
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(c.what) + " " + way.how);
      StrengthRecord r;
      EXPECT_EQ(map_layer_strengths(r.app, r.app), MapLayerStrengths{}) << "nothing asked for: nothing stale";
      (r.*way.went)(c.feed);
      MapLayerStrengths want;
      if (way.stale) want.*c.layer = kStaleLayerStrength;
      EXPECT_EQ(map_layer_strengths(r.app, r.app), want);
      // Another feed failing leaves this layer as it was.
      r.failed(rq::Webcams{});
      EXPECT_EQ(map_layer_strengths(r.app, r.app), want);
    }
}

// The warning and outlook polygons take their strengths the same way, each
// source from its own feed: the outlook from the day on show.
TEST(MapLayerStrengths, APolygonSourceDimsWithItsOwnFeedOnly) {
  using S = OverlayStrengths;
  const struct {
    const char* what;
    LayerRequest feed;
    float S::*source;
  } cases[] = {
      {"warnings", rq::ActiveAlerts{}, &S::warnings},
      {"outlook", rq::SpcOutlook{.day = 2}, &S::outlooks},
      {"discussions", rq::MesoscaleDiscussions{}, &S::discussions},
      {"winter severity", rq::WinterSeverity{}, &S::winter_severity},
      {"excessive rainfall", rq::ExcessiveRainfall{}, &S::excessive_rainfall},
      {"probsevere", rq::ProbSevere{}, &S::probsevere},
      {"tropical", rq::Tropical{}, &S::tropical},
      {"aviation", rq::AviationHazards{}, &S::aviation},
      {"flight restrictions", rq::FlightRestrictions{}, &S::flight_restrictions},
      {"wildfires", rq::Wildfires{}, &S::wildfires},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StrengthRecord r;
    r.app.spc_outlook_day = 2;
    r.failed(rq::SpcOutlook{.day = 1});  // a day not on show
    r.failed(c.feed);
    collect_visible_warning_features(r.app);
    S want;
    want.*c.source = kStaleLayerStrength;
    EXPECT_EQ(r.app.feeds.visible_strengths, want);
  }
}

// The fronts and the contour lines as the pane draws them under the sweep:
// every shape of the layer in the layer's colour while its feed is current,
// at half strength while it is stale.
TEST(MapLayerStrengths, StaleFrontsAndContoursAreDrawnWeakerOverTheMap) {
  const PaneRect rect{0, 0, 1280, 900};
  struct Case {
    const char* what;
    LayerRequest feed;
    std::function<void(App&, LonLatPoint west, LonLatPoint east)> show;
    ShapeColour colour, weaker;
  };
  const Case cases[] = {
      {"an occluded front",
       rq::Fronts{},
       [](App& app, LonLatPoint w, LonLatPoint e) {
         overlay_on(app.overlays, OverlayKind::Fronts) = true;
         dezova::SurfaceAnalysis analysis;
         analysis.fronts = {{{{w.lon, w.lat}, {e.lon, e.lat}}, dezova::FrontKind::Occluded}};
         app.feeds.fronts.hand(std::move(analysis));
       },
       {160, 80, 210, 255},
       {80, 40, 105, 127}},
      {"a pressure contour",
       rq::Contours{},
       [](App& app, LonLatPoint w, LonLatPoint e) {
         app.contour_field = ContourField::Mslp;
         dezova::ContourLine line;
         line.points = {{w.lon, w.lat}, {e.lon, e.lat}, {e.lon, e.lat + 0.2}};
         line.min = {w.lon, w.lat};
         line.max = {e.lon, e.lat + 0.2};
         line.level = 1012;
         layer_payload::Contours contours;
         contours.lines = {line};
         app.feeds.contours.hand(std::move(contours));
       },
       contour_colour(dezova::ContourKind::Mslp),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShapeColour weaker = c.weaker;
    if (weaker == ShapeColour{}) {
      ShapeList one{PolylineShape{{}, c.colour, 1}};
      fade_shapes(one, 0, kStaleLayerStrength);
      weaker = std::get<PolylineShape>(one[0]).colour;
    }
    const auto counted = [&](bool stale) {
      StrengthRecord r;
      const Pane& pane = r.app.panes[0];
      c.show(r.app, screen_to_lonlat(pane, rect, 300, 450), screen_to_lonlat(pane, rect, 900, 440));
      if (stale)
        r.failed(c.feed);
      else
        r.answered(c.feed);
      test_support::UiHarness ui{1280, 900};
      ShapeList under;
      ui.frame([&] {
        ImGui::Begin("map");
        under = radar_overlay_sections(r.app, 0, rect, BasemapKind{}, PaneInput{},
                                       [](std::string_view t, float size) {
                                         return ScreenPoint{0.6f * size * t.size(), size};
                                       })
                    .under;
        ImGui::End();
      });
      std::pair<int, int> full_and_weaker{0, 0};
      for (const Shape& s : under)
        if (const auto* line = std::get_if<PolylineShape>(&s)) {
          full_and_weaker.first += line->colour == c.colour;
          full_and_weaker.second += line->colour == weaker;
        }
      return full_and_weaker;
    };
    const auto current = counted(false);
    const auto stale = counted(true);
    EXPECT_GT(current.first, 0);
    EXPECT_EQ(current.second, 0);
    EXPECT_EQ(stale.first, 0) << "nothing of a stale layer at full strength";
    EXPECT_EQ(stale.second, current.first);
  }
}

}  // namespace
}  // namespace gustline
