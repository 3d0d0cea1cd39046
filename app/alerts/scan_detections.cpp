/*
 * Runs the radar detectors on one volume for a single trigger and hands the results over in the
 * form the rules use. scan_trigger_detections computes only the images that trigger needs, stores
 * the result in a VolumeDetections, and detections_for_trigger then picks the matching list from
 * it. first_firing_detection tests such a list against one rule's threshold and place, without
 * conditions or cooldown.
 */
#include "app/alerts/scan_detections.hpp"

#include <cmath>

#include "base/numeric.hpp"
#include "dezova/analysis/dealias.hpp"
#include "dezova/analysis/lowest_tilt.hpp"

namespace gustline {

std::size_t tilt_count(const radar_archive::RadarScan& scan) {
  return radar_archive::scan_tilt_angles(scan.sweeps).size();
}

std::vector<dezova::SweepImage> build_tilt_images(const radar_archive::RadarScan& scan, dezova::Moment moment,
                                                  std::size_t first, std::size_t end) {
  std::vector<dezova::SweepImage> images;
  // Tilts that yield no image for the moment are skipped, so a position in the result need not
  // equal the tilt's index, and lists of two moments may differ in length.
  for (std::size_t i = first; i < end; ++i)
    if (auto image = dezova::build_sweep_image(scan, moment, i, nullptr)) images.push_back(std::move(*image));
  return images;
}

// Rotation values are converted from metres per second to knots, so a vrot of 20 becomes about
// 38.9, the unit rule thresholds are compared in.
std::vector<TriggerDetection> rotation_detections(const std::vector<dezova::RotationCouplet>& couplets) {
  std::vector<TriggerDetection> out;
  out.reserve(couplets.size());
  for (const auto& c : couplets)
    out.push_back({static_cast<double>(c.vrot) * base::kKnotsPerMetrePerSecond, c.lon, c.lat});
  return out;
}

bool is_scan_trigger(const RuleTrigger& trigger) {
  return std::holds_alternative<rule_trigger::Tds>(trigger) ||
         std::holds_alternative<rule_trigger::Tbss>(trigger) ||
         std::holds_alternative<rule_trigger::ZdrColumn>(trigger) ||
         std::holds_alternative<rule_trigger::Rotation>(trigger);
}

std::vector<TriggerDetection> detections_for_trigger(const RuleTrigger& trigger, const VolumeDetections& found) {
  if (std::holds_alternative<rule_trigger::Tds>(trigger)) return detection_positions(found.tds);
  if (std::holds_alternative<rule_trigger::Tbss>(trigger)) return detection_positions(found.tbss);
  if (std::holds_alternative<rule_trigger::ZdrColumn>(trigger)) return detection_positions(found.zdr_columns);
  if (std::holds_alternative<rule_trigger::Rotation>(trigger)) return rotation_detections(found.couplets);
  return {};
}

std::vector<TriggerDetection> scan_trigger_detections(const radar_archive::RadarScan& scan,
                                                      const RuleTrigger& trigger,
                                                      const dezova::DetectorTuning& tuning) {
  using dezova::Moment;
  VolumeDetections found;
  // Debris detection takes the couplets as input, so both triggers build the lowest tilt and its
  // couplets, and only the debris trigger goes one step further.
  if (std::holds_alternative<rule_trigger::Tds>(trigger) ||
      std::holds_alternative<rule_trigger::Rotation>(trigger)) {
    dezova::DealiasReferences references;
    const dezova::LowestTilt lowest = dezova::build_lowest_tilt(scan, &references);
    found.couplets = dezova::lowest_tilt_couplets(lowest);
    if (std::holds_alternative<rule_trigger::Tds>(trigger))
      found.tds = dezova::lowest_tilt_tds(lowest, found.couplets);
  } else if (std::holds_alternative<rule_trigger::Tbss>(trigger)) {
    // Both images of sweep index 0 are required; if either cannot be built the answer is an empty
    // list, the same as finding nothing.
    auto z = dezova::build_sweep_image(scan, Moment::Reflectivity, 0, nullptr);
    if (!z) return {};
    auto cc = dezova::build_sweep_image(scan, Moment::CorrelationCoefficient, 0, nullptr);
    if (!cc) return {};
    found.tbss = dezova::detect_tbss(*z, *cc, tuning.tbss_core_dbz);
  } else if (std::holds_alternative<rule_trigger::ZdrColumn>(trigger)) {
    const std::size_t tilts = tilt_count(scan);
    const auto zdr = build_tilt_images(scan, Moment::DifferentialReflectivity, 0, tilts);
    const auto ref = build_tilt_images(scan, Moment::Reflectivity, 0, tilts);
    found.zdr_columns = dezova::detect_zdr_columns(zdr, ref, kAssumedFreezingLevelKm, tuning.zdr_min_db,
                                                   tuning.zdr_min_depth_km);
  }
  return detections_for_trigger(trigger, found);
}

// Returns the first match in list order, not the strongest or nearest. The pointer leads into the
// given vector, so it is valid only while that vector lives unchanged; null means nothing matched.
const TriggerDetection* first_firing_detection(const AlertRule& rule,
                                               const std::vector<TriggerDetection>& detections,
                                               const Settings& settings) {
  // A threshold counts for rotation alone here; on other triggers it is ignored.
  const bool thresholded = std::holds_alternative<rule_trigger::Rotation>(rule.trigger) && rule.threshold;
  for (const auto& d : detections) {
    if (!std::isfinite(d.lon) || !std::isfinite(d.lat)) continue;
    if (thresholded && !(d.value && *d.value >= *rule.threshold)) continue;
    if (rule_area_contains_point(rule.place, d.lon, d.lat, settings)) return &d;
  }
  return nullptr;
}

}  // namespace gustline
