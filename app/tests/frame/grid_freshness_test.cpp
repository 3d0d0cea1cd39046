// What the map says of each gridded layer's time: the time its field is
// valid at, and, when the layer is stale, why, with the field drawn at half
// its opacity. Stale is the feed rule every layer follows (failed, hung,
// overdue) or a field valid too long ago for its kind.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/frame/feed_results.hpp"
#include "app/frame/grid_freshness.hpp"
#include "app/frame/grid_overlays.hpp"
#include "app/frame/lightning.hpp"
#include "app/pane/gridded_layers.hpp"
#include "app/tests/test_record.hpp"
#include "base/rfc3339.hpp"
#include "dezova/feeds/lightning/glm.hpp"

namespace gustline {
namespace {

using K = GridOverlayKind;
using std::chrono::hours;
using std::chrono::minutes;

base::SysTime grid_freshness_at(const char* text) {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(base::parse_rfc3339_strict(text).value());
}

const base::SysTime kGridFreshnessNow = grid_freshness_at("2026-12-15T18:00:00Z");

// A record with one pane on KLOT, times shown in UTC, its clock at 18:00Z.
struct GridFreshnessRecord {
  base::VirtualClock clock{kGridFreshnessNow};
  TestRecord app{{.panes = {"KLOT"}}};
  GridFreshnessRecord() {
    app.clock = &clock;
    app.settings.time_display = TimeDisplay::Utc;
  }
  // The field switched on in the pane and its answer taken in, valid at `valid`.
  void answer(GridOverlayKind kind, std::optional<base::SysTime> valid) {
    app.panes[0].fields_on.insert(kind);
    sync_grid_overlay_entries(app, app);
    if (!valid) return;
    dezova::ModelGrid g;
    g.nx = 2;
    g.ny = 1;
    g.west = -90;
    g.east = -86;
    g.north = 42;
    g.south = 41;
    g.values = {1, 2};
    g.valid_time = *valid;
    if (kind == K::ModelDiff)
      apply_layer_payload(app, layer_payload::ModelDifference{std::move(g), "", ""}, Instant{});
    else
      apply_layer_payload(app, layer_payload::Grid{std::move(g), static_cast<std::uint8_t>(kind)}, Instant{});
  }
  float opacity(GridOverlayKind kind) {
    auto layers = pane_field_layers(app.panes[0], {});
    dim_stale_grid_layers(layers, app, app, kGridFreshnessNow);
    for (const auto& [k, o] : layers)
      if (k == kind) return o;
    return -1;
  }
};

TEST(GridFreshness, EachLayerSaysWhenItsFieldIsValidAndWhyItIsStale) {
  // What the layer's feed went through, minutes before now.
  using Feed = std::function<void(FeedFreshnessTable&, const LayerSlot&)>;
  const auto at = [](int minutes_before) { return kGridFreshnessNow - minutes(minutes_before); };
  const Feed answered = [&](FeedFreshnessTable& t, const LayerSlot& s) {
    t.started(s, "feed", at(7));
    t.answered(s, at(6));
  };
  const struct {
    const char* what;
    GridOverlayKind kind;
    std::optional<base::SysTime> valid;
    Feed feed;
    std::vector<FieldTimeLine> lines;
  } cases[] = {
      {"a current rain rate", K::PrecipRate, at(6), answered, {{"Rain rate · valid 2026-12-15 17:54Z", false}}},
      {"a bucket that stopped renewing answers with an old field", K::PrecipRate, at(120), answered,
       {{"Rain rate · valid 2026-12-15 16:00Z", false}, {"⚠ valid 2 h ago", true}}},
      {"the last fetch failed: the field it had stays, marked",
       K::PrecipRate,
       at(6),
       [&](FeedFreshnessTable& t, const LayerSlot& s) {
         answered(t, s);
         t.started(s, "feed", at(1));
         t.failed(s, "503 Service Unavailable\n<html>busy</html>", at(1));
       },
       {{"Rain rate · valid 2026-12-15 17:54Z", false}, {"⚠ 503 Service Unavailable", true}}},
      {"a fetch that hangs",
       K::Hca,
       at(6),
       [&](FeedFreshnessTable& t, const LayerSlot& s) {
         answered(t, s);
         t.started(s, "feed", at(2));
       },
       {{"Hydrometeor class · valid 2026-12-15 17:54Z", false}, {"⚠ the fetch has hung", true}}},
      {"no answer yet and the fetch failed",
       K::Hrrr,
       std::nullopt,
       [&](FeedFreshnessTable& t, const LayerSlot& s) {
         t.started(s, "feed", at(1));
         t.failed(s, "no REFC:entire atmosphere in the index of the newest of five runs", at(1));
       },
       {{"HRRR future radar · ⚠ no REFC:entire atmosphere in the index…", true}}},
      {"this morning's global run is current", K::GlobalMslp, at(600), answered,
       {{"MSLP · valid 2026-12-15 08:00Z", false}}},
      {"a global run days old", K::GlobalMslp, at(3 * 24 * 60), answered,
       {{"MSLP · valid 2026-12-12 18:00Z", false}, {"⚠ valid 3 days ago", true}}},
      {"an HRRR run of yesterday", K::Cape, at(20 * 60), answered,
       {{"CAPE · valid 2026-12-14 22:00Z", false}, {"⚠ valid 20 h ago", true}}},
      {"the difference of two models", K::ModelDiff, at(60), answered,
       {{"Model difference · valid 2026-12-15 17:00Z", false}}},
      {"a layer of the volume on show is as old as that volume", K::CompositeLocal, at(5 * 60), nullptr,
       {{"Composite reflectivity · valid 2026-12-15 13:00Z", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GridFreshnessRecord r;
    r.answer(c.kind, c.valid);
    if (c.feed) {
      const auto slot = grid_kind_slot(c.kind);
      ASSERT_TRUE(slot);
      c.feed(r.app.freshness, *slot);
    }
    EXPECT_EQ(pane_grid_time_lines(r.app, r.app, r.app, r.app.panes[0], kGridFreshnessNow), c.lines);
    const bool stale = std::ranges::any_of(c.lines, [](const FieldTimeLine& l) { return l.stale; });
    EXPECT_EQ(grid_layer_freshness(r.app, r.app, c.kind, kGridFreshnessNow).stale(), stale);
    EXPECT_FLOAT_EQ(r.opacity(c.kind), stale ? 0.5f : 1.0f) << "a stale layer is drawn at half its opacity";
  }
}

TEST(GridFreshness, TheFieldWithTheLegendComesFirstAndASwitchedOffFieldForgetsItsTime) {
  GridFreshnessRecord r;
  for (const auto kind : {K::Hca, K::Rotation, K::Mrms, K::Cape, K::PrecipRate})
    r.answer(kind, kGridFreshnessNow - minutes(3));
  const auto lines = pane_grid_time_lines(r.app, r.app, r.app, r.app.panes[0], kGridFreshnessNow);
  ASSERT_EQ(lines.size(), kGridTimeLinesShown) << "a few layers, not a wall of text";
  EXPECT_EQ(lines[0].text, "Rotation · valid 2026-12-15 17:57Z") << "the legend's own field";
  EXPECT_EQ(lines[1].text, "Hydrometeor class · valid 2026-12-15 17:57Z");
  EXPECT_EQ(lines[2].text, "Rain rate · valid 2026-12-15 17:57Z");
  EXPECT_EQ(lines[3].text, "CAPE · valid 2026-12-15 17:57Z");

  // In the radar's own zone when times are shown there.
  r.app.settings.time_display = TimeDisplay::SiteLocal;
  EXPECT_EQ(pane_grid_time_lines(r.app, r.app, r.app, r.app.panes[0], kGridFreshnessNow)[0].text,
            "Rotation · valid Dec 15, 11:57 AM CST");

  // Off and on again: no time until the new answer comes.
  r.app.panes[0].fields_on.erase(K::Rotation);
  sync_grid_overlay_entries(r.app, r.app);
  EXPECT_FALSE(r.app.grid_valid_times.contains(K::Rotation));
  r.answer(K::Rotation, std::nullopt);
  EXPECT_EQ(pane_grid_time_lines(r.app, r.app, r.app, r.app.panes[0], kGridFreshnessNow)[0].text,
            "Rotation · loading…");
}

// The lightning density, binned each minute from the satellite polls,
// follows the same rule through the polls' row: loading before the first
// poll ends, the service's failure in a forecaster's words once one fails
// (one line, not "loading…" beside it), no flashes after a good poll
// without any; switched off, its failure is not forgotten while the polls go
// on for the dots, and a grid layer switched off leaves the pill's list.
TEST(GridFreshness, LightningDensitySaysWhenItsFeedFails) {
  GridFreshnessRecord r;
  r.answer(K::GlmFed, std::nullopt);
  const LayerSlot slot(kLightningFeedSlot);
  const auto first_line = [&] {
    return pane_grid_time_lines(r.app, r.app, r.app, r.app.panes[0], kGridFreshnessNow).at(0);
  };
  const std::string title = grid_layer_title(K::GlmFed);
  EXPECT_EQ(first_line(), (FieldTimeLine{title + " · loading…", false}));
  r.app.freshness.started(slot, "Lightning", kGridFreshnessNow - minutes(1));
  r.app.freshness.failed(slot, dezova::glm_poll_failure_words(
                                   "glm listing https://noaa-goes19.s3.amazonaws.com: HTTP status server error "
                                   "(503 Service Unavailable) for url (x)"),
                         kGridFreshnessNow - minutes(1));
  EXPECT_EQ(first_line(), (FieldTimeLine{title + " · ⚠ the lightning service answered 503", true}));
  EXPECT_EQ(pane_grid_time_lines(r.app, r.app, r.app, r.app.panes[0], kGridFreshnessNow).size(), 1u);
  r.app.freshness.started(slot, "Lightning", kGridFreshnessNow - minutes(1) + std::chrono::seconds(20));
  r.app.freshness.answered(slot, kGridFreshnessNow - minutes(1) + std::chrono::seconds(21));
  EXPECT_EQ(first_line(), (FieldTimeLine{title + " · no flashes lately", false}));

  // A grid layer's failure leaves the pill's list when it is switched off.
  r.answer(K::PrecipRate, std::nullopt);
  const auto rain = *grid_kind_slot(K::PrecipRate);
  r.app.freshness.started(rain, "Rain rate", kGridFreshnessNow - minutes(1));
  r.app.freshness.failed(rain, "503 Service Unavailable", kGridFreshnessNow - minutes(1));
  const auto stale_slots = [&] {
    std::vector<std::string> slots;
    for (const auto& s : stale_feeds(r.app.freshness, kGridFreshnessNow)) slots.push_back(s.slot);
    return slots;
  };
  EXPECT_EQ(stale_slots(), std::vector<std::string>{rain});
  r.app.panes[0].fields_on.erase(K::PrecipRate);
  sync_grid_overlay_entries(r.app, r.app);
  EXPECT_TRUE(stale_slots().empty());
}

// The hail layers are made from a live pane's newest volume: in a replay the
// last live grid is not this frame's, so the legend says so and the map
// draws none of it, while the layers of the volume on show stay.
TEST(GridFreshness, ALiveOnlyLayerInAReplaySaysSoAndDrawsNothing) {
  GridFreshnessRecord r;
  for (const auto kind : {K::HailMehs, K::HailPosh, K::VilLocal}) r.answer(kind, kGridFreshnessNow - minutes(3));
  const auto drawn = [&] {
    auto layers = pane_field_layers(r.app.panes[0], {});
    drop_live_only_grid_layers(layers, r.app.panes[0]);
    std::vector<GridOverlayKind> kinds;
    for (const auto& [k, o] : layers) kinds.push_back(k);
    std::ranges::sort(kinds);
    return kinds;
  };
  const auto has_line = [&](const std::string& text) {
    const auto lines = pane_grid_time_lines(r.app, r.app, r.app, r.app.panes[0], kGridFreshnessNow);
    return std::ranges::any_of(lines, [&](const FieldTimeLine& l) { return l.text == text; });
  };
  std::vector<GridOverlayKind> all{K::HailMehs, K::HailPosh, K::VilLocal};
  std::ranges::sort(all);
  ASSERT_TRUE(r.app.panes[0].live);
  EXPECT_EQ(drawn(), all);
  EXPECT_TRUE(has_line(grid_layer_title(K::HailMehs) + " · valid 2026-12-15 17:57Z"));

  r.app.panes[0].live = false;  // scrubbed back into the loop
  EXPECT_EQ(drawn(), std::vector<GridOverlayKind>{K::VilLocal});
  EXPECT_TRUE(has_line(grid_layer_title(K::HailMehs) + " · live only"));
  EXPECT_TRUE(has_line(grid_layer_title(K::HailPosh) + " · live only"));
  EXPECT_FALSE(has_line(grid_layer_title(K::HailMehs) + " · valid 2026-12-15 17:57Z"));
  EXPECT_TRUE(has_line(grid_layer_title(K::VilLocal) + " · valid 2026-12-15 17:57Z"));
}

}  // namespace
}  // namespace gustline
