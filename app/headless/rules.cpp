// --headless-rules SITE: the user's alert rules replayed against the newest
// volume of a site, rule by rule, without firing anything. A dry run: no
// notification, sound, cooldown, quiet hours or condition, and no file
// written (the settings are read as stored, never saved back).

#include <algorithm>
#include <cmath>

#include "app/alerts/rule_places.hpp"
#include "app/alerts/scan_detections.hpp"
#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "app/headless/radar_volume.hpp"
#include "app/settings/settings_file.hpp"
#include "base/number_text.hpp"
#include "dezova/analysis/dealias.hpp"
#include "dezova/analysis/lowest_tilt.hpp"

namespace gustline {

namespace {

// Replays the stored alert rules against one volume and prints a verdict for each.
// `rules_products` turns the volume into the images gathered here, the detectors run once over
// them, and `rule_line` then tests each rule against the shared detections. The lowest tilt serves
// the debris, scatter spike and rotation detectors, while the lists of all tilts serve the ZDR
// column detector, which needs depth.
struct RulesProducts {
  dezova::LowestTilt lowest;
  std::vector<dezova::SweepImage> zdr, ref;  // every tilt that has the moment
};

base::Result<RulesProducts> rules_products(base::Runtime& runtime, const std::string& site) {
  auto scan = fetch_todays_level2_volume(runtime, site);
  if (!scan) return base::fail(scan.error());
  dezova::DealiasReferences references;
  dezova::LowestTilt lowest = dezova::build_lowest_tilt(*scan, &references);
  // The three lowest-tilt images have to exist before the products are handed on, because the
  // caller dereferences them without a further check. The first one missing ends the job with its
  // own error.
  for (const auto* image : {&lowest.reflectivity, &lowest.correlation, &lowest.velocity})
    if (!*image) return base::fail(image->error());
  return RulesProducts{std::move(lowest), tilt_images(*scan, dezova::Moment::DifferentialReflectivity),
                       tilt_images(*scan, dezova::Moment::Reflectivity)};
}

std::string rule_line(const AlertRule& rule, const Settings& s, const RadarDetections& found) {
  const std::string label =
      fmt::format("{} [{}]", alert_rule_display_name(rule), trigger_label(rule.trigger));
  if (!rule.enabled) return fmt::format("  {}: disabled", label);
  // This check has to come before the lookup below: the trigger's index selects from a table of
  // four, and a trigger of another sort has no detections to select.
  if (!is_scan_trigger(rule.trigger)) return fmt::format("  {}: needs a live feed — not replayable here", label);
  if (!rule_place_exists(rule.place, s))
    return fmt::format("  {}: its place no longer exists — can never fire", label);
  // The order has to match the order of the trigger's alternatives, since `index()` picks the
  // entry. A trigger whose index is 2, for instance, is tested against the ZDR columns.
  const std::vector<TriggerDetection>* by_kind[] = {&found.tds, &found.tbss, &found.zdr_columns,
                                                    &found.rotation};
  const auto& candidates = *by_kind[rule.trigger.index()];
  const std::string area = area_label_for_rule(rule.place, s.markers);
  // Nothing detected at all is reported apart from detections that did not satisfy the rule, which
  // the last line counts.
  if (candidates.empty()) return fmt::format("  {}: quiet (nothing detected)", label);
  if (const TriggerDetection* c = first_firing_detection(rule, candidates, s)) {
    const std::string value = c->value ? fmt::format(" ({})", base::fixed_number(*c->value, 0)) : std::string();
    return fmt::format("  {}: FIRES at {},{}{} — {}", label, base::fixed_number(c->lat, 3),
                       base::fixed_number(c->lon, 3), value, area);
  }
  return fmt::format("  {}: quiet ({} detections, none past the threshold at {})", label, candidates.size(),
                     area);
}

}  // namespace

base::Status run_headless_rules(const std::string& site) {
  SettingsReadReport read;
  const Settings settings = read_settings_as_stored(&read);
  // A rule left out of a damaged file would otherwise pass for one never set.
  if (!read.whole) progress_line(settings_read_notice(read));
  // Checked before the job frame is entered, so without rules no volume is fetched and the job
  // succeeds.
  if (settings.alert_rules.empty()) {
    report("no rules configured (Ctrl+K ▸ \"Alert rules…\")");
    return {};
  }
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    auto products = rules_products(frame.runtime(), site);
    if (!products) return base::fail(products.error());
    const auto& p = *products;
    // The tilt count is the number of reflectivity images built, so a tilt that yields none is not
    // counted.
    report("{}: {} tilts, lowest {}°", site, p.ref.size(),
           base::fixed_number(p.lowest.reflectivity->elevation_deg, 2));

    const auto& tuning = settings.detectors;
    // The couplets come first because the debris detection takes them as input; the same list
    // later feeds the rotation rules.
    const auto couplets = dezova::lowest_tilt_couplets(p.lowest);
    const auto tds = dezova::lowest_tilt_tds(p.lowest, couplets);
    const auto tbss =
        dezova::detect_tbss(*p.lowest.reflectivity, *p.lowest.correlation, tuning.tbss_core_dbz);
    const auto zdr = dezova::detect_zdr_columns(p.zdr, p.ref, kAssumedFreezingLevelKm, tuning.zdr_min_db,
                                                tuning.zdr_min_depth_km);
    report("detections: {} TDS, {} TBSS, {} ZDR columns, {} couplets", tds.size(), tbss.size(), zdr.size(),
           couplets.size());

    // These are matched to the fields by position, so their order has to follow the declaration of
    // `RadarDetections`. A swap could compile and test rules against the wrong kind of detection.
    const RadarDetections found{detection_positions(tds), detection_positions(tbss), detection_positions(zdr),
                                rotation_detections(couplets)};
    for (const auto& rule : settings.alert_rules) report("{}", rule_line(rule, settings, found));
    return {};
  });
}

}  // namespace gustline
