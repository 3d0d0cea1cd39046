// The frame's lightning polls on a record built by hand, against a loopback
// GOES-East bucket holding the glm fixtures' poll files.

#include "app/frame/lightning.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include <fmt/core.h>

#include "app/tests/test_record.hpp"
#include "base/clock.hpp"
#include "dezova/feeds/lightning/glm.hpp"
#include "test-support/data.hpp"
#include "test-support/json_fixture.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

// Binary mode keeps the file's bytes as they are. A path that does not open gives an empty string,
// not an error, so it would show up later as a wrong flash count.
std::string lightning_polls_file_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Polls run on the record's own runtime against the loopback store, while their spacing follows
// the instant each test passes in, so twenty seconds go by without sleeping.
class LightningPolls : public ::testing::Test {
 protected:
  test_support::TempHome home;
  test_support::ObjectStoreServer store{{"noaa-goes19", "noaa-goes18"}};
  TestRecord app{{.runtime = RuntimeThreads{2, 2}, .http_client = true}};
  Instant t0 = Instant{} + 100h;
  std::atomic<int> repaints{0};

  void SetUp() override {
    base::set_clock(std::make_shared<base::VirtualClock>(*base::parse_rfc3339("2026-12-15T18:10:00Z")));
    const auto fixtures = test_support::generated_dir("glm");
    const auto keys = test_support::glm_poll_keys(fixtures);
    // Key i gets the file numbered i (keys[0] poll/000.nc, keys[12] poll/012.nc), so the key order
    // must match the files' numbering.
    for (std::size_t i = 0; i < keys.size(); ++i)
      store.put("noaa-goes19", keys[i], lightning_polls_file_text(fixtures / fmt::format("poll/{:03}.nc", i)),
                base::SysTime{});
    app.repaint = [this] { ++repaints; };
  }
  void TearDown() override {
    // The feed is null in a test that started no poll.
    if (app.glm_feed) wait_for_poll();
    // Ends the runtime while repaints still exists: declared after app, it is destroyed first, yet
    // app's repaint callback writes to it.
    app.runtime.reset();
    base::set_clock(std::make_shared<base::SystemClock>());
  }
  void wait_for_poll() {
    test_support::wait_until([&] { return !app.glm_feed->in_flight; }, 60s, 10ms);
    // Reports a wait that ran out; the assertion returns from this helper only, not from the test.
    ASSERT_FALSE(app.glm_feed->in_flight);
  }
  std::size_t listings(const std::string& bucket) { return store.list_count(bucket); }
};

TEST_F(LightningPolls, OnePollAtATimeTwentySecondsApartWhileWanted) {
  EXPECT_FALSE(start_lightning_poll(app, app, app, app, t0));  // nothing wants lightning
  EXPECT_EQ(listings("noaa-goes19"), 0u);

  overlay_on(app.overlays, OverlayKind::GlmLightning) = true;
  ASSERT_TRUE(start_lightning_poll(app, app, app, app, t0));
  EXPECT_FALSE(start_lightning_poll(app, app, app, app, t0 + 1s));  // in flight, and too soon
  wait_for_poll();
  EXPECT_EQ(dezova::copy_glm_flashes(*app.glm_feed).size(), 33u);
  EXPECT_EQ(repaints, 1);
  // Refused though the first poll is done: spacing counts from its start at t0.
  EXPECT_FALSE(start_lightning_poll(app, app, app, app, t0 + 19s));
  EXPECT_EQ(listings("noaa-goes19"), 1u);

  // The next poll finds nothing new: no repaint; GOES-West joins when asked for.
  app.settings.glm_goes_west = true;
  // Exactly 20 s is enough.
  ASSERT_TRUE(start_lightning_poll(app, app, app, app, t0 + 20s));
  wait_for_poll();
  EXPECT_EQ(listings("noaa-goes19"), 2u);
  // This bucket holds no objects, so the flash count and repaints below stay as they were.
  EXPECT_GE(listings("noaa-goes18"), 1u);
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(dezova::copy_glm_flashes(*app.glm_feed).size(), 33u);
}

TEST_F(LightningPolls, AnEnabledDensityRuleWantsLightning) {
  AlertRule rule;
  rule.trigger = dezova::rule_trigger::GlmJump{};
  app.settings.alert_rules.push_back(rule);
  EXPECT_FALSE(lightning_wanted(app, app));  // not enabled
  app.settings.alert_rules.back().enabled = true;
  EXPECT_TRUE(lightning_wanted(app, app));
  // The rule is still enabled, so its trigger alone decides here.
  app.settings.alert_rules.back().trigger = dezova::rule_trigger::Tds{};
  EXPECT_FALSE(lightning_wanted(app, app));
}

}  // namespace
}  // namespace gustline
