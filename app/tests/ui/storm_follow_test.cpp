// The follow badge and the chase card as a unit: what the view shows for a
// followed cell, a fresh or an expired hint and in streamer mode; the
// badge's click handed back by the body; and the apply, the one writer of
// what they answered.

#include "app/ui/storm_follow/storm_follow_state.hpp"
#include "app/ui/storm_follow/storm_follow_view.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/storm_follow/storm_follow_apply.hpp"
#include "app/ui/storm_follow/storm_follow_body.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

// A fixed time 1000 hours past the clock's epoch serves as now in these tests, so a hint's age
// comes out to the millisecond and subtracting one stays well clear of the epoch.
const Instant kStormFollowT0 = Instant{} + 1000h;

// One string fills both id and storm_id. The longitude comes before the latitude, the same order
// as in the GPS fix further down.
StormCell storm_follow_cell(std::string id, double lon, double lat) {
  StormCell c;
  c.id = c.storm_id = std::move(id);
  c.lon = lon, c.lat = lat;
  return c;
}

// The two hint flags go by age alone, the badge by the follow first: a hint of 1000 ms under a
// follow keeps hint_shown true while the badge still names the follow. The limit belongs to the
// expired side, so 4900 ms shows and 5000 ms does not.
TEST(StormFollowView, TheBadgeShowsTheFollowOrAHintForFiveSeconds) {
  struct Case {
    const char* what;
    bool followed;
    std::optional<std::chrono::milliseconds> hint_age;
    std::optional<FollowBadgeView> badge;
    bool hint_expired, hint_shown;
  };
  const Case cases[] = {
      {"nothing", false, std::nullopt, std::nullopt, false, false},
      {"a follow", true, std::nullopt, FollowBadgeView{true, "⌖ Following K3  ✕"}, false, false},
      {"a fresh hint", false, 4900ms, FollowBadgeView{false, "Lost track of K3"}, false, true},
      {"a hint at 5 s", false, 5000ms, std::nullopt, true, false},
      {"a follow over a hint", true, 1000ms, FollowBadgeView{true, "⌖ Following K3  ✕"}, false, true},
      {"a follow with an old hint", true, 9000ms, FollowBadgeView{true, "⌖ Following K3  ✕"}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestRecord app({.panes = {"KTBW"}});
    if (c.followed) app.feeds.cells.tracked = TrackedCell{"KTBW", storm_follow_cell("K3", -82.6, 28.3), kStormFollowT0};
    // The hint carries the time it was set, so an age of 4900 ms is stored as a start 4.9 s before
    // now.
    if (c.hint_age)
      app.ui->storm_follow->transient_hint = std::pair{std::string("Lost track of K3"), kStormFollowT0 - *c.hint_age};
    const StormFollowView v = storm_follow_view(app, app, app, app, kStormFollowT0, IM_COL32(1, 2, 3, 255));
    EXPECT_EQ(v.badge.has_value(), c.badge.has_value());
    // A difference in presence was reported just above; the guard keeps it from turning into a
    // read of an empty optional.
    if (v.badge && c.badge) {
      EXPECT_EQ(v.badge->following, c.badge->following);
      EXPECT_EQ(v.badge->text, c.badge->text);
    }
    EXPECT_EQ(v.hint_expired, c.hint_expired);
    EXPECT_EQ(v.hint_shown, c.hint_shown);
    EXPECT_FALSE(v.chase.hud) << "no chase mode";
  }
}

TEST(StormFollowView, TheChaseCardAndItsSentenceStayOffTheStream) {
  TestRecord app({.panes = {"KTBW"}});
  app.chase_mode = true;
  app.settings.speak_position = true;
  // The fix below has the same latitude and lies 0.2 degrees further east, so this lone cell is
  // the one the card names.
  app.feeds.cells.cells = {storm_follow_cell("K3", -82.6, 28.3)};
  app.gps_fix = GpsPosition{-82.4, 28.3};
  StormFollowView v = storm_follow_view(app, app, app, app, kStormFollowT0, IM_COL32(1, 2, 3, 255));
  ASSERT_TRUE(v.chase.hud);
  EXPECT_EQ(v.chase.hud->cell_id, "K3");
  EXPECT_EQ(v.chase.hud->normal_colour, IM_COL32(1, 2, 3, 255));
  ASSERT_TRUE(v.chase.sentence);
  ASSERT_TRUE(v.chase.spoken);
  EXPECT_EQ(v.chase.spoken->first, kStormFollowT0);
  // chase.spoken is what the view proposes to remember. chase_spoken_at is written when the apply
  // is handed the outcome, so building the view does not use up the sentence.
  EXPECT_FALSE(app.ui->storm_follow->chase_spoken_at) << "the view remembers nothing";
  app.ui->streamer_mode = true;
  // Chase mode, the cell and the fix are unchanged from the first view, so it is streamer mode
  // that empties the card and the sentence.
  v = storm_follow_view(app, app, app, app, kStormFollowT0, 0);
  EXPECT_FALSE(v.chase.hud);
  EXPECT_FALSE(v.chase.sentence) << "nothing is said on the stream either";
}

TEST(StormFollowBody, TheBadgesClickStopsAndTheViewsDueIsHandedOn) {
  StormFollowView view;
  view.badge = FollowBadgeView{true, "⌖ Following K3  ✕"};
  view.hint_expired = true;
  view.chase.sentence = "Cell K3 is 12 miles to your west.";
  view.chase.spoken = std::pair{kStormFollowT0, 12};
  test_support::UiHarness ui{1280, 900};
  StormFollowOutcome last;
  // Each draw overwrites last, and a click takes more than one frame, so the press is latched
  // here; otherwise a later frame could wipe it out before the check.
  bool stopped = false;  // in any frame of a click
  const auto draw = [&] {
    last = storm_follow_body(view);
    stopped = stopped || last.stop_following;
  };
  // The badge stands by its right edge: placed once its size is known.
  ui.frame(draw);
  ui.frame(draw);
  ASSERT_TRUE(ui.find("follow_badge", "⌖ Following K3  ✕"));
  EXPECT_FALSE(last.stop_following);
  // The body does not judge the hint's age; it passes hint_expired on as drop_hint.
  EXPECT_TRUE(last.drop_hint);
  EXPECT_EQ(last.sentence, view.chase.sentence);
  EXPECT_EQ(last.spoken, view.chase.spoken);
  ASSERT_TRUE(ui.click("⌖ Following K3  ✕", draw));
  EXPECT_TRUE(stopped);
  // The hint is text, not a button; no card without chase numbers.
  view.badge = FollowBadgeView{false, "Lost track of K3"};
  ui.frame(draw);
  ui.frame(draw);
  // The latch still holds the badge's click from above, so it is cleared before the hint is
  // clicked.
  stopped = false;
  ASSERT_TRUE(ui.click(*ui.find("follow_badge", "Lost track of K3"), draw));
  EXPECT_FALSE(stopped) << "a click on the hint stops nothing";
  EXPECT_FALSE(ui.find("chase_hud", "Storm K3"));
  view.chase.hud = ChaseHudInput{.cell_id = "K3"};
  ui.frame(draw);
  EXPECT_TRUE(ui.find("chase_hud", "Storm K3"));
}

TEST(StormFollowApply, StopsDropsTheHintAndSpeaksWhatIsDue) {
  TestRecord app({.panes = {"KTBW"}});
  std::vector<std::string> said;
  app.feeds.cells.tracked = TrackedCell{"KTBW", storm_follow_cell("K3", -82.6, 28.3), kStormFollowT0};
  app.ui->storm_follow->transient_hint = std::pair{std::string("hint"), kStormFollowT0};
  apply_storm_follow_outcome(app, app, app, {});
  EXPECT_TRUE(app.feeds.cells.tracked) << "an empty outcome writes nothing";
  EXPECT_TRUE(app.ui->storm_follow->transient_hint);
  StormFollowOutcome stop;
  stop.stop_following = stop.drop_hint = true;
  apply_storm_follow_outcome(app, app, app, stop);
  EXPECT_FALSE(app.feeds.cells.tracked);
  EXPECT_FALSE(app.ui->storm_follow->transient_hint);
  // Without a voice output the sentence is only remembered; with one it is said.
  const StormFollowOutcome due{.sentence = "Cell K3 is 1 miles to your north.", .spoken = std::pair{kStormFollowT0, 1}};
  apply_storm_follow_outcome(app, app, app, due);
  EXPECT_EQ(app.ui->storm_follow->chase_spoken_at, due.spoken);
  app.feeds.outputs.speak = [&](const Settings&, const std::string& text) { said.push_back(text); };
  // The same outcome is spoken although its time is already remembered: the apply does not look
  // for repeats, the view decides what is due. said ends with one entry because the first apply
  // had no voice output.
  apply_storm_follow_outcome(app, app, app, due);
  EXPECT_EQ(said, std::vector<std::string>{*due.sentence});
}

}  // namespace
}  // namespace gustline
