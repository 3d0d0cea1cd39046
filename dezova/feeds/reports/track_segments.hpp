#pragma once
// Which recorded tornado tracks passed near a clicked point: the climatology
// map tool and the headless climatology command both ask this.

#include <vector>

#include "dezova/feeds/reports/tornado_database.hpp"

namespace dezova {

// The earth's mean diameter of the track distance, kilometres.
inline constexpr double kTrackEarthDiameterKm = 12742.0;
inline constexpr double kTrackNearKm = 40.0;

// The point of a search.
class TrackSearchPoint {
 public:
  TrackSearchPoint(double lat_deg, double lon_deg);
  // Great-circle distance of (lat, lon) from the point; NaN for a coordinate that is not a number.
  [[nodiscard]] double distance_km(double lat_deg, double lon_deg) const;
  // The start within 40 km or, failing that, the end.
  [[nodiscard]] bool near(const TornadoTrack& track) const;

 private:
  double lat_deg_;
  double lon_deg_;
};

// Copies of the tracks starting or ending within 40 km of the point,
// strongest first, latest first within a rating, input order otherwise.
std::vector<TornadoTrack> select_segments_within_40km(const std::vector<TornadoTrack>& tracks, double lat_deg,
                                                      double lon_deg);

}  // namespace dezova
