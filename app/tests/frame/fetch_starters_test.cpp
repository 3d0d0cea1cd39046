// The fetch starters' throttles and requests, on the record without a
// runtime (so nothing is fetched).

#include "app/frame/fetch_starters.hpp"
#include "app/ui/point_windows/point_windows_apply.hpp"
#include "app/ui/ui_state.hpp"

#include <gtest/gtest.h>

#include "app/state/app.hpp"
#include "app/tasks/layer_tickets.hpp"
#include "app/tests/test_record.hpp"
#include "dezova/features/geo_feature.hpp"

namespace {

using namespace std::chrono_literals;

TEST(FetchStarters, FreezingLevelOncePer900Seconds) {
  gustline::TestRecord app({.panes = {"KTLX", "KLOT"}});
  app.active_pane = 0;
  const gustline::Instant t0{1000s};
  const auto first = gustline::freezing_level_request(app, app, t0);
  ASSERT_TRUE(first);
  const auto& levels = std::get<gustline::layer_request::FreezingLevels>(*first);
  EXPECT_EQ(levels.lon, double{-97.2778f});
  EXPECT_EQ(levels.lat, double{35.3334f});
  EXPECT_EQ(first->index(), 21u);
  EXPECT_EQ(levels.site, "KTLX");  // the answer is filed under it
  // Whole seconds: 899.9 s is still 899.
  // KTLX's level arrives: it is asked for again after 900 whole seconds.
  app.feeds.freezing_levels = gustline::FreezingLevelsAt{"KTLX", 3500, 6800};
  EXPECT_FALSE(gustline::freezing_level_request(app, app, t0 + 899s));
  EXPECT_FALSE(gustline::freezing_level_request(app, app, t0 + 899'999ms));

  // A switch to KLOT, whose level is not held, does not wait out KTLX's
  // window: 30 s after the last request, and never while one is under way.
  app.active_pane = 1;
  EXPECT_FALSE(gustline::freezing_level_request(app, app, t0 + 29s));
  const auto second = gustline::freezing_level_request(app, app, t0 + 30s);
  ASSERT_TRUE(second);
  EXPECT_EQ(std::get<gustline::layer_request::FreezingLevels>(*second).site, "KLOT");
  EXPECT_NEAR(std::get<gustline::layer_request::FreezingLevels>(*second).lat, 41.6, 0.1);
  EXPECT_EQ(app.freezing_level_requested_at, t0 + 30s);
  const auto ticket = app.layer_requests.issue(gustline::layer_slot_of(*second));
  EXPECT_FALSE(gustline::freezing_level_request(app, app, t0 + 120s)) << "KLOT's request is under way";
  ticket.end();  // it failed: asked again 30 s after it was sent
  EXPECT_TRUE(gustline::freezing_level_request(app, app, t0 + 120s));
  app.feeds.freezing_levels = gustline::FreezingLevelsAt{"KLOT", 3000, 6000};
  EXPECT_FALSE(gustline::freezing_level_request(app, app, t0 + 120s + 899s)) << "KLOT's own window";
  EXPECT_TRUE(gustline::freezing_level_request(app, app, t0 + 120s + 900s));
}

TEST(FetchStarters, FreezingLevelWithoutAKnownSiteStartsNothing) {
  gustline::TestRecord app({.panes = {std::nullopt}});
  for (const std::optional<std::string>& site :
       {std::optional<std::string>{}, std::optional<std::string>{"KXYZ"}}) {
    app.panes[0].site = site;
    EXPECT_FALSE(gustline::freezing_level_request(app, app, gustline::Instant{5000s}));
    EXPECT_FALSE(app.freezing_level_requested_at);
  }
  // Without a runtime the starter returns quietly.
  app.panes[0].site = "KTLX";
  gustline::refresh_site_freezing_level(app, app, app, gustline::Instant{5000s});
  EXPECT_EQ(app.freezing_level_requested_at, gustline::Instant{5000s});
}

// The ZDR-column detector asks for the freezing level while its layer or an
// enabled rule wants columns and the answer held is not for the active site.
TEST(FetchStarters, FreezingLevelWantedForColumnsOfTheActiveSite) {
  gustline::TestRecord app({.panes = {"KTLX"}});
  EXPECT_FALSE(gustline::freezing_level_wanted(app, app, app));  // nothing wants columns
  gustline::AlertRule rule;
  rule.trigger = gustline::rule_trigger::ZdrColumn{};
  app.settings.alert_rules = {rule};
  EXPECT_FALSE(gustline::freezing_level_wanted(app, app, app));  // the rule is off
  app.settings.alert_rules[0].enabled = true;
  EXPECT_TRUE(gustline::freezing_level_wanted(app, app, app));
  app.settings.alert_rules.clear();
  overlay_on(app.overlays, gustline::OverlayKind::ZdrColumns) = true;
  EXPECT_TRUE(gustline::freezing_level_wanted(app, app, app));
  app.feeds.freezing_levels = gustline::FreezingLevelsAt{"KFWS", 3900, 6100};
  EXPECT_TRUE(gustline::freezing_level_wanted(app, app, app));  // another site's answer
  app.feeds.freezing_levels->site = "KTLX";
  EXPECT_FALSE(gustline::freezing_level_wanted(app, app, app));
  app.panes[0].site.reset();
  EXPECT_FALSE(gustline::freezing_level_wanted(app, app, app));
}

TEST(FetchStarters, ModelSoundingOpensTheWindowLoadingOnlyWithAPoint) {
  gustline::TestRecord app;
  app.ui->point_windows->model_sounding = dezova::ModelSounding{};
  app.ui->point_windows->model_sounding_error = "no HRRR run found";
  gustline::start_model_sounding(app, app);
  EXPECT_FALSE(app.ui->point_windows->sounding_open);
  EXPECT_FALSE(app.ui->point_windows->model_sounding_loading);
  EXPECT_TRUE(app.ui->point_windows->model_sounding);

  app.ui->point_windows->sounding_point = gustline::LonLat{-97.44, 35.22};
  gustline::start_model_sounding(app, app);
  EXPECT_TRUE(app.ui->point_windows->sounding_open);
  EXPECT_TRUE(app.ui->point_windows->model_sounding_loading);
  EXPECT_FALSE(app.ui->point_windows->model_sounding);
  EXPECT_EQ(app.ui->point_windows->model_sounding_error, "no HRRR run found");  // left as it was until the answer
  gustline::take_point_answers(app);
  EXPECT_TRUE(app.ui->point_windows->model_sounding_loading);  // nothing answered yet
}

TEST(FetchStarters, TropicalProductTextsByKeyKindAndPublishedAddress) {
  gustline::TestRecord app;
  gustline::open_tropical_product(app, app, app, "al142024", gustline::kTropicalAdvisory);  // nothing loaded
  EXPECT_EQ(app.ui->point_windows->product_text_error, "that storm is no longer being advised on");
  EXPECT_FALSE(app.ui->point_windows->product_text_results);

  dezova::TropicalStorm storm;
  storm.id = "al142024";
  storm.name = "Milton";
  storm.classification = "HU";
  storm.advisory_url = "https://www.nhc.noaa.gov/text/refresh/MIATCPAT4+shtml/";
  app.feeds.tropical.hand({.storms = {storm}});
  app.ui->point_windows->product_text = dezova::ProductText{"old", "old text"};

  gustline::open_tropical_product(app, app, app, "al152024", gustline::kTropicalAdvisory);  // no such storm
  EXPECT_EQ(app.ui->point_windows->product_text_error, "that storm is no longer being advised on");
  EXPECT_FALSE(app.ui->point_windows->product_text);  // the product shown was about another storm
  EXPECT_FALSE(app.ui->point_windows->product_text_results);

  gustline::open_tropical_product(app, app, app, "al142024", gustline::kTropicalDiscussion);
  EXPECT_EQ(app.ui->point_windows->product_text_error, "no Discussion published for Milton");
  EXPECT_FALSE(app.ui->point_windows->product_text);
  EXPECT_FALSE(app.ui->point_windows->product_text_results);
  EXPECT_FALSE(app.ui->point_windows->product_text_loading);

  app.ui->point_windows->product_text = dezova::ProductText{"old", "old text"};
  gustline::open_tropical_product(app, app, app, "al142024", gustline::kTropicalAdvisory);
  EXPECT_FALSE(app.ui->point_windows->product_text_error);
  EXPECT_TRUE(app.ui->point_windows->product_text_loading);
  ASSERT_TRUE(app.ui->point_windows->product_text_results);
  EXPECT_TRUE(app.ui->point_windows->product_text);  // kept until the answer comes
  const auto first = app.ui->point_windows->product_text_results;
  gustline::open_tropical_product(app, app, app, "al142024", gustline::kTropicalAdvisory);
  const auto second = app.ui->point_windows->product_text_results;
  ASSERT_NE(first, second);
  // The first request's answer comes late: its channel is closed and only the
  // second answer is taken.
  first->send(dezova::ProductText{"HU Milton — Advisory", "first"});
  gustline::take_point_answers(app);
  EXPECT_TRUE(app.ui->point_windows->product_text_loading);
  second->send(dezova::ProductText{"HU Milton — Advisory", "BULLETIN"});
  gustline::take_point_answers(app);
  EXPECT_FALSE(app.ui->point_windows->product_text_loading);
  ASSERT_TRUE(app.ui->point_windows->product_text);
  EXPECT_EQ(app.ui->point_windows->product_text->text, "BULLETIN");
  EXPECT_FALSE(app.ui->point_windows->product_text_results);

  gustline::open_tropical_product(app, app, app, "al142024", gustline::kTropicalAdvisory);
  app.ui->point_windows->product_text_results->send(base::fail("HTTP 404"));
  gustline::take_point_answers(app);
  EXPECT_EQ(app.ui->point_windows->product_text_error, "HTTP 404");
  EXPECT_FALSE(app.ui->point_windows->product_text);
}

}  // namespace
