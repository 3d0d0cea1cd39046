// The pieces the command-line jobs share: the view, the trailing-percent
// reader, the site check, the fetch tally, the archive volume choice and the
// progress line.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "app/headless/frame.hpp"
#include "app/headless/mosaic.hpp"
#include "app/headless/snapshot.hpp"
#include "app/headless/view.hpp"
#include "app/render/mercator.hpp"

namespace {

using namespace gustline;

class ZoomOverride : public ::testing::Test {
 protected:
  void TearDown() override { set_headless_zoom_override(std::nullopt); }
};

TEST_F(ZoomOverride, CamTextGivesTheViewOnlyWithExactlyThreeNumbers) {
  const HeadlessView given{mercator_x(-97.5), mercator_y(35.3), 9};
  const HeadlessView fallback{mercator_x(-88.0), mercator_y(41.6), 7};
  const std::pair<std::optional<std::string_view>, HeadlessView> cases[] = {
      {"-97.5,35.3,9", given},
      {" -97.5 , 35.3,\t9 ", given},
      {"-97.5,abc,35.3,9", given},  // the unreadable piece is skipped
      {"-97.5,35.3", fallback},
      {"-97.5,35.3,9,1", fallback},
      {"", fallback},
      {std::nullopt, fallback},
      {"\xff-97.5,35.3,9", fallback},  // not UTF-8
  };
  for (const auto& [text, want] : cases) {
    const HeadlessView v = camera_from_text(text, -88.0, 41.6, 7);
    EXPECT_DOUBLE_EQ(v.x, want.x) << text.value_or("(unset)");
    EXPECT_DOUBLE_EQ(v.y, want.y) << text.value_or("(unset)");
    EXPECT_DOUBLE_EQ(v.zoom, want.zoom) << text.value_or("(unset)");
  }
  EXPECT_NEAR(camera_from_text("0,89,3", 0, 0, 0).y, 0.0, 1e-9);  // clamped to the top edge
  set_headless_zoom_override(12.0);
  EXPECT_EQ(camera_from_text("-97.5,35.3,9", 0, 0, 4).zoom, 12.0);
  EXPECT_EQ(camera_from_text(std::nullopt, 0, 0, 4).zoom, 12.0);
}

TEST(HeadlessCamera, ScaleSpansTheWorldAtTheZoom) {
  const Camera c = headless_camera(HeadlessView{0.25, 0.4, 7}, 1000);
  EXPECT_FLOAT_EQ(c.center_x, 0.25f);
  EXPECT_FLOAT_EQ(c.center_y, 0.4f);
  EXPECT_FLOAT_EQ(c.scale_x, 65.536f);
  EXPECT_FLOAT_EQ(c.scale_y, -65.536f);
}

TEST(TrailingPercent, Readings) {
  const std::pair<std::string_view, int> cases[] = {
      {"severe 87%", 87}, {"87", 87},       {"12%%", 12}, {"300%", 0}, {"n/a", 0}, {"", 0},
      {"+5%", 5},         {"a b 255", 255}, {"x -3%", 0}, {"87 ", 0},  {"%", 0},
  };
  for (auto [text, want] : cases) EXPECT_EQ(parse_trailing_percent(text), want) << text;
}

TEST(SiteText, OnlyThreeToFiveLettersOrDigits) {
  for (const char* good : {"KTLX", "tlx", "TJUA1", "K1X"}) EXPECT_TRUE(check_site_text(good)) << good;
  for (const char* bad : {"", "KT", "KTLXAB", "../K", "K/TX", "KTL%", "K TX", "KTLX\n", "KTLX?"}) {
    const auto st = check_site_text(bad);
    ASSERT_FALSE(st) << bad;
    EXPECT_TRUE(st.error().starts_with("invalid radar site \"")) << st.error();
  }
  EXPECT_EQ(check_site_text("a\"b\\c").error(), "invalid radar site \"a\\\"b\\\\c\"");
}

TEST(FetchTally, OnlyAllFailedIsAFailure) {
  FetchTally none;
  EXPECT_TRUE(none.every_fetch_failed());  // nothing tried: nothing to report
  FetchTally some;
  some.failed("first");
  some.succeeded();
  some.failed("second");
  EXPECT_TRUE(some.every_fetch_failed());
  FetchTally all;
  all.failed("first");
  all.failed("404 for the second");
  ASSERT_FALSE(all.every_fetch_failed());
  EXPECT_EQ(all.every_fetch_failed().error(), "404 for the second");
}

// What a progress line writes as the clock moves: a pipe gets the first state
// at once, then at most one line per interval and the last state at the end;
// a terminal gets the line rewritten in place and ended once.
TEST(JobProgress, ThrottledOnAPipeRewrittenOnATerminal) {
  using namespace std::chrono_literals;
  struct Step {
    std::chrono::milliseconds advance;
    std::uint64_t done;
  };
  const std::vector<Step> steps{{0ms, 1}, {1s, 2}, {3999ms, 3}, {1ms, 4}, {100ms, 5}, {5s, 6}, {0ms, 7}};
  struct Case {
    bool terminal;
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {false,
       {"osm tiles: 1 of 7, 0.5 MB\n", "osm tiles: 4 of 7, 2.0 MB\n", "osm tiles: 6 of 7, 3.0 MB\n",
        "osm tiles: 7 of 7, 3.5 MB\n"}},
      {true,
       {"\rosm tiles: 1 of 7, 0.5 MB\x1b[K", "\rosm tiles: 2 of 7, 1.0 MB\x1b[K",
        "\rosm tiles: 3 of 7, 1.5 MB\x1b[K", "\rosm tiles: 6 of 7, 3.0 MB\x1b[K", "\rosm tiles: 7 of 7, 3.5 MB\x1b[K", "\n"}},
  };
  for (const auto& c : cases) {
    base::VirtualClock clock(base::SysTime{} + 1000h);
    std::vector<std::string> written;
    {
      JobProgress p("osm tiles", [&](std::string_view t) { written.emplace_back(t); }, c.terminal, clock);
      for (const auto& s : steps) {
        clock.advance(s.advance);
        p.update(s.done, 7, s.done * 500'000);
      }
    }  // finishes on the way out
    EXPECT_EQ(written, c.written) << (c.terminal ? "terminal" : "pipe");
  }
}

TEST(JobProgress, NotesAreWrittenAtOnceAndFinishIsFinal) {
  base::VirtualClock clock(base::SysTime{});
  std::string written;
  JobProgress p("snapshot", [&](std::string_view t) { written += t; }, false, clock);
  p.update(1, 0);
  p.note("waiting 60 s");
  p.update(2, 0);  // within the interval: held back
  p.finish();
  p.update(3, 0);  // after the end: nothing
  p.finish();
  EXPECT_EQ(written, "snapshot: 1\nsnapshot: waiting 60 s\nsnapshot: 2\n");
}

TEST(ArchiveVolumeChoice, NearestMinuteFirstOfEqualDistances) {
  const std::vector<std::string> pair{"KTLX20130520_200110_V06", "KTLX20130520_200650_V06"};
  EXPECT_EQ(choose_archive_volume(pair, "20:05"), pair[1]);  // 4 and 1 minutes away
  const std::vector<std::string> tie{"KTLX20130520_200300_V06", "KTLX20130520_200700_V06"};
  EXPECT_EQ(choose_archive_volume(tie, "20:05"), tie[0]);
  EXPECT_EQ(choose_archive_volume(tie, "20:05:00"), tie[1]);  // not H:M: the newest
  EXPECT_EQ(choose_archive_volume(tie, std::nullopt), tie[1]);
  // A volume of the previous day at 00:01 beats today's at 00:05: only the time of day counts.
  const std::vector<std::string> days{"KTLX20130519_000100_V06", "KTLX20130520_000500_V06"};
  EXPECT_EQ(choose_archive_volume(days, "00:01"), days[0]);

  EXPECT_EQ(archive_target_minute("8:5"), 485);
  EXPECT_EQ(archive_target_minute("-1:+30"), -30);
  for (const char* bad : {":5", "8:", "+:5", "8:-", "a:b", "805", "8:5x"})
    EXPECT_EQ(archive_target_minute(bad), std::nullopt) << bad;
  // Names that do not carry a time count as minute 0.
  EXPECT_EQ(volume_minute_of_day("KTLX20130520_235959_V06"), 1439);
  for (const char* odd : {"garbage", "KTLX20130520_2359", "KTLX20131320_120000_V06", "KTLX20130520_126000"})
    EXPECT_EQ(volume_minute_of_day(odd), 0) << odd;
}

TEST(MosaicSites, RequestedSiteFirstThenNeighboursAtMostSix) {
  const dezova::ViewBox box{-100.1, -95.1, 32.8, 37.8};  // KTLX +- 2.5 degrees
  const auto sites = choose_mosaic_sites("ktlx", box);
  ASSERT_FALSE(sites.empty());
  EXPECT_EQ(sites.front(), "KTLX");
  EXPECT_LE(sites.size(), 6u);
  EXPECT_EQ(std::count(sites.begin(), sites.end(), "KTLX"), 1);
  // A TDWR site centres the box but is not itself fetched.
  const auto tdwr = choose_mosaic_sites("TOKC", box);
  EXPECT_EQ(std::count(tdwr.begin(), tdwr.end(), "TOKC"), 0);
  EXPECT_EQ(quoted_site_list({"KTLX", "KVNX"}), "[\"KTLX\", \"KVNX\"]");
  EXPECT_EQ(quoted_site_list({}), "[]");
}

}  // namespace
