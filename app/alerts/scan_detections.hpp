#pragma once
// The radar detections a scan rule is tested against, taken from one whole
// volume the way the live path takes them from a pane: the lowest tilt for
// debris, hail spikes and rotation (velocity dealiased), every tilt for ZDR
// columns; and the test of one rule against those detections. Shared by the
// rule dry run of the command line and the archive backtest.

#include <cstddef>
#include <vector>

#include "app/alerts/rules.hpp"
#include "dezova/analysis/detector_tuning.hpp"
#include "dezova/analysis/detectors.hpp"
#include "dezova/analysis/sweep_image.hpp"
#include "radar-archive/scan.hpp"

namespace gustline {

// The freezing level the volume replays assume (km above the radar).
inline constexpr double kAssumedFreezingLevelKm = 4.0;

// The images of `moment` for tilt indices first..end-1 (of scan_tilt_angles)
// that can be built, in tilt order, without dealiasing.
std::vector<dezova::SweepImage> build_tilt_images(const radar_archive::RadarScan& scan, dezova::Moment moment,
                                                  std::size_t first, std::size_t end);
std::size_t tilt_count(const radar_archive::RadarScan& scan);

// Positions only (debris clusters, hail spikes, ZDR columns).
template <class D>
std::vector<TriggerDetection> detection_positions(const std::vector<D>& found) {
  std::vector<TriggerDetection> out;
  out.reserve(found.size());
  for (const auto& d : found) out.push_back({std::nullopt, d.lon, d.lat});
  return out;
}
// Couplets with their rotational velocity in knots.
std::vector<TriggerDetection> rotation_detections(const std::vector<dezova::RotationCouplet>& couplets);

// What the detectors found in one volume; a list is empty where its
// detector did not run.
struct VolumeDetections {
  std::vector<dezova::TdsCluster> tds;
  std::vector<dezova::HailSpike> tbss;
  std::vector<dezova::ZdrColumnDetection> zdr_columns;
  std::vector<dezova::RotationCouplet> couplets;
};

// The detections a rule of `trigger` is tested against, in list order: the
// positions of debris, hail spikes and ZDR columns, couplets with their
// rotational velocity in knots; none for the feed triggers.
std::vector<TriggerDetection> detections_for_trigger(const RuleTrigger& trigger, const VolumeDetections& found);

// The detections of the rule trigger's own detector in a volume; none for the
// feed triggers, and none when an image it needs cannot be built.
std::vector<TriggerDetection> scan_trigger_detections(const radar_archive::RadarScan& scan,
                                                      const RuleTrigger& trigger,
                                                      const dezova::DetectorTuning& tuning);

// The scan triggers (debris, hail spike, ZDR column, rotation).
bool is_scan_trigger(const RuleTrigger& trigger);

// The first detection, in the detector's order, by which the rule would fire:
// inside the rule's place and, for a rotation rule with a threshold, with a
// value at least the threshold (NaN never is). Whether the rule is enabled is
// not looked at; positions that are not finite never match.
const TriggerDetection* first_firing_detection(const AlertRule& rule,
                                               const std::vector<TriggerDetection>& detections,
                                               const Settings& settings);

}  // namespace gustline
