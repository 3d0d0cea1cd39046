// The chase track's GPX document, written character for character and read
// back by the text scan, and the chase log's append and halving rules.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "app/share/gpx.hpp"

namespace {

using gustline::ChaseTrack;
using gustline::read_gpx;

// Even without points the result is a complete document. The comparison covers indentation and
// line ends as well.
TEST(GpxWrite, EmptyTrackHasOneEmptySegment) {
  EXPECT_EQ(gustline::chase_track_to_gpx({}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<gpx version=\"1.1\" creator=\"Gustline\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
            "  <trk><name>Chase</name><trkseg>\n"
            "  </trkseg></trk>\n"
            "</gpx>\n");
}

TEST(GpxWrite, WaypointsForMarksOnExistingPointsThenTheTrack) {
  ChaseTrack t;
  // The second point has time 0, which is written as 1970 and not left out as if the time were
  // missing.
  t.points = {{-97.5, 35.25, 1700000000}, {-97.0, -0.5, 0}};
  // The number is an index into points. Index 7 has no point, so that mark is left out. The others
  // keep the order of this list, which puts the waypoint of point 1 before that of point 0. The
  // first name uses each of the five characters that XML escapes.
  t.marks = {{1, "&<>\"'"}, {7, "past the end"}, {0, "Mark 2"}};
  EXPECT_EQ(gustline::chase_track_to_gpx(t),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<gpx version=\"1.1\" creator=\"Gustline\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
            "  <wpt lat=\"-0.500000\" lon=\"-97.000000\"><time>1970-01-01T00:00:00Z</time>"
            "<name>&amp;&lt;&gt;&quot;&apos;</name></wpt>\n"
            "  <wpt lat=\"35.250000\" lon=\"-97.500000\"><time>2023-11-14T22:13:20Z</time><name>Mark "
            "2</name></wpt>\n"
            "  <trk><name>Chase</name><trkseg>\n"
            "    <trkpt lat=\"35.250000\" lon=\"-97.500000\"><time>2023-11-14T22:13:20Z</time></trkpt>\n"
            "    <trkpt lat=\"-0.500000\" lon=\"-97.000000\"><time>1970-01-01T00:00:00Z</time></trkpt>\n"
            "  </trkseg></trk>\n"
            "</gpx>\n");
}

TEST(GpxWrite, TimesOutsideTheCalendarAreEmpty) {
  // A negative count is a time before 1970 and still has a text. The limit is the four-digit year:
  // 253402300799 is the last second of 9999, and one second more gives an empty string.
  EXPECT_EQ(gustline::gpx_time_text(-1), "1969-12-31T23:59:59Z");
  EXPECT_EQ(gustline::gpx_time_text(253402300799), "9999-12-31T23:59:59Z");
  EXPECT_EQ(gustline::gpx_time_text(253402300800), "");
  EXPECT_EQ(gustline::gpx_time_text(std::numeric_limits<std::int64_t>::max()), "");
  EXPECT_EQ(gustline::gpx_time_text(std::numeric_limits<std::int64_t>::min()), "");
}

TEST(GpxRead, RoundTripKeepsPointsAndMarks) {
  ChaseTrack t;
  // At most six decimals, the number the writer prints. A finer coordinate would be rounded in the
  // file and fail the exact comparison.
  t.points = {{-97.123456, 35.654321, 1700000000}, {-97.2, 35.7, 1700000060}, {-97.3, 35.8, 1700000060}};
  // The file stores a waypoint's time but not its point index, so the reader has to find the point
  // again by time.
  t.marks = {{0, "Wall cloud & <rain>"}, {2, "Mark 2"}};
  const ChaseTrack back = read_gpx(gustline::chase_track_to_gpx(t));
  EXPECT_EQ(back.points, t.points);
  // The second mark's time is shared by points 1 and 2: it lands on the earliest.
  ASSERT_EQ(back.marks.size(), 2u);
  EXPECT_EQ(back.marks[0], (gustline::TrackMark{0, "Wall cloud & <rain>"}));
  EXPECT_EQ(back.marks[1], (gustline::TrackMark{1, "Mark 2"}));
}

// One trkpt element and what it should give. With reads false the numbers are not compared, and
// zeros fill their places.
struct GpxPointCase {
  const char* what;
  const char* element;
  bool reads;
  double lon, lat;
  std::int64_t time;
};

TEST(GpxRead, TrackPointShapes) {
  // The scan is stricter than XML: a space before the equals sign, or lat inside a longer word
  // ahead of the real attribute, loses the point. Times are more lenient. 16:00 at -05:00 is 21:00
  // UTC, or 1716238800; the fraction .75 is cut off, and an unreadable time gives 0 while the
  // point is kept.
  const GpxPointCase cases[] = {
      {"lon before lat, self-closing, no time", R"(<trkpt lon="-97.5" lat="35.25"/>)", true, -97.5, 35.25, 0},
      {"single quotes", R"(<trkpt lat='35.25' lon='-97.5'></trkpt>)", true, -97.5, 35.25, 0},
      {"space before =", R"(<trkpt lat ="35.25" lon="-97.5"></trkpt>)", false, 0, 0, 0},
      {"lat inside another word first", R"(<trkpt data-plate="1" lat="35.25" lon="-97.5"></trkpt>)", false, 0,
       0, 0},
      {"an offset time", R"(<trkpt lat="35" lon="-97"><time>2024-05-20T16:00:00-05:00</time></trkpt>)", true,
       -97, 35, 1716238800},
      {"a fraction dropped", R"(<trkpt lat="35" lon="-97"><time>2024-05-20T21:00:00.75Z</time></trkpt>)",
       true, -97, 35, 1716238800},
      {"an unreadable time is 0", R"(<trkpt lat="35" lon="-97"><time>yesterday</time></trkpt>)", true, -97,
       35, 0},
      {"nan", R"(<trkpt lat="nan" lon="-97"></trkpt>)", false, 0, 0, 0},
      {"inf", R"(<trkpt lat="35" lon="inf"></trkpt>)", false, 0, 0, 0},
      {"latitude off the globe", R"(<trkpt lat="90.5" lon="-97"></trkpt>)", false, 0, 0, 0},
      {"longitude off the globe", R"(<trkpt lat="35" lon="-180.01"></trkpt>)", false, 0, 0, 0},
      {"not a number", R"(<trkpt lat="north" lon="-97"></trkpt>)", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The surrounding elements are the same for each case, so a different result comes from the
    // trkpt alone.
    const ChaseTrack t = read_gpx(std::string("<gpx><trk><trkseg>") + c.element + "</trkseg></trk></gpx>");
    if (!c.reads) {
      // A refused point is left out without an error: the reader still returns a track, here an
      // empty one.
      EXPECT_TRUE(t.points.empty());
      continue;
    }
    ASSERT_EQ(t.points.size(), 1u);
    EXPECT_EQ(t.points[0], (gustline::TrackPoint{c.lon, c.lat, c.time}));
  }
}

TEST(GpxRead, WaypointsNeedANameAndATrack) {
  // The first waypoint has no name and is dropped, even when a track exists. Without track points
  // the named one is dropped too, since a mark needs an index to refer to.
  const std::string wpts =
      R"(<wpt lat="35" lon="-97"><time>1970-01-01T00:01:40Z</time></wpt>)"
      R"(<wpt lat="35" lon="-97"><time>1970-01-01T00:01:40Z</time><name>A &amp;lt; b</name></wpt>)";
  EXPECT_EQ(read_gpx(wpts), ChaseTrack{});
  // The waypoints stand before the points in this text, so a mark can be placed only once the
  // points are known.
  const ChaseTrack t = read_gpx(wpts + R"(<trkpt lat="1" lon="2"><time>1970-01-01T00:00:10Z</time></trkpt>)"
                                       R"(<trkpt lat="1" lon="2"><time>1970-01-01T00:03:00Z</time></trkpt>)");
  ASSERT_EQ(t.points.size(), 2u);
  // 100 s is 90 from the first point and 80 from the second; "&amp;lt;" unescapes once.
  EXPECT_EQ(t.marks, (std::vector<gustline::TrackMark>{{1, "A &lt; b"}}));
  EXPECT_EQ(read_gpx("not a gpx file at all"), ChaseTrack{});
}

TEST(ChaseLog, DistanceAndTimeThinning) {
  ChaseTrack t;
  // The first point needs no distance or time. After it, either is enough: about 39 m is refused
  // after 119 s and accepted after 120 s, while 50 m is accepted after one second. The smallest
  // 64-bit time, tried further down, would overflow in a plain subtraction of the last point's
  // 1121.
  ASSERT_TRUE(gustline::record_chase_point(t, -97.0, 35.0, 1000));
  // 39 m north (0.00035 degrees of latitude is about 38.9 m).
  EXPECT_FALSE(gustline::record_chase_point(t, -97.0, 35.00035, 1119));
  EXPECT_TRUE(gustline::record_chase_point(t, -97.0, 35.00035, 1120));
  // 50 m within a second.
  EXPECT_TRUE(gustline::record_chase_point(t, -97.0, 35.00035 + 0.00045, 1121));
  // A clock that went back does not count as time passed.
  EXPECT_FALSE(gustline::record_chase_point(t, -97.0, 35.0008, std::numeric_limits<std::int64_t>::min()));
  EXPECT_EQ(t.points.size(), 3u);
  // Time 5000 is long past the 120 s, so these two are refused for their position: NaN, and a
  // latitude beyond 90.
  EXPECT_FALSE(gustline::record_chase_point(t, std::numeric_limits<double>::quiet_NaN(), 35.0, 5000));
  EXPECT_FALSE(gustline::record_chase_point(t, -97.0, 91.0, 5000));
  EXPECT_EQ(t.points.size(), 3u);
}

TEST(ChaseLog, TheAppendPastTheCapHalvesPointsAndMarks) {
  ChaseTrack t;
  for (std::size_t i = 0; i < gustline::kChaseTrackMaxPoints; ++i)
    t.points.push_back({0.0, 0.0, std::int64_t(i) * 200});
  // The halving removes 10'000 points, so that number is taken from each mark's index. 9'999 would
  // fall below zero and its mark goes with its point; 10'000 becomes 0 and 10'500 becomes 500.
  t.marks = {{9'000, "dropped"}, {9'999, "dropped too"}, {10'000, "first kept"}, {10'500, "kept"}};
  ASSERT_TRUE(gustline::record_chase_point(t, 1.0, 1.0, 10'000'000));
  // The new point is appended to the 10'000 that remain, which gives 10'001 and makes 10'000 the
  // newest index.
  EXPECT_EQ(t.points.size(), 10'001u);
  EXPECT_EQ(t.points.front().time, 10'000 * 200);
  EXPECT_EQ(t.marks, (std::vector<gustline::TrackMark>{{0, "first kept"}, {500, "kept"}}));
  // Numbering counts the marks now in the list, so a name may come again.
  gustline::add_chase_mark(t);
  // Two marks were left, so the new one is the third.
  EXPECT_EQ(t.marks.back(), (gustline::TrackMark{10'000, "Mark 3"}));
}

TEST(ChaseLog, MarkNamesTheNewestPointAndNeedsOne) {
  ChaseTrack t;
  // With no points there is no index to store, so the call changes nothing.
  gustline::add_chase_mark(t);
  EXPECT_TRUE(t.marks.empty());
  t.points = {{1, 1, 1}, {2, 2, 2}};
  gustline::add_chase_mark(t);
  // A second mark on the same point is kept as a separate entry with the next number.
  gustline::add_chase_mark(t);
  EXPECT_EQ(t.marks, (std::vector<gustline::TrackMark>{{1, "Mark 1"}, {1, "Mark 2"}}));
}

}  // namespace
