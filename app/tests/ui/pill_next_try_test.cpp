// The pill's stale row names the pane's failing radar fetch with the next
// try its fetch back-off set.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/frame/radar_intake.hpp"
#include "app/tasks/feed_freshness.hpp"
#include "app/tests/test_record.hpp"
#include "app/ui/chrome/chrome_view.hpp"
#include "base/rfc3339.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

// "next try in …" as the pill words a wait of `until - now` (steady times).
std::string pill_next_try_words(Instant until, Instant now) {
  return "next try in " +
         freshness_span_text(std::chrono::floor<std::chrono::seconds>(
             std::chrono::ceil<base::SysTime::duration>(until - now)));
}

struct PillBackoff : ::testing::Test {
  PillBackoff() { app.clock = &clock; }
  void pass(std::chrono::seconds span) {
    now += span;
    clock.advance(span);
  }

  TestRecord app{{.panes = {"KLOT"}}};
  base::VirtualClock clock{*base::parse_rfc3339("2024-05-20T21:00:00Z")};
  Instant now = Instant{} + 1000h;
};

// The pane's radar volume fails: it is named beside the feeds with its
// error and the next try its back-off set, again later with the longer
// wait of a second failure, and no longer once the site answers.
TEST_F(PillBackoff, AFailingRadarFetchIsNamedWithItsBackOffsNextTry) {
  const std::string key = "KLOT20240520_205500_V06";
  const std::string error = key + ": HTTP status server error (500 Internal Server Error)";
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    if (round == 2) pass(30s);
    apply_radar_message(app, radar_fetch::LoadFailed{"KLOT", error, 0, key}, now);
    const auto* failing = app.radar_backoff.failure(key);
    ASSERT_TRUE(failing);
    ASSERT_EQ(failing->failures, static_cast<std::uint32_t>(round));
    const auto mark = pill_view(app, {}).stale;
    ASSERT_TRUE(mark);
    EXPECT_NE(mark->hover.find("Radar KLOT: " + error), std::string::npos) << mark->hover;
    EXPECT_NE(mark->hover.find(pill_next_try_words(failing->next_try, now)), std::string::npos) << mark->hover;
  }
  apply_radar_message(app, radar_fetch::Unchanged{"KLOT", 0}, now);
  const auto after = pill_view(app, {}).stale;
  EXPECT_TRUE(!after || after->hover.find("Radar KLOT") == std::string::npos) << after->hover;
}

}  // namespace
}  // namespace gustline
