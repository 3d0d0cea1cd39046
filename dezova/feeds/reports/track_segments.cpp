#include "dezova/feeds/reports/track_segments.hpp"

#include <algorithm>
#include <cmath>

namespace dezova {
namespace {

constexpr double kRadPerDeg = 0.017453292519943295;

}  // namespace

TrackSearchPoint::TrackSearchPoint(double lat_deg, double lon_deg)
    : lat_rad_(lat_deg * kRadPerDeg), lon_rad_(lon_deg * kRadPerDeg), cos_lat_(std::cos(lat_rad_)) {}

double TrackSearchPoint::distance_km(double lat_deg, double lon_deg) const {
  const double lat = lat_deg * kRadPerDeg;
  const double half_dlat = std::sin((lat - lat_rad_) / 2);
  const double half_dlon = std::sin((lon_deg * kRadPerDeg - lon_rad_) / 2);
  const double a = half_dlat * half_dlat + std::cos(lat) * cos_lat_ * half_dlon * half_dlon;
  return kTrackEarthDiameterKm * std::asin(std::sqrt(a));
}

bool TrackSearchPoint::near(const TornadoTrack& track) const {
  // A NaN distance compares false, so an unreadable end never selects.
  return distance_km(track.slat, track.slon) <= kTrackNearKm || distance_km(track.elat, track.elon) <= kTrackNearKm;
}

std::vector<TornadoTrack> select_segments_within_40km(const std::vector<TornadoTrack>& tracks, double lat_deg,
                                                      double lon_deg) {
  const TrackSearchPoint point(lat_deg, lon_deg);
  std::vector<TornadoTrack> selected;
  for (const auto& track : tracks)
    if (point.near(track)) selected.push_back(track);
  std::ranges::stable_sort(selected, [](const TornadoTrack& a, const TornadoTrack& b) {
    if (a.mag != b.mag) return a.mag > b.mag;
    return a.year > b.year;
  });
  return selected;
}

}  // namespace dezova
