/*
 * Checks which tornado tracks count as near a point and in what order they are returned. A track
 * is selected when its start lies within 40 km or, failing that, its end; the path between the two
 * is not considered. Selected tracks are sorted by rating and then by year, both descending, with
 * ties left in input order. Test positions are made by turning kilometres into degrees of latitude
 * with the same earth diameter the code under test exports.
 */
#include "dezova/feeds/reports/track_segments.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using dezova::TornadoTrack;

// Month and day keep their defaults, as selection and order are tested on position, year and
// rating.
TornadoTrack track(double slat, double slon, double elat, double elon, std::int32_t year, std::int8_t mag) {
  TornadoTrack t;
  t.slat = slat;
  t.slon = slon;
  t.elat = elat;
  t.elon = elon;
  t.year = year;
  t.mag = mag;
  return t;
}

// Kilometres along a meridian, as degrees of latitude.
double km_north(double km) {
  // Distance divided by the radius is the angle in radians, and 57.29... is 180 divided by pi. A
  // distance equal to the radius therefore gives about 57.3 degrees.
  return km / (dezova::kTrackEarthDiameterKm / 2) * 57.29577951308232;
}

constexpr double kTrackSegmentsLat = 35.0, kTrackSegmentsLon = -97.5;

TEST(TrackSegments, SelectsByStartOrElseEnd) {
  struct Case {
    const char* what;
    TornadoTrack t;
    bool selected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The 41 km case runs from south of the point to north of it and so passes right over it, yet is
  // not selected, because neither end is near. An unreadable start is NaN and leaves the decision
  // to the end. The last case is the exact opposite point of the globe, the greatest distance
  // there can be.
  const Case cases[] = {
      {"at the point",
       track(kTrackSegmentsLat, kTrackSegmentsLon, kTrackSegmentsLat, kTrackSegmentsLon, 2000, 1), true},
      {"starts 100 km away, ends 39 km away",
       track(kTrackSegmentsLat + km_north(100), kTrackSegmentsLon, kTrackSegmentsLat + km_north(39),
             kTrackSegmentsLon, 2000, 1),
       true},
      {"starts and ends 41 km away",
       track(kTrackSegmentsLat - km_north(41), kTrackSegmentsLon, kTrackSegmentsLat + km_north(41),
             kTrackSegmentsLon, 2000, 1),
       false},
      {"unreadable start, end near",
       track(nan, kTrackSegmentsLon, kTrackSegmentsLat, kTrackSegmentsLon, 2000, 1), true},
      {"unreadable start and end", track(nan, nan, nan, kTrackSegmentsLon, 2000, 1), false},
      {"across the globe",
       track(-kTrackSegmentsLat, kTrackSegmentsLon + 180, -kTrackSegmentsLat, kTrackSegmentsLon + 180, 2000,
             1),
       false},
  };
  for (const auto& c : cases) {
    // With one track in the list, the size of the result is the yes or no for that case.
    const auto out = dezova::select_segments_within_40km({c.t}, kTrackSegmentsLat, kTrackSegmentsLon);
    EXPECT_EQ(out.size(), c.selected ? 1u : 0u) << c.what;
  }
  EXPECT_TRUE(dezova::select_segments_within_40km({}, kTrackSegmentsLat, kTrackSegmentsLon).empty());
}

TEST(TrackSegments, FortyKilometresIsNear) {
  // The farthest start the distance still puts at 40 km or less, and the next latitude out.
  const dezova::TrackSearchPoint point(kTrackSegmentsLat, kTrackSegmentsLon);
  // km_north(40) can land slightly to either side of the limit through rounding. The loops step
  // one representable number at a time, first back towards the point until within 40 km, then
  // outwards until the next step would exceed it.
  double lat = kTrackSegmentsLat + km_north(40);
  while (point.distance_km(lat, kTrackSegmentsLon) > 40.0) lat = std::nextafter(lat, 0.0);
  while (point.distance_km(std::nextafter(lat, 90.0), kTrackSegmentsLon) <= 40.0)
    lat = std::nextafter(lat, 90.0);
  const double beyond = std::nextafter(lat, 90.0);
  // The end lies just beyond the limit, so the start alone must select this track.
  EXPECT_EQ(
      dezova::select_segments_within_40km({track(lat, kTrackSegmentsLon, beyond, kTrackSegmentsLon, 1, 1)},
                                          kTrackSegmentsLat, kTrackSegmentsLon)
          .size(),
      1u);
  EXPECT_TRUE(
      dezova::select_segments_within_40km({track(beyond, kTrackSegmentsLon, beyond, kTrackSegmentsLon, 1, 1)},
                                          kTrackSegmentsLat, kTrackSegmentsLon)
          .empty());
  // Guards the search itself: the latitude found has to be at 40 km and not at some other place
  // where the loops stopped.
  EXPECT_NEAR(point.distance_km(lat, kTrackSegmentsLon), 40.0, 1e-9);
}

TEST(TrackSegments, StrongestThenLatestAndStable) {
  std::vector<TornadoTrack> in{
      track(kTrackSegmentsLat, kTrackSegmentsLon, kTrackSegmentsLat, kTrackSegmentsLon, 1990, 2),
      track(kTrackSegmentsLat, kTrackSegmentsLon, kTrackSegmentsLat, kTrackSegmentsLon, 1974, 4),
      track(kTrackSegmentsLat, kTrackSegmentsLon, kTrackSegmentsLat, kTrackSegmentsLon, 2011, 2),
      track(kTrackSegmentsLat, kTrackSegmentsLon, kTrackSegmentsLat, kTrackSegmentsLon, 2020, -1),
      track(kTrackSegmentsLat + 5, kTrackSegmentsLon, kTrackSegmentsLat + 5, kTrackSegmentsLon, 2024,
            5),  // far away
      track(kTrackSegmentsLat, kTrackSegmentsLon + 0.1, kTrackSegmentsLat, kTrackSegmentsLon, 2011,
            2),  // ties with the 2011 track above: kept after it
  };
  // Kept to show that selecting and sorting leave the caller's list unchanged.
  const auto before = in;
  const auto out = dezova::select_segments_within_40km(in, kTrackSegmentsLat, kTrackSegmentsLon);
  EXPECT_EQ(in, before);
  // Rating 4 comes first despite its early year. The rating 2 tracks follow with both from 2011
  // before 1990, in[2] ahead of in[5] as in the input. The unknown rating -1 sorts last although
  // 2020 is the latest year among the selected. The strongest track, rating 5, is missing because
  // it is 5 degrees away.
  const std::vector<TornadoTrack> expected{in[1], in[2], in[5], in[0], in[3]};
  EXPECT_EQ(out, expected);
}

}  // namespace
