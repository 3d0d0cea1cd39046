/*
 * Prepares finished feed results for use: it turns ProbSevere features into detections for the
 * alert rules, orders damage surveys and merges flight restrictions. For the rules, the percentage
 * is parsed from each feature's detail text, paired with a mean position and handed to
 * evaluate_detection_rules. Nothing is kept here between calls; the sort and the merge work on the
 * caller's containers.
 */
#include "app/alerts/feed_steps.hpp"

#include <algorithm>

#include "dezova/text/tokens.hpp"

namespace gustline {

std::optional<double> probsevere_severe_percent(std::string_view detail) {
  constexpr std::string_view kMark = "Severe:";
  const auto at = detail.find(kMark);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = detail.substr(at + kMark.size());
  // With no second mark, find gives npos and substr keeps the whole rest.
  rest = rest.substr(0, rest.find(kMark));
  rest = dezova::trim_whitespace(rest);
  std::size_t n = 0;
  while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
  if (n == 0) return std::nullopt;
  // Leading digits only; a long run stays a (large) finite number.
  double value = 0;
  // " 87% " gives 87 and "87.5" also gives 87, since the digits stop at the point.
  for (std::size_t i = 0; i < n; ++i) value = value * 10 + (rest[i] - '0');
  return value;
}

std::vector<TriggerDetection> probsevere_detections(const std::vector<dezova::GeoFeature>& features) {
  std::vector<TriggerDetection> out;
  for (const auto& f : features) {
    const auto percent = probsevere_severe_percent(f.detail);
    if (!percent || f.rings.empty()) continue;
    const auto& ring = f.rings.front();
    double lon = 0, lat = 0;
    // This is the plain mean of the vertices, not the centre of the area; a closing point that
    // repeats the first counts twice.
    for (const auto& [x, y] : ring) {
      lon += x;
      lat += y;
    }
    if (!ring.empty()) {
      lon /= static_cast<double>(ring.size());
      lat /= static_cast<double>(ring.size());
    }
    out.push_back({*percent, lon, lat});
  }
  return out;
}

void evaluate_probsevere_rules(RuleContext& ctx, const std::vector<dezova::GeoFeature>& features) {
  // Checked first so that no detail text is parsed when no enabled rule would use it.
  const bool wanted = std::ranges::any_of(ctx.settings.alert_rules, [](const AlertRule& r) {
    return r.enabled && std::holds_alternative<rule_trigger::ProbSevere>(r.trigger);
  });
  if (!wanted) return;
  evaluate_detection_rules(ctx, rule_trigger::ProbSevere{}, probsevere_detections(features));
}

void sort_damage_surveys(std::vector<dezova::DamageTrack>& surveys) {
  const auto rating = [](const dezova::DamageTrack& t) { return dezova::parse_ef_rating(t.efscale).value_or(0); };
  // The stable sort is what keeps surveys of equal rating in their incoming order.
  std::ranges::stable_sort(surveys, std::greater<>{}, rating);
}

void merge_flight_restrictions(std::map<std::string, dezova::GeoFeature>& stored,
                               std::vector<std::pair<std::string, dezova::GeoFeature>> arrived) {
  // `arrived` is this function's own copy, so its entries can be moved out. If an identifier
  // occurs twice in it, the later entry wins.
  for (auto& [id, feature] : arrived) stored.insert_or_assign(std::move(id), std::move(feature));
}

}  // namespace gustline
