/*
 * Checks the timeline's rules on lists of volume keys: finding the frame nearest to a time,
 * choosing the current frame when a fresh list arrives, stepping, playing, and the badge and label
 * texts. Helpers build keys and times on one shared day, so expected indices can be worked out by
 * hand. Several tests carry one Timeline through many calls, so later checks depend on the fields
 * that earlier calls left behind. The last test covers the clock format used for feature times.
 */
#include "app/render/timeline.hpp"

#include <date/tz.h>
#include <gtest/gtest.h>

#include "app/alerts/feature_time.hpp"

namespace gustline {
namespace {

using namespace std::chrono;

// The precision in %.*s limits the copy to the view's length, since a string_view need not end in
// a null. key(0, 8, 42) gives KLOT20220317_000842_V06.
std::string key(int h, int m, int s = 0, std::string_view day = "20220317") {
  char buf[64];
  std::snprintf(buf, sizeof buf, "KLOT%.*s_%02d%02d%02d_V06", static_cast<int>(day.size()), day.data(), h, m,
                s);
  return buf;
}

TimelineTime timeline_at(int h, int m, int s = 0) {
  return TimelineTime(sys_days(2022y / 3 / 17) + hours(h) + minutes(m) + seconds(s));
}

// Frame i is at 10:00 plus 2i minutes, so index 3 is 10:06. Keep n at 30 or less: frame 30 would
// get minute 60.
std::vector<std::string> frames(std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(key(10, static_cast<int>(i * 2)));
  return out;
}

TEST(Timeline, NearestFrameIndex) {
  const std::vector<std::string> keys = {"KLOT2022", key(0, 0),  "KLOT2022x317_000500_V06",
                                         key(0, 10), key(0, 20), "KLOT20220317_99xx00_V06"};
  // Entries 0, 2 and 5 can't be read and are skipped, but the result still counts positions in the
  // whole list.
  EXPECT_EQ(nearest_frame_index(keys, timeline_at(0, 1)), 1u);
  EXPECT_EQ(nearest_frame_index(keys, timeline_at(0, 5)), 1u);  // equally far: the earlier frame
  EXPECT_EQ(nearest_frame_index(keys, timeline_at(0, 16)), 4u);
  // Distance has no limit here: 23:00 still lands on the last readable frame, 00:20.
  EXPECT_EQ(nearest_frame_index(keys, timeline_at(23, 0)), 4u);
  // Whole seconds, truncated: 300.6 s and 300.4 s away both count as 300 s, so the earlier frame wins.
  const std::vector<std::string> pair = {key(0, 0), key(0, 10, 1)};
  EXPECT_EQ(nearest_frame_index(pair, timeline_at(0, 5) + milliseconds(600)), 0u);
  // 302 s from the first and 299 s from the second, so the later frame wins.
  EXPECT_EQ(nearest_frame_index(pair, timeline_at(0, 5, 2)), 1u);
  // Too short, month 13, 30 February and hour 24: with no readable key the result is empty instead
  // of index 0.
  const std::vector<std::string> unreadable = {"short", "KLOT20221317_000000_V06", "KLOT20220230_000000_V06",
                                               "KLOT20220317_240000_V06"};
  EXPECT_FALSE(nearest_frame_index(unreadable, timeline_at(0, 0)));
  EXPECT_FALSE(nearest_frame_index({}, timeline_at(0, 0)));
}

TEST(Timeline, PendingJump) {
  Timeline t;
  t.live = true;
  t.pending_jump = timeline_at(10, 7);
  // Unreadable keys leave the jump pending.
  refresh_timeline_window(t, {"bad", "worse"}, "KLOT");
  EXPECT_TRUE(t.pending_jump);
  EXPECT_TRUE(t.live);

  EXPECT_EQ(refresh_timeline_window(t, frames(10), "KLOT"), 3u);  // 10:06 is nearest to 10:07
  EXPECT_FALSE(t.pending_jump);
  EXPECT_FALSE(t.live);
  EXPECT_FALSE(t.loop_range);
  EXPECT_FALSE(t.playing);

  // A 1-minute span gives h = 0: no loop, but the jump lands.
  t.pending_jump = timeline_at(10, 11);
  t.pending_span_min = 1;
  // 10:11 lies midway between 10:10 and 10:12, and the tie goes to the earlier, index 5.
  EXPECT_EQ(refresh_timeline_window(t, frames(10), "KLOT"), 5u);
  EXPECT_FALSE(t.loop_range);
  // The span is used up with its jump, so it can't turn a later jump into a loop.
  EXPECT_EQ(t.pending_span_min, 0);

  // A 9-minute span: h = 4 minutes either side.
  t.pending_jump = timeline_at(10, 8);
  t.pending_span_min = 9;
  // 9 / 2 = 4, so the loop runs from 10:04 (index 2) to 10:12 (index 6). The result is the start
  // of the loop, not index 4, which is 10:08 itself.
  EXPECT_EQ(refresh_timeline_window(t, frames(10), "KLOT"), 2u);
  EXPECT_EQ(t.loop_range, (std::pair<std::size_t, std::size_t>{2, 6}));
  EXPECT_TRUE(t.playing);
  EXPECT_TRUE(t.loop_from_jump);

  // 30 minutes at the very start of the day: the early end falls on frame 0.
  Timeline d;
  d.pending_jump = TimelineTime(sys_days(2022y / 3 / 17));
  d.pending_span_min = 30;
  std::vector<std::string> day = {key(0, 1), key(0, 6), key(0, 11), key(0, 16), key(0, 21)};
  // h = 15: the early end, 23:45 the day before, is nearest to 00:01, and the late end, 00:15, is
  // nearest to 00:16 at index 3.
  EXPECT_EQ(refresh_timeline_window(d, day, "KLOT"), 0u);
  EXPECT_EQ(d.loop_range, (std::pair<std::size_t, std::size_t>{0, 3}));
  EXPECT_TRUE(d.playing);
}

TEST(Timeline, LiveWindow) {
  Timeline t;
  t.live = true;
  t.live_window = 10;
  EXPECT_EQ(refresh_timeline_window(t, frames(25), "KLOT"), 24u);
  t.playing = true;
  t.current = 3;
  // While playing, the window holds the last 10 frames, 15 to 24. A position before it moves up to
  // 15, one inside stays, and one past the end drops to 24.
  EXPECT_EQ(refresh_timeline_window(t, frames(25), "KLOT"), 15u);
  t.current = 20;
  EXPECT_EQ(refresh_timeline_window(t, frames(25), "KLOT"), 20u);
  t.current = 40;
  EXPECT_EQ(refresh_timeline_window(t, frames(25), "KLOT"), 24u);

  Timeline one;
  one.live = true;
  one.playing = true;
  // A window of 0 acts as one frame, so all three positions below resolve to the newest.
  one.live_window = 0;
  for (std::size_t c : {0, 5, 9}) {
    one.current = c;
    EXPECT_EQ(refresh_timeline_window(one, frames(10), "KLOT"), 9u);
  }
  EXPECT_EQ(refresh_timeline_window(one, {}, "KLOT"), 0u);
}

TEST(Timeline, ArchiveClampAndStationChange) {
  Timeline t;
  t.current = 30;
  t.listing = true;
  EXPECT_EQ(refresh_timeline_window(t, frames(20), "KLOT"), 19u);
  EXPECT_FALSE(t.listing);
  EXPECT_EQ(t.station, "KLOT");

  t.loop_range = std::pair<std::size_t, std::size_t>{2, 5};
  t.current = 7;
  refresh_timeline_window(t, frames(20), "KLOT");
  EXPECT_TRUE(t.loop_range);  // same station keeps the loop
  refresh_timeline_window(t, frames(20), "KTLX");
  EXPECT_FALSE(t.loop_range);
  EXPECT_EQ(t.current, 7u);

  // Live with a station change jumps to the newest even while playing.
  t.live = true;
  t.playing = true;
  t.live_window = 5;
  t.current = 16;
  // 16 lies inside the live window 15 to 19 and would be kept for the same station; the change
  // from KTLX to KLOT overrides that.
  EXPECT_EQ(refresh_timeline_window(t, frames(20), "KLOT"), 19u);
  // No station before: not a change.
  Timeline fresh;
  fresh.loop_range = std::pair<std::size_t, std::size_t>{0, 1};
  refresh_timeline_window(fresh, frames(3), "KLOT");
  EXPECT_TRUE(fresh.loop_range);
}

TEST(Timeline, StepButtons) {
  Timeline t;
  t.frames = frames(5);
  // Positions 0 to 4 are volumes and 5 to 7 extrapolated frames, so stepping on from 7 has no
  // effect.
  t.future_frames = 3;
  t.current = 4;
  t.live = true;
  t.playing = true;
  t.loop_range = std::pair<std::size_t, std::size_t>{0, 4};
  timeline_step_next(t);
  EXPECT_EQ(t.current, 5u);
  EXPECT_FALSE(t.live);
  EXPECT_FALSE(t.playing);
  EXPECT_FALSE(t.loop_range);
  EXPECT_EQ(timeline_frame_label(t, nullptr, 500).text, "F+1h");
  timeline_step_next(t);
  timeline_step_next(t);
  timeline_step_next(t);
  EXPECT_EQ(t.current, 7u);  // the last extrapolated frame
  timeline_step_previous(t);
  timeline_step_previous(t);
  timeline_step_previous(t);
  EXPECT_EQ(t.current, 4u);
  EXPECT_TRUE(t.live);  // back on the newest volume

  t.current = 0;
  timeline_step_previous(t);
  EXPECT_EQ(t.current, 0u);
  EXPECT_FALSE(t.live);

  Timeline empty;
  empty.playing = true;
  empty.current = 2;
  empty.loop_range = std::pair<std::size_t, std::size_t>{0, 1};
  // Without frames the position isn't touched, yet playback and the loop still end.
  timeline_step_next(empty);
  EXPECT_EQ(empty.current, 2u);
  EXPECT_FALSE(empty.playing);
  EXPECT_FALSE(empty.loop_range);
}

TEST(Timeline, PlayRestartsTheLoop) {
  Timeline t;
  t.frames = frames(12);
  t.future_frames = 2;
  // 12 volumes and 2 extrapolated frames make 13 the last position; starting playback there goes
  // back to 0.
  t.current = 13;
  timeline_toggle_play(t);
  EXPECT_TRUE(t.playing);
  EXPECT_EQ(t.current, 0u);
  timeline_toggle_play(t);
  EXPECT_FALSE(t.playing);

  t.live = true;
  t.live_window = 5;
  t.current = 11;
  timeline_toggle_play(t);
  // Live playback from the newest volume restarts at the window's first frame, 12 - 5 = 7.
  EXPECT_EQ(t.current, 7u);
  // Cleared by hand so that the next toggle starts playback instead of pausing it.
  t.playing = false;
  t.current = 4;
  timeline_toggle_play(t);
  EXPECT_EQ(t.current, 4u);  // not at the newest: stays
  t.playing = false;
  t.live_window = 50;
  t.current = 11;
  timeline_toggle_play(t);
  // A window longer than the list starts at 0 instead of wrapping below it.
  EXPECT_EQ(t.current, 0u);
}

TEST(Timeline, BadgeAndLabel) {
  Timeline t;
  t.live = true;
  EXPECT_EQ(timeline_status_badge(t, true).text, "LIVE");
  EXPECT_EQ(timeline_status_badge(t, true).color, (Rgb{61, 213, 107}));
  EXPECT_EQ(timeline_status_badge(t, false).text, "STALE");
  t.live = false;
  t.archive_day = 2022y / 3 / 7;
  EXPECT_EQ(timeline_status_badge(t, true).text, "ARCHIVE 03/07");
  EXPECT_EQ(timeline_status_badge(t, true).hover, "Scrubbed to an archive day. Click to jump back to live.");

  EXPECT_EQ(timeline_frame_label(t, nullptr, 500).text, "(no volumes)");
  EXPECT_TRUE(timeline_frame_label(t, nullptr, 500).note);
  t.listing = true;
  EXPECT_EQ(timeline_frame_label(t, nullptr, 500).text, "listing volumes…");

  t.frames = {key(0, 8, 42), "unreadable"};
  EXPECT_EQ(timeline_frame_label(t, nullptr, 500).text, "00:08:42Z");
  EXPECT_FALSE(timeline_frame_label(t, nullptr, 500).note);
  const auto* chicago = date::locate_zone("America/Chicago");
  // Central Daylight Time is five hours behind UTC, so this is 19:08:42 the evening before.
  EXPECT_EQ(timeline_frame_label(t, chicago, 500).text, "7:08:42 PM CDT");
  // The smaller last argument drops the seconds and the zone name; the UTC text below stays whole
  // even at 10.
  EXPECT_EQ(timeline_frame_label(t, chicago, 189).text, "7:08 PM");
  EXPECT_EQ(timeline_frame_label(t, nullptr, 10).text, "00:08:42Z");
  t.current = 1;
  EXPECT_EQ(timeline_frame_label(t, nullptr, 500).text, "");
}

TEST(FeatureTime, Formats) {
  // January uses CST, six hours behind UTC. The last two checks fall at 18:03Z and 06:03Z, the
  // noon and midnight hours in Chicago, and both print hour 12, not 0.
  const auto t = sys_days(2022y / 1 / 5) + hours(12) + minutes(3) + seconds(9);
  EXPECT_EQ(format_feature_time_and_gpx(t, nullptr, true), "12:03:09Z");
  EXPECT_EQ(format_feature_time_and_gpx(t, nullptr, false), "12:03Z");
  const auto* chicago = date::locate_zone("America/Chicago");
  EXPECT_EQ(format_feature_time_and_gpx(t, chicago, true), "6:03:09 AM CST");
  EXPECT_EQ(format_feature_time_and_gpx(t + hours(6), chicago, false), "12:03 PM CST");
  EXPECT_EQ(format_feature_time_and_gpx(t - hours(6), chicago, false), "12:03 AM CST");
}

}  // namespace
}  // namespace gustline
