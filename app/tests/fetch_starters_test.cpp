// The fetch starters' throttles and requests, on the record without a
// runtime (so nothing is fetched).

#include "app/frame/fetch_starters.hpp"

#include <gtest/gtest.h>

#include "app/state/app.hpp"

namespace {

using namespace std::chrono_literals;

TEST(FetchStarters, FreezingLevelOncePer900Seconds) {
  gustline::App app;
  app.panes.resize(2);
  app.panes[0].site = "KTLX";
  app.panes[1].site = "KLOT";
  app.active_pane = 0;
  const gustline::Instant t0{1000s};
  const auto first = gustline::freezing_level_request(app, t0);
  ASSERT_TRUE(first);
  const auto& levels = std::get<gustline::layer_request::FreezingLevels>(*first);
  EXPECT_EQ(levels.lon, double{-97.2778f});
  EXPECT_EQ(levels.lat, double{35.3334f});
  EXPECT_EQ(first->index(), 21u);
  // Whole seconds: 899.9 s is still 899.
  EXPECT_FALSE(gustline::freezing_level_request(app, t0 + 899s));
  EXPECT_FALSE(gustline::freezing_level_request(app, t0 + 899'999ms));
  app.active_pane = 1;  // another site waits for the window too
  EXPECT_FALSE(gustline::freezing_level_request(app, t0 + 600s));
  const auto second = gustline::freezing_level_request(app, t0 + 900s);
  ASSERT_TRUE(second);
  EXPECT_NEAR(std::get<gustline::layer_request::FreezingLevels>(*second).lat, 41.6, 0.1);
  EXPECT_EQ(app.freezing_level_requested_at, t0 + 900s);
}

TEST(FetchStarters, FreezingLevelWithoutAKnownSiteStartsNothing) {
  gustline::App app;
  app.panes.resize(1);
  for (const std::optional<std::string>& site :
       {std::optional<std::string>{}, std::optional<std::string>{"KXYZ"}}) {
    app.panes[0].site = site;
    EXPECT_FALSE(gustline::freezing_level_request(app, gustline::Instant{5000s}));
    EXPECT_FALSE(app.freezing_level_requested_at);
  }
  // Without a runtime the starter returns quietly.
  app.panes[0].site = "KTLX";
  gustline::refresh_site_freezing_level(app, gustline::Instant{5000s});
  EXPECT_EQ(app.freezing_level_requested_at, gustline::Instant{5000s});
}

}  // namespace
