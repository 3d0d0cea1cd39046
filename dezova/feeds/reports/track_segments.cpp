/*
 * Selects the tornado tracks with an end near a point by a linear pass over the list, then ranks
 * the copies.
 */
#include "dezova/feeds/reports/track_segments.hpp"

#include <algorithm>
#include <cmath>

#include "dezova/features/earth_distance.hpp"

namespace dezova {

TrackSearchPoint::TrackSearchPoint(double lat_deg, double lon_deg) : lat_deg_(lat_deg), lon_deg_(lon_deg) {}

double TrackSearchPoint::distance_km(double lat_deg, double lon_deg) const {
  // The callee takes longitude before latitude, the reverse of this class, and the earth's
  // diameter, not its radius.
  return great_circle_km(lon_deg_, lat_deg_, lon_deg, lat_deg, kTrackEarthDiameterKm);
}

bool TrackSearchPoint::near(const TornadoTrack& track) const {
  // A NaN distance compares false, so an unreadable end never selects.
  return distance_km(track.slat, track.slon) <= kTrackNearKm ||
         distance_km(track.elat, track.elon) <= kTrackNearKm;
}

std::vector<TornadoTrack> select_segments_within_40km(const std::vector<TornadoTrack>& tracks, double lat_deg,
                                                      double lon_deg) {
  const TrackSearchPoint point(lat_deg, lon_deg);
  std::vector<TornadoTrack> selected;
  for (const auto& track : tracks)
    if (point.near(track)) selected.push_back(track);
  // Unknown ratings are -1 and so come last. Ratings and years of 3/1999, 2/2020 and 3/2011 come
  // out as 3/2011, 3/1999, 2/2020.
  std::ranges::stable_sort(selected, [](const TornadoTrack& a, const TornadoTrack& b) {
    if (a.mag != b.mag) return a.mag > b.mag;
    return a.year > b.year;
  });
  return selected;
}

}  // namespace dezova
