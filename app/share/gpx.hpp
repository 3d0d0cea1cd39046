#pragma once
// The chase track (the GPS breadcrumbs of a drive and the spots named on it)
// and its GPX 1.1 file form: the document the chase log saves, and a plain
// text scan that reads it back, and other tools' files of the same shape.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gustline {

struct TrackPoint {
  double lon = 0;
  double lat = 0;
  std::int64_t time = 0;  // Unix seconds, UTC; 0 when unknown
  friend bool operator==(const TrackPoint&, const TrackPoint&) = default;
};

// A named spot: the point it names, by index into the points.
struct TrackMark {
  std::size_t point_index = 0;
  std::string name;
  friend bool operator==(const TrackMark&, const TrackMark&) = default;
};

struct ChaseTrack {
  std::vector<TrackPoint> points;  // oldest first
  std::vector<TrackMark> marks;    // in the order made
  friend bool operator==(const ChaseTrack&, const ChaseTrack&) = default;
};

// A position the track, the radar search and the camera can take: finite,
// |lat| <= 90, |lon| <= 180. GPX files, gpsd and peers are checked with it.
bool track_position_usable(double lon, double lat);

// The points kept between frames; the append past it halves the track.
inline constexpr std::size_t kChaseTrackMaxPoints = 20'000;

// The chase log's append rule: the first fix, then one 40 m or more from the
// newest point or 120 s or more after it. A track that held kChaseTrackMaxPoints
// or more loses its oldest half, and the marks on it (the others move down).
// An unusable position is not recorded. True when the point was appended.
bool record_chase_point(ChaseTrack& track, double lon, double lat, std::int64_t now_unix);

// The mark "📍 Mark" adds: "Mark <n>" on the newest point, n counting the
// marks after the append; nothing on an empty track.
void add_chase_mark(ChaseTrack& track);

// RFC 3339 UTC in whole seconds with "Z"; empty for a time that is no
// four-digit-year calendar date.
std::string gpx_time_text(std::int64_t unix_seconds);

// The whole GPX 1.1 document: the marks on existing points as waypoints, then
// one track of one segment with every point. Line ends are "\n".
std::string chase_track_to_gpx(const ChaseTrack& track);

// Reads track points and named waypoints from a GPX text by searching, not
// parsing. Never fails: what does not read is skipped, each waypoint becomes
// a mark on the point nearest in time (the earliest on a tie), and a text
// with no usable points gives an empty track.
ChaseTrack read_gpx(std::string_view text);

}  // namespace gustline
