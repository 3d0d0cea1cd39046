// Steps of the pass over finished layer results: ProbSevere probabilities and
// the rules they reach, the time-keyed caches, the damage-survey order and the
// flight-restriction map.

#include "app/alerts/feed_steps.hpp"

#include <gtest/gtest.h>

namespace gustline {
namespace {

dezova::GeoFeature object(std::string detail, dezova::Polygon rings) {
  dezova::GeoFeature f;
  f.kind = dezova::FeatureKind::ProbSevere;
  f.detail = std::move(detail);
  f.rings = std::move(rings);
  return f;
}

TEST(ProbSevereStep, ProbabilityText) {
  struct Case {
    std::string_view detail;
    std::optional<double> want;
  };
  // A match inside a longer word counts, which is why "ProbSevere: 80%" gives 80. Nothing after a
  // percent sign is searched for a number, so "%45" gives no value rather than 45.
  const Case cases[] = {
      {"ProbSevere storm 4512\nSevere: 45%\nTornado: 3%\nHail: 40%\nWind: 12%", 45},
      {"ProbSevere: 80%\nSevere: 45%", 80},  // the first "Severe:" is the one read
      {"Severe: 12 Tor Severe: 99", 12},
      {"Severe:\t 7%", 7},
      {"Severe: %45", std::nullopt},
      {"Severe:", std::nullopt},
      {"Severe:Severe: 30", std::nullopt},  // the first one's text is empty
      {"probability 45", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(probsevere_severe_percent(c.detail), c.want) << c.detail;
}

TEST(ProbSevereStep, DetectionsAndRules) {
  const std::vector<dezova::GeoFeature> features = {
      object("Severe: 45%", {{{-98, 35}, {-96, 35}, {-96, 37}, {-98, 37}}}),
      object("Severe: 90%", {}),  // no rings: no detection
      object("Severe: 60%", {{}}),  // an empty ring sits at (0, 0)
      object("nothing", {{{1, 1}}}),
  };
  // The second object fails for want of rings and the fourth for want of a percentage, which
  // leaves 45 and 60 in feed order. The square's position is its centre: longitudes -98 and -96
  // give -97, latitudes 35 and 37 give 36.
  const auto found = probsevere_detections(features);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].value, 45.0);
  EXPECT_DOUBLE_EQ(found[0].lon, -97);
  EXPECT_DOUBLE_EQ(found[0].lat, 36);
  EXPECT_EQ(found[1].value, 60.0);
  EXPECT_EQ(found[1].lon, 0.0);

  Settings settings;
  RuleState state;
  // 480012 hours after the epoch is noon UTC, in step with the fixed hour 12 handed to the
  // context.
  base::VirtualClock clock{base::SysTime{} + std::chrono::hours(24 * 20000 + 12)};
  std::vector<std::string> sent;
  // Each call builds a new context around the same settings and state, so the two runs below
  // differ only in the enabled flag.
  const auto run = [&] {
    RuleContext ctx{settings,
                    state,
                    clock,
                    [](base::SysTime) { return 12; },
                    [&](const std::string& t, const std::string&, bool) { sent.push_back(t); },
                    [](const AlertSound&, float) {},
                    std::nullopt};
    evaluate_probsevere_rules(ctx, features);
  };
  AlertRule r;
  r.id = "ps";
  r.trigger = rule_trigger::ProbSevere{};
  r.threshold = 50;
  r.enabled = false;
  settings.alert_rules = {r};
  run();
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(state.recent_detections.empty()) << "no enabled ProbSevere rule: nothing is built";
  settings.alert_rules[0].enabled = true;
  run();
  EXPECT_EQ(sent.size(), 1u) << "the 60% object passes the 50% threshold";
  ASSERT_EQ(state.recent_detections.size(), 1u);
  EXPECT_EQ(state.recent_detections[0].detection.value, 60.0);
}

TEST(TimeKeyedCacheTest, ReplaceRefreshAndEvict) {
  // With room for two, the order of use decides what goes. Storing 10 again makes 20 the oldest,
  // so 30 pushes 20 out; reading 10 then makes 30 the oldest, so 40 pushes 30 out.
  TimeKeyedCache<std::string> cache(2);
  // The marker names the key still awaited. Storing clears it only when the keys match, and the
  // later calls also run with no marker set.
  std::optional<std::uint64_t> pending = 20;
  file_archived(cache, pending, 10, std::string("a"));
  EXPECT_EQ(pending, 20u) << "another key leaves the marker";
  file_archived(cache, pending, 20, std::string("b"));
  EXPECT_FALSE(pending);
  file_archived(cache, pending, 10, std::string("a2"));  // present: replaced, most recent
  file_archived(cache, pending, 30, std::string("c"));   // evicts 20
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.peek(20), nullptr);
  ASSERT_NE(cache.peek(10), nullptr);
  EXPECT_EQ(*cache.peek(10), "a2");
  EXPECT_NE(cache.get(10), nullptr);  // read: 10 most recent again
  file_archived(cache, pending, 40, std::string("d"));
  EXPECT_EQ(cache.peek(30), nullptr);
  EXPECT_NE(cache.peek(10), nullptr);
}

TEST(DamageSurveyOrder, HighestRatingFirstStable) {
  std::vector<dezova::DamageTrack> surveys(5);
  const char* ratings[] = {"EF1", "", "EF3", "EF1", "EF0"};
  // wfo holds the starting index so that the order can be read back after the sort. The two EF1
  // entries, 0 and 3, compare equal, and a sort that is not stable could swap them.
  for (std::size_t i = 0; i < surveys.size(); ++i) {
    surveys[i].efscale = ratings[i];
    surveys[i].wfo = std::to_string(i);
  }
  sort_damage_surveys(surveys);
  std::vector<std::string> order;
  for (const auto& s : surveys) order.push_back(s.wfo);
  EXPECT_EQ(order, (std::vector<std::string>{"2", "0", "3", "1", "4"}))
      << "EF3, the two EF1 in their order, then unrated and EF0 level in theirs";
}

TEST(FlightRestrictionMap, GrowsAndUpdates) {
  std::map<std::string, dezova::GeoFeature> stored;
  const auto f = [](std::string title) {
    dezova::GeoFeature g;
    g.title = std::move(title);
    return g;
  };
  merge_flight_restrictions(stored, {{"1/2345", f("first")}, {"1/2346", f("second")}});
  // The second batch lacks 1/2346, which stays, and brings 1/2345 again, which replaces the stored
  // entry. Two plus two less the repeat makes three.
  merge_flight_restrictions(stored, {{"1/2347", f("third")}, {"1/2345", f("first again")}});
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored.at("1/2345").title, "first again");
  EXPECT_EQ(stored.at("1/2346").title, "second");
}

}  // namespace
}  // namespace gustline
