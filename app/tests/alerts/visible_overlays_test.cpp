// The visible overlay list: drawing order, the hazard families of warnings and
// the switches of every layer.

#include <gtest/gtest.h>

#include "app/alerts/visible_overlays.hpp"

namespace gustline {
namespace {

// Three points are enough of a shape for these tests. Without a ring the feature has a title but
// nothing to draw, and the collected list is expected to leave it out.
GeoFeature named(std::string title, bool with_ring = true) {
  GeoFeature f;
  f.title = std::move(title);
  if (with_ring) f.rings = {{{0, 0}, {1, 0}, {1, 1}}};
  return f;
}

std::vector<std::string> visible_overlays_titles(const std::vector<GeoFeature>& list) {
  std::vector<std::string> out;
  for (const auto& f : list) out.push_back(f.title);
  return out;
}

TEST(VisibleOverlays, HazardFamilies) {
  // Letter case does not matter. A title that fits several families gets one by precedence:
  // "Tornado Watch and thunderstorm" counts as Tornado.
  const std::pair<const char*, HazardFamily> cases[] = {
      {"Tornado Warning", HazardFamily::Tornado},
      {"SEVERE THUNDERSTORM WARNING", HazardFamily::Thunderstorm},
      {"Flash Flood Warning", HazardFamily::Flood},
      {"Blizzard Warning", HazardFamily::Winter},
      {"Special Marine Warning", HazardFamily::Marine},
      {"Gale Warning", HazardFamily::Marine},
      {"Police Notice", HazardFamily::Winter},  // "ice" is a plain substring
      {"Tornado Watch and thunderstorm", HazardFamily::Tornado},
      {"Fire Weather Warning", HazardFamily::Other},
  };
  for (const auto& [title, family] : cases) EXPECT_EQ(hazard_family(title), family) << title;
}

TEST(VisibleOverlays, OrderAndSwitches) {
  const std::vector<GeoFeature> alerts{named("Tornado Warning"), named("Flood Warning"),
                                       named("Gale Warning")};
  const std::vector<GeoFeature> archived{named("Archived Tornado Warning")};
  // Days count from 1 while the slots count from 0, so day 2 picks the second slot, "D2". There
  // are eight slots, which makes day 9 below fall outside.
  const std::vector<std::vector<GeoFeature>> outlooks{{named("D1")}, {named("D2")}, {}, {}, {}, {}, {}, {}};
  const std::vector<GeoFeature> md{named("MD")}, wssi{named("WSSI")}, ero{named("ERO")}, ps{named("PS")},
      av{named("SIGMET")}, fires{named("Fire")};
  const std::array<std::vector<GeoFeature>, 3> tropical{
      {{named("Cone")}, {named("Track")}, {named("Radii")}}};
  // "TFR B" has no ring and is therefore missing from the expected list although its layer is
  // switched on.
  const std::map<std::string, GeoFeature> tfr{{"a", named("TFR A")}, {"b", named("TFR B", false)}};
  OverlaySources src;
  src.alerts = alerts;
  src.outlook_slots = outlooks;
  src.discussions = md;
  src.winter_severity = wssi;
  src.excessive_rainfall = ero;
  src.probsevere = ps;
  src.aviation = av;
  src.fire_perimeters = fires;
  // This source and the flight restrictions are held by pointer, so the maps and arrays above have
  // to outlive `src`.
  src.tropical = &tropical;
  src.flight_restrictions = &tfr;

  OverlaySelection all;
  all.outlook_day = 2;
  all.winter_day = 1;
  all.rainfall_day = 3;
  all.discussions = all.probsevere = all.tropical = all.aviation = all.flight_restrictions = all.wildfires =
      true;
  // The switches are indexed by the enumerator's value. Turning off Flood removes just "Flood
  // Warning"; the tornado and gale warnings from the same source stay.
  all.families[static_cast<std::size_t>(HazardFamily::Flood)] = false;
  // The order is part of the result, since later features are drawn over earlier ones. The
  // tropical source is given as cone, track, radii and comes out reversed, so that the cone ends
  // on top of the other two.
  EXPECT_EQ(visible_overlays_titles(collect_visible_features(src, all)),
            (std::vector<std::string>{"D2", "MD", "WSSI", "ERO", "Tornado Warning", "Gale Warning", "PS",
                                      "Radii", "Track", "Cone", "SIGMET", "TFR A", "Fire"}));

  OverlaySelection few;
  few.outlook_day = 9;  // beyond the slots: nothing
  // The severity list is filled and was shown for day 1, so its absence here comes from the day
  // alone.
  few.winter_day = 4;
  // The archive replaces the live warnings instead of joining them: neither "Tornado Warning" nor
  // "Gale Warning" is expected now. It still obeys the warnings switch, as the last check shows.
  src.archived_view = &archived;
  EXPECT_EQ(visible_overlays_titles(collect_visible_features(src, few)),
            (std::vector<std::string>{"Archived Tornado Warning"}));
  few.warnings = false;
  EXPECT_TRUE(collect_visible_features(src, few).empty());
}

// A source of a stale feed is drawn at its strength, fill and outline, and
// the others as they are; the archive of a past moment never is.
TEST(VisibleOverlays, StaleSourcesAreDrawnWeaker) {
  // Fill and stroke start with different opacities so that each can be checked on its own. At a
  // strength of 0.5 the stroke goes from 255 to 127, the half being cut off, and the fill from 120
  // to 60.
  const auto coloured = [](std::string title) {
    GeoFeature f = named(std::move(title));
    f.fill = {200, 0, 0, 120};
    f.stroke = {200, 0, 0, 255};
    return f;
  };
  const std::vector<GeoFeature> alerts{coloured("Tornado Warning")}, archived{coloured("Archived Tornado Warning")},
      md{coloured("MD")}, fires{coloured("Fire")};
  OverlaySources src;
  src.alerts = alerts;
  src.discussions = md;
  src.fire_perimeters = fires;
  OverlaySelection sel;
  sel.discussions = sel.wildfires = true;
  struct Case {
    const char* what;
    OverlayStrengths strength;
    bool archive;
    std::vector<std::uint8_t> stroke_alphas;  // in drawing order: MD, warning, fire
  };
  // Each source is weakened by its own strength only, so one stale feed must leave the other two
  // at 255. The last case sets a warnings strength of 0.5 as well, but the archive is shown and
  // ignores it.
  const Case cases[] = {
      {"all current", {}, false, {255, 255, 255}},
      {"the warnings' feed stale", {.warnings = 0.5f}, false, {255, 127, 255}},
      {"discussions and fires stale", {.discussions = 0.5f, .wildfires = 0.5f}, false, {127, 255, 127}},
      {"an archived moment is no stale feed", {.warnings = 0.5f}, true, {255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    src.strength = c.strength;
    src.archived_view = c.archive ? &archived : nullptr;
    const auto shown = collect_visible_features(src, sel);
    // This must end the test on a mismatch, because the loop uses the same index for the three
    // expected values.
    ASSERT_EQ(shown.size(), 3u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].stroke[3], c.stroke_alphas[i]) << shown[i].title;
      // The expected fill follows from the stroke: an untouched 255 goes with the full 120, and a
      // weakened stroke with 120 x 0.5 = 60.
      EXPECT_EQ(shown[i].fill[3], c.stroke_alphas[i] == 255 ? 120 : 60) << shown[i].title;
      EXPECT_EQ(shown[i].stroke[0], 200) << "only the opacity changes";
    }
  }
}

}  // namespace
}  // namespace gustline
