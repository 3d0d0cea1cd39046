// The frame a pane has on screen: the pill, the scrubber's label, its badge
// and the age all read one time, dated in the site's zone and aged on the
// frame clock.

#include "app/pane/frame_on_screen.hpp"

#include <gtest/gtest.h>

#include <date/tz.h>
#include <fmt/core.h>

#include "app/pane/pane.hpp"
#include "app/pane/pane_scan.hpp"

namespace gustline {
namespace {

using namespace std::chrono;

std::string klot_key(sys_seconds t) {
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss hms{t - day};
  return fmt::format("KLOT{:04}{:02}{:02}_{:02}{:02}{:02}_V06", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                     hms.hours().count(), hms.minutes().count(), hms.seconds().count());
}

// Ten volumes five minutes apart; the newest at 00:08:42Z on 03/17, which is
// 7:08:42 PM CDT on 03/16 at the radar.
const sys_seconds kNewest = sys_days{2024y / March / 17} + 8min + 42s;
sys_seconds frame_time(int i) {
  return kNewest - 5min * (9 - i);
}
const std::vector<std::string> kKeys = [] {
  std::vector<std::string> keys;
  for (int i = 0; i < 10; ++i) keys.push_back(klot_key(frame_time(i)));
  return keys;
}();

// The inputs of slot `cursor` of the day's keys with `scan` drawn (none
// before a volume arrives); the rest as a case sets it.
FrameOnScreenInputs frame_inputs(std::optional<sys_seconds> scan, std::size_t cursor) {
  FrameOnScreenInputs in;
  if (scan) in.scan_time = time_point_cast<milliseconds>(*scan);
  in.frame_keys = kKeys;
  in.cursor = cursor;
  return in;
}

struct Case {
  const char* what;
  std::optional<sys_seconds> scan;  // the volume drawn
  bool live;
  std::size_t cursor;
  sys_seconds wall;
  bool utc;
  // What the pill, the strip, the badge and the age say.
  const char* pill;
  const char* strip;
  const char* badge;
  std::optional<std::string> age;
};

TEST(FrameOnScreen, EveryTextNamesTheFrameShown) {
  const Case cases[] = {
      {"the pill and the strip name the drawn volume, not the slot stepped to", frame_time(6), false, 9,
       kNewest + 11min, false, "Mar 16, 6:53 PM CDT", "6:53:42 PM CDT", "ARCHIVE 03/16", "· 26m ago"},
      {"stepping back ages the frame", frame_time(7), false, 7, kNewest + 11min, false, "Mar 16, 6:58 PM CDT",
       "6:58:42 PM CDT", "ARCHIVE 03/16", "· 21m ago"},
      {"a frame after midnight UTC is dated on the radar's day", std::nullopt, false, 9, kNewest + 11min,
       false, "Mar 16, 7:08 PM CDT", "7:08:42 PM CDT", "ARCHIVE 03/16", "· 11m ago"},
      {"in UTC the same frame is of the next day", std::nullopt, false, 9, kNewest + 11min, true,
       "2024-03-17 00:08Z", "00:08:42Z", "ARCHIVE 03/17", "· 11m ago"},
      {"live on the newest volume", frame_time(9), true, 9, kNewest + 60s, false, "Mar 16, 7:08 PM CDT",
       "7:08:42 PM CDT", "LIVE", "· 1m ago"},
      {"live on the newest volume of a feed that stopped", frame_time(9), true, 9, kNewest + 20min, false,
       "Mar 16, 7:08 PM CDT", "7:08:42 PM CDT", "STALE", "· 20m ago"},
      {"the live loop stopped on a frame 30 minutes old", frame_time(3), true, 3, kNewest + 60s, false,
       "Mar 16, 6:38 PM CDT", "6:38:42 PM CDT", "PAUSED", "· 31m ago"},
      {"the newest slot chosen while the older volume is still drawn", frame_time(8), true, 9, kNewest + 60s,
       false, "Mar 16, 7:03 PM CDT", "7:03:42 PM CDT", "LOADING", "· 6m ago"},
      {"a live volume newer than the listing", kNewest + 4min, true, 9, kNewest + 5min, false,
       "Mar 16, 7:12 PM CDT", "7:12:42 PM CDT", "LIVE", "· 1m ago"},
      {"a volume dated ahead of the clock", frame_time(9), true, 9, kNewest - 125s, false,
       "Mar 16, 7:08 PM CDT", "7:08:42 PM CDT", "LIVE", "· 2m ahead of the clock"},
      {"a volume of this very second", frame_time(9), true, 9, kNewest, false, "Mar 16, 7:08 PM CDT",
       "7:08:42 PM CDT", "LIVE", "· 0s ago"},
  };
  const auto* chicago = date::locate_zone("America/Chicago");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameOnScreenInputs in = frame_inputs(c.scan, c.cursor);
    in.live = c.live;
    in.selected_day = 2024y / March / 17;
    in.wall = time_point_cast<milliseconds>(c.wall) + 400ms;  // a fraction of a second never counts
    in.zone = c.utc ? nullptr : chicago;
    const FrameOnScreen f = frame_on_screen(in);
    EXPECT_EQ(frame_pill_time_text(f), c.pill);
    EXPECT_EQ(frame_strip_time_text(f, 500), c.strip);
    EXPECT_EQ(frame_status_badge(f).text, c.badge);
    EXPECT_EQ(frame_age_text(f), c.age);
  }
}

TEST(FrameOnScreen, NothingToShowAndNarrowRoom) {
  FrameOnScreenInputs in;
  in.selected_day = 2024y / March / 17;
  in.wall = time_point_cast<milliseconds>(kNewest);
  FrameOnScreen f = frame_on_screen(in);
  EXPECT_EQ(f.time, std::nullopt);
  EXPECT_EQ(frame_pill_time_text(f), "");
  EXPECT_EQ(frame_strip_time_text(f, 500), "");
  EXPECT_EQ(frame_age_text(f), std::nullopt);
  EXPECT_EQ(frame_status_badge(f).text, "ARCHIVE 03/17") << "the day chosen, with no frame to date";
  in.live = true;
  EXPECT_EQ(frame_status_badge(frame_on_screen(in)).text, "NO DATA") << "following live with nothing in yet";

  // Unreadable keys date nothing: the cursor's place says whether it is the newest.
  const std::vector<std::string> unreadable = {"KLOT", "KLOT20240317"};
  in.frame_keys = unreadable;
  in.scan_time = time_point_cast<milliseconds>(kNewest);
  in.cursor = 0;
  EXPECT_EQ(frame_status_badge(frame_on_screen(in)).text, "PAUSED");
  in.cursor = 1;
  EXPECT_EQ(frame_status_badge(frame_on_screen(in)).text, "LIVE");

  in.zone = date::locate_zone("America/Chicago");
  EXPECT_EQ(frame_strip_time_text(frame_on_screen(in), 189), "7:08 PM");
}

// LIVE only for the newest volume drawn and current: a volume being fetched
// keeps the frame before it on screen under a loading mark, a fetch that
// hangs is named, and a volume dated far ahead of the clock is not live.
TEST(FrameOnScreen, LiveOnlyOverTheNewestVolumeInHand) {
  struct Badge {
    const char* what;
    std::optional<sys_seconds> scan;  // the volume drawn
    std::size_t cursor;
    sys_seconds wall;
    bool loading, playing;
    std::chrono::seconds loading_for;
    const char* badge;
    const char* hover_part;
  };
  const Badge cases[] = {
      {"the newest fetched, nothing drawn yet", std::nullopt, 9, kNewest + 60s, true, false, 5s, "LOADING",
       "nothing of this site is shown yet"},
      {"the newest fetched, the frame before drawn", frame_time(8), 9, kNewest + 60s, true, false, 5s, "LOADING",
       "the frame shown is the one before it"},
      {"the fetch has hung over an empty map", std::nullopt, 9, kNewest + 90s, true, false, 75s, "STALLED",
       "Nothing of this site is shown yet"},
      {"the fetch has hung over the frame before", frame_time(8), 9, kNewest + 90s, true, false, 61s, "STALLED",
       "The frame shown is the one before it"},
      {"the loop plays while a volume loads", frame_time(3), 3, kNewest + 60s, true, true, 5s, "LOOP", ""},
      {"nothing drawn, nothing coming", std::nullopt, 9, kNewest + 60s, false, false, 0s, "NO DATA", "could not"},
      {"4 years ahead of the clock", frame_time(9), 9, kNewest - 4 * 365 * 24h, false, false, 0s, "AHEAD",
       "ahead of this computer's clock"},
      {"11 minutes ahead", frame_time(9), 9, kNewest - 11min, false, false, 0s, "AHEAD", "ahead"},
      {"9 minutes ahead is within the clocks' slack", frame_time(9), 9, kNewest - 9min, false, false, 0s, "LIVE",
       ""},
      {"the newest drawn while a later poll runs", frame_time(9), 9, kNewest + 60s, true, false, 5s, "LIVE", ""},
  };
  for (const Badge& c : cases) {
    SCOPED_TRACE(c.what);
    FrameOnScreenInputs in = frame_inputs(c.scan, c.cursor);
    in.live = true;
    in.wall = time_point_cast<milliseconds>(c.wall);
    in.loading = c.loading;
    in.loading_since = in.wall - c.loading_for;
    in.playing = c.playing;
    const auto badge = frame_status_badge(frame_on_screen(in));
    EXPECT_EQ(badge.text, c.badge);
    EXPECT_NE(badge.hover.find(c.hover_part), std::string::npos) << badge.hover;
  }
  // Instant replay of today's volumes from memory is no archive day, from its first frame on.
  FrameOnScreenInputs replay;
  replay.frame_keys = kKeys;
  replay.cursor = 0;
  replay.scan_time = time_point_cast<milliseconds>(frame_time(0));
  replay.playing = replay.looping = true;
  replay.wall = time_point_cast<milliseconds>(kNewest + 60s);
  replay.selected_day = year_month_day{floor<days>(replay.wall)};
  EXPECT_EQ(frame_status_badge(frame_on_screen(replay)).text, "REPLAY");
  replay.selected_day = year_month_day{floor<days>(replay.wall) - days{3}};
  EXPECT_TRUE(frame_status_badge(frame_on_screen(replay)).text.starts_with("ARCHIVE")) << "an archive day played";
}

// A newer volume than the listing's newest being fetched, and a fetch of the
// newest that failed: the frame before stays drawn, and the badge never calls
// it live.
TEST(FrameOnScreen, AFetchOfTheNewestIsNamedOverTheFrameBefore) {
  struct Badge {
    const char* what;
    std::optional<sys_seconds> newer;  // a volume being fetched, newer than any listed
    bool loading, failed, playing;
    std::chrono::seconds loading_for;
    const char* badge;
    const char* hover_part;
  };
  const Badge cases[] = {
      {"a newer volume found and downloading", kNewest + 5min, true, false, false, 5s, "LOADING",
       "the frame shown is the one before it"},
      {"its download hangs", kNewest + 5min, true, false, false, 25s, "STALLED", "The frame shown is the one before"},
      {"the poll still listing: nothing newer known yet", std::nullopt, true, false, false, 5s, "LIVE", ""},
      {"a volume no newer than the one drawn", kNewest, true, false, false, 5s, "LIVE", ""},
      {"the fetch failed", std::nullopt, false, true, false, 0s, "FAILED", "could not be fetched"},
      {"the next poll runs after a failure", std::nullopt, true, true, false, 5s, "FAILED", "error line"},
      {"the next poll found the newer one again", kNewest + 5min, true, true, false, 5s, "LOADING", ""},
      {"the loop passes the newest slot over a failure", std::nullopt, false, true, true, 0s, "FAILED", ""},
  };
  for (const Badge& c : cases) {
    SCOPED_TRACE(c.what);
    FrameOnScreenInputs in = frame_inputs(kNewest, 9);
    in.live = true;
    in.wall = time_point_cast<milliseconds>(kNewest + 6min);
    in.loading = c.loading;
    in.loading_since = in.wall - c.loading_for;
    if (c.newer) in.newer_fetching = time_point_cast<milliseconds>(*c.newer);
    in.fetch_failed = c.failed;
    in.playing = c.playing;
    in.looping = c.playing;
    const FrameOnScreen f = frame_on_screen(in);
    const auto badge = frame_status_badge(f);
    EXPECT_EQ(badge.text, c.badge);
    EXPECT_NE(badge.hover.find(c.hover_part), std::string::npos) << badge.hover;
    // Whatever is coming, the pill and the strip name the frame drawn.
    EXPECT_EQ(frame_strip_time_text(f, 500), "00:08:42Z");
  }
  // The loop's older frames are the loop's, failure or not.
  FrameOnScreenInputs loop;
  loop.scan_time = time_point_cast<milliseconds>(frame_time(3));
  loop.frame_keys = kKeys;
  loop.cursor = 3;
  loop.live = loop.playing = loop.looping = loop.fetch_failed = true;
  loop.wall = time_point_cast<milliseconds>(kNewest + 6min);
  EXPECT_EQ(frame_status_badge(frame_on_screen(loop)).text, "LOOP");
}

// The strip's word says what the pane does now, and the time and words
// beside it are about the volume the word names: LOOP only while the loop
// plays, and a newest volume that failed is FAILED at once, with its own
// time and what came back, over the frame kept on screen.
TEST(FrameOnScreen, OneWordForWhatThePaneDoesNow) {
  struct Word {
    const char* what;
    std::optional<sys_seconds> scan;  // the volume drawn
    std::size_t cursor;
    bool playing, loading;
    seconds loading_for;
    std::optional<sys_seconds> newer;  // being fetched
    const char* error;                 // the failed fetch's text; null: none failed
    std::optional<sys_seconds> failed;
    const char* badge;
    const char* time;
    std::optional<std::string> detail;
  };
  const char* k500 =
      "downloading KLOT20240317_001342_V06: error getting AWS S3 object: HTTP status 500 Internal Server Error";
  const char* kPage = "downloading KLOT20240317_001342_V06: an HTML page, not a volume";
  const auto failed = kNewest + 5min;
  const Word cases[] = {
      {"the newest drawn and current", frame_time(9), 9, false, false, 0s, std::nullopt, nullptr, std::nullopt,
       "LIVE", "7:08:42 PM CDT", "· 2m ago"},
      {"the loop plays an older frame", frame_time(3), 3, true, false, 0s, std::nullopt, nullptr, std::nullopt,
       "LOOP", "6:38:42 PM CDT", "· 32m ago"},
      {"the loop stopped on an older frame", frame_time(3), 3, false, false, 0s, std::nullopt, nullptr,
       std::nullopt, "PAUSED", "6:38:42 PM CDT", "· 32m ago"},
      {"the newest answered 500 over the frame before", frame_time(9), 9, false, false, 0s, std::nullopt, k500,
       failed, "FAILED", "7:13:42 PM CDT", "· answered 500"},
      {"a page came in the newest's place", frame_time(9), 9, false, false, 0s, std::nullopt, kPage, failed,
       "FAILED", "7:13:42 PM CDT", "· an HTML page, not a volume"},
      {"the failure while stopped on an older frame", frame_time(3), 3, false, false, 0s, std::nullopt, k500,
       failed, "FAILED", "7:13:42 PM CDT", "· answered 500"},
      {"the loop plays over a failure", frame_time(3), 3, true, false, 0s, std::nullopt, k500, failed, "LOOP",
       "6:38:42 PM CDT", "· 32m ago"},
      {"the failure before anything was drawn", std::nullopt, 9, false, false, 0s, std::nullopt, k500, failed,
       "FAILED", "7:13:42 PM CDT", "· answered 500"},
      {"a failure without the volume's time keeps the frame's", frame_time(9), 9, false, false, 0s, std::nullopt,
       "listing KLOT volumes: timed out", std::nullopt, "FAILED", "7:08:42 PM CDT", "· timed out"},
      {"a newer volume downloading: the frame before is what is looked at", frame_time(9), 9, false, true, 5s,
       failed, nullptr, std::nullopt, "LOADING", "7:08:42 PM CDT", "· 2m ago"},
      {"its download hangs", frame_time(9), 9, false, true, 25s, failed, nullptr, std::nullopt, "STALLED",
       "7:13:42 PM CDT", std::nullopt},
  };
  const auto* chicago = date::locate_zone("America/Chicago");
  for (const Word& c : cases) {
    SCOPED_TRACE(c.what);
    FrameOnScreenInputs in = frame_inputs(c.scan, c.cursor);
    in.live = true;
    in.wall = time_point_cast<milliseconds>(kNewest + 2min);
    in.zone = chicago;
    in.playing = in.looping = c.playing;
    in.loading = c.loading;
    in.loading_since = in.wall - c.loading_for;
    if (c.newer) in.newer_fetching = time_point_cast<milliseconds>(*c.newer);
    in.fetch_failed = c.error != nullptr;
    if (c.error) in.error = c.error;
    if (c.failed) in.failed_time = time_point_cast<milliseconds>(*c.failed);
    const FrameOnScreen f = frame_on_screen(in);
    const auto badge = frame_status_badge(f);
    EXPECT_EQ(badge.text, c.badge);
    EXPECT_EQ(frame_badge_time_text(f, badge, 500), c.time);
    EXPECT_EQ(frame_badge_detail_text(f, badge), c.detail);
  }
}

TEST(FrameOnScreen, FailuresInAForecastersWords) {
  const std::pair<const char*, const char*> cases[] = {
      {"downloading K: error getting AWS S3 object: HTTP status 503 Service Unavailable for https://x", "answered 503"},
      {"downloading K: an HTML page, not a volume", "an HTML page, not a volume"},
      // A web page told by its own text, as the pane's line tells it.
      {"listing KLOT volumes of 2022-03-17: the answer is not an object listing", "an HTML page, not a volume"},
      {"downloading K: <!DOCTYPE html><html><body>Sign in</body></html>", "an HTML page, not a volume"},
      {"downloading K: AWS S3 object not found", "not found"},
      {"downloading K: error requesting AWS S3 object: operation timed out", "timed out"},
      {"K: decoding failed: bad record", "could not be read"},
      {"HTTP status 5", "could not be read"},
      {"listing KLOT volumes of 2022-03-17: error listing AWS S3 objects: HTTP status server error (503 Service "
       "Unavailable) for url (http://127.0.0.1:4000/unidata-nexrad-level2?list-type=2)",
       "answered 503"},
      {"downloading K: error getting AWS S3 object: Failed to connect to 127.0.0.1 port 4 after 0 ms: Couldn't "
       "connect to server",
       "could not be reached"},
  };
  for (const auto& [error, words] : cases) EXPECT_EQ(volume_failure_words(error), words) << error;

  // The pane's own line and chip: what failed, then what came back.
  const std::pair<const char*, const char*> lines[] = {
      {"downloading KLOT20240317_001342_V06: error getting AWS S3 object: HTTP status server error (500 Internal "
       "Server Error) for url (http://127.0.0.1:41234/unidata-nexrad-level2/2024/03/17/KLOT/KLOT20240317_001342_V06)",
       "downloading KLOT20240317_001342_V06: the service answered 500"},
      {"downloading KLOT20240317_001342_V06: an HTML page, not a volume",
       "downloading KLOT20240317_001342_V06: a web page came back, not data"},
      {"KTLX20130520_201643: truncated record: expected 1634298981 bytes, got 21",
       "KTLX20130520_201643: the data could not be read"},
      {"scan has no site metadata", "scan has no site metadata"},
      {"listing KLOT volumes of 2024-03-17: error listing AWS S3 objects: operation timed out",
       "listing KLOT volumes of 2024-03-17: no answer in time"},
      {"http://127.0.0.1:4000/x: HTTP status 503", "the service answered 503"},
  };
  for (const auto& [error, words] : lines) EXPECT_EQ(pane_error_words(error), words) << error;
}

// At start the newest volume arrives a moment before its first picture is
// built: the strip says LOADING over the empty map, LIVE once it is drawn.
TEST(FrameOnScreen, NothingIsLiveBeforeItsPictureIsOnTheMap) {
  FrameOnScreenInputs in = frame_inputs(frame_time(9), 9);
  in.live = true;
  in.wall = time_point_cast<milliseconds>(kNewest + 2min);
  in.zone = date::locate_zone("America/Chicago");
  in.drawn = false;
  auto f = frame_on_screen(in);
  EXPECT_EQ(frame_status_badge(f).text, "LOADING");
  EXPECT_EQ(frame_badge_time_text(f, frame_status_badge(f), 500), "7:08:42 PM CDT");
  in.drawn = true;
  f = frame_on_screen(in);
  EXPECT_EQ(frame_status_badge(f).text, "LIVE");
  // A failure over the empty map is still named as one.
  in.drawn = false;
  in.fetch_failed = true;
  in.error = "downloading KLOT20240317_001342_V06: HTTP status 500";
  EXPECT_EQ(frame_status_badge(frame_on_screen(in)).text, "FAILED");
}

TEST(FrameOnScreen, APaneReadsItsDrawnScanInItsSitesZone) {
  Pane pane = new_pane("KLOT", 0.25, 0.37, 8);
  pane.frame_keys = kKeys;
  pane.frame_cursor = 9;
  pane.live = false;
  pane.scan = std::make_shared<PaneScan>();
  pane.scan->time = time_point_cast<milliseconds>(frame_time(6));
  const auto wall = time_point_cast<milliseconds>(kNewest + 11min);
  const FrameOnScreen local = pane_frame_on_screen(pane, TimeDisplay::SiteLocal, wall);
  EXPECT_EQ(frame_pill_time_text(local), "Mar 16, 6:53 PM CDT");
  EXPECT_EQ(frame_status_badge(local).text, "ARCHIVE 03/16");
  const FrameOnScreen utc = pane_frame_on_screen(pane, TimeDisplay::Utc, wall);
  EXPECT_EQ(frame_pill_time_text(utc), "2024-03-16 23:53Z");
  EXPECT_EQ(frame_age_text(utc), "· 26m ago");
}

}  // namespace
}  // namespace gustline
